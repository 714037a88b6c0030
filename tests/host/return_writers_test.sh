#!/usr/bin/env bash
# The commands that write a return never lose it, on a copy of the shipped
# folder:
#  - the school dialog refuses to copy a template over the return open in it;
#  - two writers at once: both values are kept (the second waits);
#  - a lock file of LibreOffice on the return: the writing commands refuse it
#    naming the lock's owner and leave the file as it was; reading goes on;
#  - a save goes through a link to its target, keeps mode, owner and hard
#    links, refuses a read-only file, and removes the temporary files a
#    killed save left;
#  - velmora school tells on its status and last line when the workbook was
#    written but the cell locking or "info.txt" failed.
#   return_writers_test.sh BIN_DIR
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/bin"
cp -r "$bin"/. "$tmp/bin/"
v="$tmp/bin/velmora"
export VELMORA_REGISTRY="$tmp/registry.xml"
"$v" install >/dev/null
text_of() {  # text_of FILE SHEET REF
  "$v" show "$1" --sheet "$2" | awk -v ref="$3" -F'\t' '$1 == "  " ref { print $4 }'
}

# --- the return open in the school dialog is not replaced by a template copy
"$v" school --pick 10712 --save "$tmp/a.xlsx" >"$tmp/out" || fail "no return made: $(cat "$tmp/out")"
"$v" type "$tmp/a.xlsx" 1 D10 983 || fail "typing into the new return"
cp "$tmp/a.xlsx" "$tmp/a.before"
status=0
"$v" school "$tmp/a.xlsx" --lsgx 中央企业办学 --xxlb 高等职业学校 --save "$tmp/a.xlsx" --replace \
  >"$tmp/out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the template was copied over the open return: $(cat "$tmp/out")"
grep -qF "the file is open" "$tmp/out" || fail "no message that the file is open: $(cat "$tmp/out")"
cmp -s "$tmp/a.xlsx" "$tmp/a.before" || fail "the open return was changed"
[ "$(text_of "$tmp/a.xlsx" 1 D10)" = 983 ] || fail "the figure is gone"
ls -A "$tmp" | grep -q '^\.~lock' && fail "a lock file was left: $(ls -A "$tmp")"

# --- two writers at once keep both values
cp "$tmp/bin/samples/jb1_mistakes.xlsx" "$tmp/r.xlsx"
for i in $(seq 1 20); do
  "$v" type "$tmp/r.xlsx" 1 G10 "1$i" & first=$!
  "$v" type "$tmp/r.xlsx" 2 D18 "2$i" & second=$!
  wait "$first" || fail "run $i: the first writer failed"
  wait "$second" || fail "run $i: the second writer failed"
  [ "$(text_of "$tmp/r.xlsx" 1 G10)" = "1$i" ] || fail "run $i: G10 lost ($(text_of "$tmp/r.xlsx" 1 G10))"
  [ "$(text_of "$tmp/r.xlsx" 2 D18)" = "2$i" ] || fail "run $i: D18 lost ($(text_of "$tmp/r.xlsx" 2 D18))"
done

# --- a return open in LibreOffice is not written behind its back
lock="$tmp/.~lock.r.xlsx#"
printf '%s' ',wangli,office-pc,13.12.2026 04:44,file:///home/wangli/.config/libreoffice/4;' >"$lock"
cp "$tmp/r.xlsx" "$tmp/r.before"
for command in "type $tmp/r.xlsx 1 G10 5" "validate $tmp/r.xlsx" "switch $tmp/r.xlsx" \
               "school $tmp/r.xlsx --xxmc 某某"; do
  status=0
  "$v" $command >"$tmp/out" 2>&1 </dev/null || status=$?
  [ "$status" -ne 0 ] || fail "velmora $command wrote a return LibreOffice holds"
  grep -qF "wangli@office-pc" "$tmp/out" || fail "velmora $command does not name the lock's owner: $(cat "$tmp/out")"
  cmp -s "$tmp/r.xlsx" "$tmp/r.before" || fail "velmora $command changed the return"
