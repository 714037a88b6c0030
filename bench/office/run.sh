#!/usr/bin/env bash
# The add-in in LibreOffice Calc, timed: velmora office click 校验1 on the
# return with mistakes (a double-click on the first failure), RUNS times,
# each in a LibreOffice started for it on a virtual display with a private
# user installation. Prints per run the time LibreOffice took from its start
# to the return's window with the add-in connected, the time from the click's
# dispatch to its command done, and the whole command's wall time; the same
# click on the stand-in (velmora click) for comparison. Then the click to the
# dialog drawn on the screen: 校验 on the clean return (the whole validation
# run in LibreOffice, up to its message "提示：交验全部通过！"), 基表打印 (the
# print settings) and 查看指标解释 (the explanation), each answered by
# closing it; and 校验 once more on a return whose first failure was
# double-clicked (its 8 marks cleared first), click to the first message and
# to the command done, beside the same on the stand-in.
#
#   bench/office/run.sh [BUILD_DIR] [RUNS]     # defaults: build 3
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
bin=$build/bin
for f in "$bin/velmora" "$bin/velmora.oxt" "$bin/samples/jb1_mistakes.xlsx"; do
  [[ -e $f ]] || { echo "missing $f (build velmora, velmora_oxt and velmora_data)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/office_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_REGISTRY=$work/registry.xml VELMORA_OFFICE_PROFILE=$work/profile
unset DISPLAY
"$bin/velmora" office install > /dev/null
echo "dblclick DBGrid1 1" > "$work/answers.txt"

for i in $(seq "$runs"); do
  cp "$bin/samples/jb1_mistakes.xlsx" "$work/return.xlsx"
  start=$(date +%s.%N)
  "$bin/velmora" office click 校验1 "$work/return.xlsx" --answers "$work/answers.txt" --timings 2>&1 >/dev/null |
    grep '^LibreOffice ready' | sed "s/^/run $i: /"
  echo "run $i: whole command $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }') s"
done

: > "$work/none.txt"
for i in $(seq "$runs"); do
  for button in 校验1 基表打印1 查看指标解释1; do
    cp "$bin/samples/jb1_clean.xlsx" "$work/clean.xlsx"
    "$bin/velmora" office click "$button" "$work/clean.xlsx" --answers "$work/none.txt" --timings 2>&1 >/dev/null |
      grep -o 'click to the first dialog.*' | sed "s/^/run $i: $button: /"
  done
done

# 校验 again after a double-click marked the first failure's 8 cells: the
# marks are cleared (a save per cell, put off and stored once) before the
# message of the figure that stops the run comes up.
cp "$bin/samples/jb1_mistakes.xlsx" "$work/marked.xlsx"
"$bin/velmora" office click 校验1 "$work/marked.xlsx" --answers "$work/answers.txt" > /dev/null 2>&1
for i in $(seq "$runs"); do
  cp "$work/marked.xlsx" "$work/again.xlsx"
  "$bin/velmora" office click 校验1 "$work/again.xlsx" --answers "$work/none.txt" --timings 2>&1 >/dev/null |
    grep -o 'click to command done.*' | sed "s/^/run $i: 校验 after a double-click: /"
done

seconds() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }'; }
cp "$bin/samples/jb1_mistakes.xlsx" "$work/return.xlsx"
start=$(date +%s.%N)
"$bin/velmora" click 校验1 "$work/return.xlsx" --answers "$work/answers.txt" > /dev/null
echo "velmora click (the stand-in), whole command: $(seconds "$start") s"
start=$(date +%s.%N)
"$bin/velmora" click 校验1 "$work/return.xlsx" --answers "$work/none.txt" > /dev/null
echo "velmora click (the stand-in), 校验 after a double-click, whole command: $(seconds "$start") s"
