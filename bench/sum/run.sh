#!/usr/bin/env bash
# velmora sum beside velmora check on the same returns: makes COUNT returns of
# base table 2 (sum_bench_returns: one school each, and in every hundred one
# that is no workbook, one that fails and one replaced by its school's later
# return) in a temporary folder, then runs ROUNDS times, in turn,
#   velmora check --jobs JOBS --report check.json RETURNS
#   velmora sum   --jobs JOBS --report sum.json --out county.xlsx RETURNS
# and prints for each the median wall time, the peak memory of the whole
# process tree (sampled every 50 ms; an upper bound) and the parent's own
# peak (VmHWM: flat in COUNT when nothing is kept in memory per return), and
# the ratio of the medians. Then checks the summary's report (what was left
# out, the totals). Exit status 0 when the report is right and sum takes at
# most 1.5 times check's time.
#
#   bench/sum/run.sh [BUILD_DIR] [COUNT] [JOBS] [ROUNDS]     # defaults: build 1000 2 3
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
count=${2:-1000}
jobs=${3:-2}
rounds=${4:-3}
bin=$build/bin
tool=$build/bench/sum_bench_returns
for f in "$bin/velmora" "$bin/samples/jb2_clean.xlsx" "$tool"; do
  [[ -e $f ]] || { echo "missing $f (build velmora, velmora_data, velscript and sum_bench_returns)" >&2; exit 2; }
done
source "$(dirname "$0")/../tree_rss.sh"

work=$(mktemp -d /tmp/sum_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_REGISTRY=$work/registry.xml
"$bin/velmora" install > /dev/null 2>&1 || true
"$tool" make "$bin/samples" "$work/returns" "$count"

# measure NAME COMMAND...: runs the command, appends "wall tree_peak_kB parent_peak_kB" to $work/NAME.
measure() {
  local name=$1
  shift
  local start=$EPOCHREALTIME peak=0 parent_peak=0 rss hwm
  "$@" > "$work/$name.out" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2> /dev/null; do
    rss=$(tree_rss "$pid")
    (( rss > peak )) && peak=$rss
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2> /dev/null || echo 0)
    (( ${hwm:-0} > parent_peak )) && parent_peak=$hwm
    sleep 0.05
  done
  set +e
  wait "$pid"
  local status=$?
  set -e
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $peak $parent_peak $status" >> "$work/$name"
}

median() {  # median of column $2 of file $1
  awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "machine before: $(uptime)"
for (( round = 1; round <= rounds; ++round )); do
  measure check "$bin/velmora" check --jobs "$jobs" --report "$work/check.json" "$work/returns"
  measure sum "$bin/velmora" sum --jobs "$jobs" --report "$work/sum.json" --out "$work/county.xlsx" "$work/returns"
done
echo "machine after:  $(uptime)"
tail -2 "$work/sum.out"

for name in check sum; do
  echo "velmora $name: $count returns, $jobs jobs, $rounds rounds: median wall $(median "$work/$name" 1) s" \
       "(each: $(awk '{ printf "%s ", $1 }' "$work/$name")), peak of the tree $(( $(median "$work/$name" 2) / 1024 )) MB," \
       "the parent's own peak $(median "$work/$name" 3) kB, exit status $(median "$work/$name" 4)"
done
ratio=$(awk -v s="$(median "$work/sum" 1)" -v c="$(median "$work/check" 1)" 'BEGIN { printf "%.2f", s / c }')
echo "sum / check: $ratio (goal: at most 1.5)"

"$tool" verify "$count" "$work/sum.json"
verified=$?
goal=0
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || { echo "GOAL MISSED: sum takes $ratio times check's time"; goal=1; }
exit $(( verified || goal ))
