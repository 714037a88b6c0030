#!/usr/bin/env bash
# Open + type + save of a large workbook (one sheet, rows of 20 columns) with
# the stand-in and with its floor (bench/floor/open_type_save.cpp: the same
# job over libzip and libxml2's streaming reader), at 1,000, 10,000, 100,000
# and 1,000,000 cells. Each run is a fresh process on a fresh copy; the
# median of RUNS runs is printed with the process's peak resident memory
# (VmHWM; "open MB" is the peak once the file is open), the peak per cell,
# and the ratio of the CPU times (user + system
# of the process: on a shared machine wall times vary more), against the
# goals at one million cells (at most 300 MB, at most 1.5 times the floor).
#   bench/excel/big.sh [BUILD_DIR] [RUNS] [CELLS...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
(( ${#sizes[@]} )) || sizes=(1000 10000 100000 1000000)
for f in "$build/bench/excel_big_workbook" "$build/bench/open_type_save_floor"; do
  [[ -x $f ]] || { echo "missing $f (build excel_big_workbook and open_type_save_floor)" >&2; exit 2; }
done
work=$(mktemp -d /tmp/big_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$build/bench" "$work" "$runs" "${sizes[@]}" <<'PY'
import os, shutil, statistics, subprocess, sys

bench, work, runs, sizes = sys.argv[1], sys.argv[2], int(sys.argv[3]), [int(s) for s in sys.argv[4:]]
ours, floor = os.path.join(bench, "excel_big_workbook"), os.path.join(bench, "open_type_save_floor")

def run(command):
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    return {k: float(v) for k, v in (kv.split("=") for kv in done.stdout.split())}

def median_of(make_command, source):
    results = []
    for _ in range(runs):
        path = os.path.join(work, "copy.xlsx")
        shutil.copyfile(source, path)
        results.append(run(make_command(path)))
    return {k: statistics.median(r[k] for r in results) for k in results[0]}

print("%9s %9s %9s %8s %8s %7s | %9s %9s %8s | %9s" % (
    "cells", "ms", "cpu ms", "open MB", "peak MB", "B/cell", "floor ms", "cpu ms", "peak MB", "cpu ratio"))
met = True
for cells in sizes:
    source = os.path.join(work, "big_%d.xlsx" % cells)
    subprocess.run([ours, "make", source, str(cells)], check=True)
    rows = max(1, cells // 20)
    cell = "C%d" % ((1 + rows) // 2)
    a = median_of(lambda p: [ours, "run", p], source)
    b = median_of(lambda p: [floor, p, cell], source)
    ratio = a["cpu_ms"] / b["cpu_ms"]
    print("%9d %9.1f %9.1f %8.1f %8.1f %7.0f | %9.1f %9.1f %8.1f | %9.2f" % (
        cells, a["ms"], a["cpu_ms"], a["open_peak_kb"] / 1024, a["peak_kb"] / 1024, a["peak_kb"] * 1024 / cells,
        b["ms"], b["cpu_ms"], b["peak_kb"] / 1024, ratio))
    if cells == 1000000:
        peak_ok, time_ok = a["peak_kb"] / 1024 <= 300, ratio <= 1.5
        met = peak_ok and time_ok
        print("one million cells: peak %.0f MB (goal <= 300): %s; %.2f times the floor (goal <= 1.5): %s" % (
            a["peak_kb"] / 1024, "met" if peak_ok else "NOT met", ratio, "met" if time_ok else "NOT met"))
sys.exit(0 if met else 3)
PY
