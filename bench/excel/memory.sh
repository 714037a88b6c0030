#!/usr/bin/env bash
# Memory per input: small returns that carry many cells of a costly kind, as
# a hostile or broken file would, each opened by `velmora show` and checked by
# `velmora check --jobs 2` (two copies at once), one command at a time.
# Prints, per input, its size on disk and per command the peak resident
# memory of velmora with its workers (their sum, sampled every 20 ms), the
# time and the exit status (show: 2 refused as too large for this system,
# 1 not opened; check: 2 when a return could not be checked).
#
# The inputs are made from a built sample return (bin/samples/jb1_clean.xlsx):
#   attrs   every data sheet gets CELLS empty cells carrying an attribute the
#           reader does not know, <c x=""/>
#   formula every data sheet gets CELLS cells with the same formula
#   shared  every data sheet gets CELLS cells of one shared formula
#   rich    the shared-string part gets CELLS rich-text strings
# Goal: the attrs input at 6,000,000 cells (a 447 KB file) at most 1 GB, or
# refused; every input bounded by the memory limit (VELMORA_MEMORY_LIMIT).
#
#   bench/excel/memory.sh [BUILD_DIR] [CELLS...]     # default: build 1000000 6000000
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
sizes=("$@")
(( ${#sizes[@]} )) || sizes=(1000000 6000000)
bin=$build/bin
for f in "$bin/velmora" "$bin/samples/jb1_clean.xlsx"; do
  [[ -e $f ]] || { echo "missing $f (build velmora and velmora_data)" >&2; exit 2; }
done
work=$(mktemp -d /tmp/memory_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_REGISTRY=$work/registry.xml
"$bin/velmora" install > /dev/null 2>&1 || true
/usr/bin/python3 - "$bin" "$work" "${sizes[@]}" <<'PY'
import os, re, shutil, subprocess, sys, time, zipfile

bin, work, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
sample = os.path.join(bin, "samples", "jb1_clean.xlsx")

def rows_of(cell, count, first_row=100, per_row=16384):
    """count copies of cell in rows of per_row, from first_row on (cells without r)."""
    out, row = [], first_row
    while count > 0:
        n = min(count, per_row)
        out.append('<row r="%d">%s</row>' % (row, cell * n))
        count -= n
        row += 1
    return "".join(out)

def make(kind, cells, path):
    with zipfile.ZipFile(sample) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            name = item.filename
            if kind in ("attrs", "formula", "shared") and re.match(r"xl/worksheets/sheet[1-4]\.xml$", name):
                if kind == "attrs":
                    extra = rows_of('<c x=""/>', cells)
                elif kind == "formula":
                    extra = rows_of("<c><f>SUM(A1:B2)</f></c>", cells)
                else:  # the group's first cell holds its formula
                    follower = '<c><f t="shared" si="0"/></c>'
                    extra = rows_of(follower, cells).replace(follower, '<c r="A100"><f t="shared" ref="A100:XFD%d" si="0">B1+1</f></c>' % (100 + cells // 16384), 1)
                text = data.decode()
                text = text.replace("</sheetData>", extra + "</sheetData>", 1)
                data = text.encode()
            elif kind == "rich" and name == "xl/sharedStrings.xml":
                text = data.decode()
                text = text.replace("</sst>", '<si><r><rPr><b/></rPr><t>x</t></r><r><t>y</t></r></si>' * cells + "</sst>", 1)
                data = text.encode()
            dst.writestr(item, data, compress_type=zipfile.ZIP_DEFLATED)

def tree_rss_kb(root):
    """The resident kB of a process and its descendants."""
    parent, rss = {}, {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            parent[int(pid)] = int(fields[1])
            rss[int(pid)] = int(fields[21]) * os.sysconf("SC_PAGE_SIZE") // 1024
        except (OSError, IndexError, ValueError):
            pass
    tree, changed = {root}, True
    while changed:
        changed = False
        for pid, ppid in parent.items():
            if pid not in tree and ppid in tree:
                tree.add(pid)
                changed = True
    return sum(rss.get(pid, 0) for pid in tree)

def measure(command):
    """Peak resident MB of the command with its workers (sampled every 20 ms), seconds, exit status."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        peak = max(peak, tree_rss_kb(process.pid))
        time.sleep(0.02)
    return peak / 1024, time.monotonic() - start, process.returncode

print("%-8s %9s %9s | %-22s | %-22s" % ("input", "cells", "file KB", "show: peak MB s exit", "check -j2: peak MB s exit"))
for kind in ("attrs", "formula", "shared", "rich"):
    for cells in sizes:
        path = os.path.join(work, "%s_%d.xlsx" % (kind, cells))
        make(kind, cells, path)
        size = os.path.getsize(path) / 1024
        copy = os.path.join(work, "copy_" + os.path.basename(path))
        shutil.copyfile(path, copy)
        results = []
        velmora = os.path.join(bin, "velmora")
        for command in ([velmora, "show", path], [velmora, "check", "--jobs", "2", path, copy]):
            peak, seconds, status = measure(command)
            results.append("%9.0f %6.1f %4d " % (peak, seconds, status))
        os.remove(copy)
        print("%-8s %9d %9.0f | %-22s | %-22s" % (kind, cells, size, results[0], results[1]), flush=True)
        os.remove(path)
print("exit 2 from show: refused as too large for this system; exit 1: not opened (beyond the reader's bounds)")
PY
