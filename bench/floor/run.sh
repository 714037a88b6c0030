#!/usr/bin/env bash
# velmora validate against its floor: every shipped sample return is
# validated by `velmora validate` and by bench/floor (the same job written
# directly over libzip and libxml2), each on a fresh copy, RUNS times. The
# verdicts (exit status and the list of failures) must be the same; then the
# whole-process CPU time (user + system, from the kernel's accounting of each
# child) of both is printed per sample and in all, with the ratio against
# the goal (at most 2.0). With --instructions the instructions each process
# executes are counted as well, one run each under callgrind: on a busy
# machine CPU times vary by tens of per cent, instruction counts do not.
#   bench/floor/run.sh [BUILD_DIR] [RUNS] [--instructions]
# Exit status: 0 when the verdicts agree and the goal is met, 1 when a
# verdict differs, 3 when only the goal is missed.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
instructions=${3:-}
bin=$build/bin
for f in "$bin/velmora" "$bin/velmora.dll" "$bin/velscript.dll" "$bin/samples/jb1_clean.xlsx" "$build/bench/validation_floor"; do
  [[ -e $f ]] || { echo "missing $f (build velmora, velmora_addin_dll, velscript, velmora_data and validation_floor)" >&2; exit 2; }
done
work=$(mktemp -d /tmp/floor_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_REGISTRY=$work/registry.xml
"$bin/velmora" install > /dev/null

/usr/bin/python3 - "$bin" "$build/bench/validation_floor" "$work" "$runs" "$instructions" <<'PY'
import glob, os, re, resource, shutil, subprocess, sys

bin_dir, floor, work, runs, instructions = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
samples = sorted(glob.glob(os.path.join(bin_dir, "samples", "*.xlsx")))
commands = {
    "velmora": lambda path: [os.path.join(bin_dir, "velmora"), "validate", path],
    "floor": lambda path: [floor, bin_dir, path],
}

def run(name, sample, prefix=()):
    path = os.path.join(work, name + ".xlsx")
    shutil.copyfile(sample, path)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(list(prefix) + commands[name](path), capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return done, cpu

def verdict(done):
    failures = sorted(re.sub(r"^\d+\. ", "", line) for line in done.stdout.splitlines() if re.match(r"^\d+\. ", line))
    return done.returncode, failures

agree = True
for sample in samples:
    ours, theirs = verdict(run("velmora", sample)[0]), verdict(run("floor", sample)[0])
    if ours != theirs:
        agree = False
        print("%s: verdicts differ\n  velmora validate: %s\n  floor: %s" % (os.path.basename(sample), ours, theirs))
if not agree:
    sys.exit(1)
print("verdicts agree on %d samples (exit status and failures)" % len(samples))

total = {"velmora": 0.0, "floor": 0.0}
print("%-20s %14s %14s %7s" % ("sample", "velmora ms", "floor ms", "ratio"))
for sample in samples:
    cpu = {}
    for name in commands:
        cpu[name] = sum(run(name, sample)[1] for _ in range(runs)) / runs * 1000
        total[name] += cpu[name]
    print("%-20s %14.1f %14.1f %7.2f" % (os.path.basename(sample), cpu["velmora"], cpu["floor"],
                                        cpu["velmora"] / cpu["floor"]))
ratio = total["velmora"] / total["floor"]
print("CPU per return (user+system, mean of %d runs): velmora validate %.1f ms, floor %.1f ms" %
      (runs, total["velmora"] / len(samples), total["floor"] / len(samples)))
print("ratio %.2f (goal <= 2.0): %s" % (ratio, "met" if ratio <= 2.0 else "NOT met"))

if instructions:
    counts = {"velmora": 0, "floor": 0}
    for sample in samples:
        for name in commands:
            out = os.path.join(work, "callgrind.out")
            run(name, sample, ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out])
            with open(out) as f:
                counts[name] += int(re.search(r"^summary: (\d+)", f.read(), re.M).group(1))
    print("instructions per return (callgrind): velmora validate %.1f M, floor %.1f M, ratio %.2f" %
          (counts["velmora"] / len(samples) / 1e6, counts["floor"] / len(samples) / 1e6,
           counts["velmora"] / counts["floor"]))
sys.exit(0 if ratio <= 2.0 else 3)
PY
