#!/usr/bin/env bash
# The manual page names every command velmora has (its help is the list),
# and the bash completion offers them, their options and their values.
# usage: manual_and_completion_test.sh SOURCE_DIR VELMORA
set -euo pipefail
root=${1:?usage: manual_and_completion_test.sh SOURCE_DIR VELMORA}
velmora=${2:?usage: manual_and_completion_test.sh SOURCE_DIR VELMORA}
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

subcommands() { "$velmora" "$@" --help | awk '/^Subcommands:$/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }'; }
# The command paths of the manual's entries: the first words of each .TP tag.
tags=$(grep -A1 '^\.TP' "$root/packaging/velmora.1" | grep -v '^\.TP\|^--' |
  sed -e 's/\\f[BIRP]//g' -e 's/^\.[BI][RI]* //' -e 's/"//g' -e 's/\\-/-/g')

commands=()
for command in $(subcommands); do
  nested=$(subcommands "$command")
  if [[ -n $nested ]]; then
    for sub in $nested; do commands+=("$command $sub"); done
  else
    commands+=("$command")
  fi
done
for command in "${commands[@]}"; do
  grep -qE "^$command( |$)" <<<"$tags" || fail "the manual page has no entry for velmora $command"
done

# The completion, as bash calls it.
source "$root/packaging/velmora.bash-completion"
complete_words() {
  COMP_WORDS=("$velmora" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmora
  echo "${COMPREPLY[*]}"
}
[[ $(complete_words "") == "$(subcommands | paste -sd' ')" ]] || fail "velmora <TAB>: $(complete_words "")"
[[ $(complete_words office "") == "$(subcommands office | paste -sd' ')" ]] || fail "velmora office <TAB>: $(complete_words office "")"
[[ $(complete_words val) == validate ]] || fail "velmora val<TAB>: $(complete_words val)"
[[ " $(complete_words validate --) " == *" --pick "* ]] || fail "velmora validate --<TAB>: $(complete_words validate --)"
[[ $(complete_words print r.xlsx --paper A) == "A3 A4" ]] || fail "velmora print --paper A<TAB>: $(complete_words print r.xlsx --paper A)"
[[ -z $(complete_words check --jobs "") ]] || fail "velmora check --jobs <TAB> offers $(complete_words check --jobs "")"
echo "${#commands[@]} commands in the manual page; completion checked"
exit $((failures > 0))
