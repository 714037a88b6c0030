#!/usr/bin/env bash
# The corpus round trip as the test suite runs it:
#   run.sh TYPER SOFFICE
# The workbooks kept in files/ (whose licences allow it, see README.md), the
# ones fetch.sh fetched into $VELMORA_CORPUS (default ~/.cache/velmora/corpus;
# skipped when absent: CI has no network) and workbooks made by openpyxl and
# LibreOffice here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
typer=$1 soffice=$2
dirs=("$here/files")
fetched=${VELMORA_CORPUS:-$HOME/.cache/velmora/corpus}
if [ -d "$fetched" ]; then
  dirs+=("$fetched")
else
  echo "no fetched corpus in $fetched (tests/excel/corpus/fetch.sh): the kept workbooks only"
fi
exec /usr/bin/python3 "$here/round_trip.py" --typer "$typer" --soffice "$soffice" --generate "${dirs[@]}"
