#!/usr/bin/env bash
# The report page of a large batch, looked at: makes COUNT returns as run.sh
# does (clean, mistaken and broken ones) plus one whose D10 on the first
# sheet is 0, and checks them with a copy of the rule set that has one more
# rule dividing by D10 (the engine cannot evaluate it in that return only).
# Writes the JSON report and the HTML page, compares the page's numbers with
# the JSON's summary, and renders the page with headless Chromium to
# BUILD_DIR/check_report_COUNT.png. Exit status 0 when the numbers agree and
# the picture was made.
#
#   bench/check/page.sh [BUILD_DIR] [COUNT]     # defaults: build 1000
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
count=${2:-1000}
bin=$build/bin
tool=$build/bench/check_bench_returns
for f in "$bin/velmora" "$tool"; do
  [[ -e $f ]] || { echo "missing $f" >&2; exit 2; }
done
work=$(mktemp -d /tmp/check_page.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_REGISTRY=$work/registry.xml
"$bin/velmora" install > /dev/null 2>&1 || true
"$tool" make "$bin/samples" "$work/returns" "$((count - 1))"
cp "$bin/samples/jb1_clean.xlsx" "$work/returns/zero_teachers.xlsx"
"$bin/velmora" type "$work/returns/zero_teachers.xlsx" 1 D10 0 > /dev/null

mkdir "$work/rules"
find "$bin" -maxdepth 1 -type f ! -name '*.so' ! -name '*.dll' ! -name velmora -exec cp {} "$work/rules/" \;
printf '\r\nshare,1-998,0,"=(F1(JB1_1,RY01,1)/F1(JB1_1,RY01,1)==1)"\r\n' >> "$work/rules/1.txt"

set +e
"$bin/velmora" check --rules "$work/rules" --report "$work/report.json" "$work/returns"
"$bin/velmora" check --rules "$work/rules" --report "$work/report.html" "$work/returns" 2> /dev/null
set -e

python3 - "$work/report.json" "$work/report.html" <<'PY'
import json, re, sys
summary = json.load(open(sys.argv[1]))["summary"]
page = open(sys.argv[2], encoding="utf-8").read()
wrong = 0
for name, key in [("returns", "returns"), ("passed", "passed"), ("failed", "failed"),
                  ("errors", "errors"), ("not-evaluated", "not_evaluated")]:
    shown = int(re.search(r'id="count-%s">(\d+)<' % name, page).group(1))
    print("%-14s page %5d  json %5d" % (name, shown, summary[key]))
    wrong += shown != summary[key]
rows = page.count('<tr data-verdict=')
print("%-14s page %5d  json %5d" % ("table rows", rows, summary["returns"]))
wrong += rows != summary["returns"]
sys.exit(1 if wrong else 0)
PY

png=$build/check_report_$count.png
timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/chromium" --screenshot="$png" --window-size=1280,2000 \
  "file://$work/report.html" > /dev/null 2>&1
echo "page: $(stat -c %s "$work/report.html") bytes; picture: $png"