done
"$v" show "$tmp/r.xlsx" --sheet 1 >/dev/null || fail "reading a locked return"
[ -e "$lock" ] || fail "LibreOffice's lock file was removed"
rm "$lock"
"$v" type "$tmp/r.xlsx" 1 G10 6 || fail "typing once the lock is gone"

# --- a save keeps what the file is
ln -s r.xlsx "$tmp/link.xlsx"
"$v" type "$tmp/link.xlsx" 1 G10 7 || fail "typing through a link"
[ -L "$tmp/link.xlsx" ] || fail "the link became a file"
[ "$(text_of "$tmp/r.xlsx" 1 G10)" = 7 ] || fail "the link's target did not get the value"
chmod 0640 "$tmp/r.xlsx"
ln "$tmp/r.xlsx" "$tmp/hard.xlsx"
if [ "$(id -u)" = 0 ]; then chown 1234:5678 "$tmp/r.xlsx"; fi
before=$(stat -c '%a %u %g %i' "$tmp/r.xlsx")
"$v" type "$tmp/r.xlsx" 1 G10 8 || fail "typing into a file with two names"
[ "$(stat -c '%a %u %g %i' "$tmp/r.xlsx")" = "$before" ] || fail "mode, owner or file changed: $before -> $(stat -c '%a %u %g %i' "$tmp/r.xlsx")"
[ "$(text_of "$tmp/hard.xlsx" 1 G10)" = 8 ] || fail "the hard link was split"
chmod 0444 "$tmp/r.xlsx"
cp "$tmp/r.xlsx" "$tmp/r.before"
status=0
"$v" type "$tmp/r.xlsx" 1 G10 9 2>"$tmp/out" || status=$?
[ "$status" -ne 0 ] || fail "a read-only return was overwritten"
grep -qF "read-only" "$tmp/out" || fail "no read-only message: $(cat "$tmp/out")"
cmp -s "$tmp/r.xlsx" "$tmp/r.before" || fail "the read-only return changed"
chmod 0644 "$tmp/r.xlsx"
rm "$tmp/hard.xlsx" "$tmp/link.xlsx"

# --- temporary files of a killed save are removed on the next save
sh -c 'exit 0' & dead=$!
wait "$dead"
printf 'half' >"$tmp/.r.xlsx.velmora-$dead-Ab12Cd"
"$v" type "$tmp/r.xlsx" 1 G10 10 || fail "typing"
leftover=$(ls -A "$tmp" | grep '^\.r\.xlsx\.' || true)
[ -z "$leftover" ] || fail "temporary files left: $leftover"

# --- velmora school tells what it could not do
rm "$tmp/bin/lsgxJ1-2.txt"
status=0
"$v" school --pick 10712 --save "$tmp/b.xlsx" >"$tmp/out" 2>&1 || status=$?
[ "$status" = 3 ] || fail "a missing lock list: exit $status: $(cat "$tmp/out")"
tail -n 1 "$tmp/out" | grep -q "^incomplete: the cells were not all locked" || fail "last line: $(tail -n 1 "$tmp/out")"
cp "$bin/lsgxJ1-2.txt" "$tmp/bin/"
rm -f "$tmp/bin/info.txt"
mkdir "$tmp/bin/info.txt"
status=0
"$v" school --pick 10712 --save "$tmp/c.xlsx" >"$tmp/out" 2>&1 || status=$?
[ "$status" = 3 ] || fail "info.txt not written: exit $status: $(cat "$tmp/out")"
grep -qxF "wrote $tmp/c.xlsx" "$tmp/out" || fail "the workbook written is not told: $(cat "$tmp/out")"
tail -n 1 "$tmp/out" | grep -q "^incomplete: info.txt was not written" || fail "last line: $(tail -n 1 "$tmp/out")"
echo "return writers: all checks passed"
