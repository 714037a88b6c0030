#!/usr/bin/env bash
# The system laid out as a user installs it (packaging/stage, from this
# build), used as that user uses it:
#   - nothing installed or packed names the build tree; every library of the
#     extension and of the package resolves inside it, in LibreOffice's
#     program folder or among the system's libraries;
#   - the installed command's first run registers the add-in for the user
#     (in ~/.config) by itself, velmora demo plays the year from the
#     installed data, and "info.txt" goes to the user's ~/.local/state,
#     never into the add-in's folder;
#   - another installed copy (an upgrade that moved the folder) registers
#     itself again and finds the user's information where it was.
# usage: installed_layout_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=${1:?usage: installed_layout_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: installed_layout_test.sh SOURCE_DIR BUILD_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$root/packaging/stage" "$build" "$tmp/stage"
"$root/packaging/check_artefacts.py" --forbid "$root" --forbid "$build" --forbid "$tmp" \
  --oxt "$tmp/stage/oxt" --deb "$tmp/stage/deb"

# A user of her own: her home, no registry given to her.
export HOME=$tmp/home
unset VELMORA_REGISTRY XDG_CONFIG_HOME XDG_STATE_HOME VELMORA_BIN_DIR
mkdir -p "$HOME"
lib=$tmp/stage/deb/usr/lib/velmora
velmora=$tmp/stage/deb/usr/bin/velmora

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $("$velmora" --version) == "velmora $version" ]] || fail "velmora --version: $("$velmora" --version)"
grep -q "<version value=\"$version\"/>" "$tmp/stage/oxt/description.xml" || fail "the extension's version is not $version"

(cd "$HOME" && "$velmora" demo --dir year > demo.log 2>&1) || { cat "$HOME/demo.log"; fail "velmora demo"; }
grep -q "提示：交验全部通过！" "$HOME/demo.log" || fail "the demo's return did not pass"
registry=$HOME/.config/velmora/registry.xml
grep -q ">$lib/velmora.dll<" "$registry" || fail "the first run did not register $lib/velmora.dll"
[[ -f $HOME/.local/state/velmora/info.txt ]] || fail "info.txt is not in the user's state folder"
[[ ! -e $lib/info.txt && ! -e $tmp/stage/deb/usr/share/velmora/info.txt ]] || fail "info.txt was written beside the add-in"
grep -q "$HOME/.local/state/velmora/info.txt" "$HOME/demo.log" || fail "the demo does not say where info.txt is"
info=$(cat "$HOME/.local/state/velmora/info.txt")

# The same user after an upgrade that moved the add-in: registered again
# from the new folder, her school's information still there.
mv "$tmp/stage/deb" "$tmp/upgraded"
lib=$tmp/upgraded/usr/lib/velmora
(cd "$HOME" && "$tmp/upgraded/usr/bin/velmora" validate year/*.xlsx > validate.log 2>&1) ||
  { cat "$HOME/validate.log"; fail "velmora validate after the upgrade"; }
grep -q ">$lib/velmora.dll<" "$registry" || fail "the upgraded copy did not register itself"
[[ $(cat "$HOME/.local/state/velmora/info.txt") == "$info" ]] || fail "info.txt changed"
echo "installed layout: checked, the year played, registered and kept for the user"
