#!/usr/bin/env bash
# Fault sweep over the writing commands: each run starts velmora type or
# velmora validate on a return and kills it (SIGKILL) at a random moment: of
# the whole run (a third of the runs), or of the save, once its temporary
# file is there (the return carries 12 MB of ballast, so a save takes a
# while). After every kill the return must be the old file or the whole
# new one, never damaged; the temporary files and the lock the killed runs
# left are cleaned up by the next save.
#   save_fault_sweep.sh BIN_DIR [RUNS]
# Prints how many kills came during the save (a temporary file was left).
set -euo pipefail
bin=$1 runs=${2:-40}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
v="$bin/velmora"
export VELMORA_REGISTRY="$tmp/registry.xml"
"$v" install >/dev/null

# The sample with mistakes, made large by a part the system does not know
# (kept byte for byte, so every save writes it again).
python3 - "$bin/samples/jb1_mistakes.xlsx" "$tmp/old.xlsx" <<'PY'
import os, random, sys, zipfile
src, dst = sys.argv[1:]
random.seed(17)
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        zout.writestr(item, zin.read(item.filename))
    zout.writestr(zipfile.ZipInfo("xl/media/ballast.bin"), random.randbytes(12 << 20), zipfile.ZIP_STORED)
PY

# One run of each command unkilled: what the new file holds, and how long a run takes.
cp "$tmp/old.xlsx" "$tmp/r.xlsx"
start=$(date +%s%N)
"$v" type "$tmp/r.xlsx" 1 G10 4242 || fail "an unkilled type failed"
type_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$("$v" show "$tmp/r.xlsx" --sheet 1 | awk -F'\t' '$1 == "  G10" { print $4 }')" = 4242 ] || fail "type wrote nothing"
cp "$tmp/old.xlsx" "$tmp/r.xlsx"
start=$(date +%s%N)
"$v" validate "$tmp/r.xlsx" >/dev/null || true
validate_ms=$(( ($(date +%s%N) - start) / 1000000 ))
cmp -s "$tmp/r.xlsx" "$tmp/old.xlsx" && fail "validate did not save"
"$v" show "$tmp/r.xlsx" --sheet 1 >"$tmp/validated"
echo "one run: type ${type_ms} ms, validate ${validate_ms} ms"

old=0 new=0 in_save=0
for i in $(seq 1 "$runs"); do
  cp "$tmp/old.xlsx" "$tmp/r.xlsx"
  if ((i % 2)); then
    command=(type "$tmp/r.xlsx" 1 G10 4242) ms=$type_ms
  else
    command=(validate "$tmp/r.xlsx") ms=$validate_ms
  fi
  "$v" "${command[@]}" >/dev/null 2>&1 &
  pid=$!
  if ((i % 3 == 0)); then
    # Anywhere in the run, or just after it.
    delay=$(( (RANDOM * 32768 + RANDOM) % (ms + ms / 5 + 1) ))
  else
    # Once the save has begun (its temporary file is there), a little later.
    while kill -0 "$pid" 2>/dev/null && ! compgen -G "$tmp/.r.xlsx.velmora-$pid-*" >/dev/null; do :; done
    delay=$(( RANDOM % 12 ))
  fi
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # A temporary file left: the kill came during the save.
  ls -A "$tmp" | grep -q "^\.r\.xlsx\.velmora-$pid-" && in_save=$((in_save + 1))
  if cmp -s "$tmp/r.xlsx" "$tmp/old.xlsx"; then
    old=$((old + 1))
  elif "$v" show "$tmp/r.xlsx" --sheet 1 >"$tmp/shown" 2>&1; then
    if ((i % 2)); then
      grep -qP '^  G10\t.*\t4242$' "$tmp/shown" || fail "run $i (${command[0]} killed after ${delay} ms): a workbook that is neither old nor new"
    else
      cmp -s "$tmp/shown" "$tmp/validated" || fail "run $i (validate killed after ${delay} ms): neither old nor new"
    fi
    new=$((new + 1))
  else
    fail "run $i (${command[0]} killed after ${delay} ms): the return is damaged: $(cat "$tmp/shown")"
  fi
done
echo "killed runs: $runs ($in_save during the save); the old return $old times, the new one $new times"

# The next save removes what the killed runs left beside the return.
"$v" type "$tmp/r.xlsx" 1 G10 1 || fail "typing after the kills (a stale lock?)"
leftover=$(ls -A "$tmp" | grep -E '^\.r\.xlsx\.|^\.~lock\.r\.xlsx#' || true)
[ -z "$leftover" ] || fail "left beside the return: $leftover"
echo "save fault sweep: all checks passed"
