#!/usr/bin/env bash
# Fetches the public test workbooks of other spreadsheet projects (sources.txt:
# repository, licence, folder) into DIR (default $VELMORA_CORPUS, else
# ~/.cache/velmora/corpus), for the corpus round trip. Needs the network and
# git; each repository is cloned shallow and only its .xlsx files are kept.
#   fetch.sh [DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-${VELMORA_CORPUS:-$HOME/.cache/velmora/corpus}}
mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$here/sources.txt" | while read -r repo licence folder; do
  [ -n "$repo" ] || continue
  name=${repo//\//+}
  echo "$repo ($licence)"
  git clone --quiet --depth 1 --filter=blob:limit=5m "https://github.com/$repo.git" "$tmp/$name"
  mkdir -p "$dest/$name"
  (cd "$tmp/$name" && find "$folder" -iname '*.xlsx' -type f) | while read -r f; do
    cp "$tmp/$name/$f" "$dest/$name/$(echo "$f" | tr '/' '_')"
  done
  rm -rf "$tmp/$name"
done
echo "$(find "$dest" -iname '*.xlsx' | wc -l) workbooks in $dest"
