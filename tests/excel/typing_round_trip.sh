#!/usr/bin/env bash
# The spreadsheet's rules for the user's typing, on a workbook openpyxl
# makes: a table header typed over renames its column, a covered cell of a
# merged range types into the range's first cell, a data validation refuses
# a value outside it with its own message, part of an array formula is
# refused. The saved workbook is then read by openpyxl and by LibreOffice.
#   typing_round_trip.sh VELMORA FIXTURES
set -euo pipefail
velmora=$1 fixtures=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
book=$tmp/rules.xlsx

/usr/bin/python3 - "$book" <<'PY'
import sys, openpyxl
from openpyxl.worksheet.table import Table
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S"
ws.append(["Name", "Amount"])
ws.append(["x", 1])
ws.add_table(Table(displayName="Pupils", ref="A1:B2"))
ws["D1"] = "merged"
ws.merge_cells("D1:E2")
dv = DataValidation(type="whole", operator="between", formula1="1", formula2="10", showErrorMessage=True,
                    errorTitle="Pupils", error="A whole number from 1 to 10.")
ws.add_data_validation(dv)
dv.add("G1")
ws["H1"] = "=B2*2"
ws.formula_attributes["H1"] = {"t": "array", "ref": "H1:H2"}
wb.save(sys.argv[1])
PY

"$velmora" type "$book" S B1 Total
"$velmora" type "$book" S E2 covered
"$velmora" type "$book" S G1 5
"$velmora" type "$book" S A4 12/31/2010
cp "$book" "$tmp/before.xlsx"
refused() {  # CELL TEXT MESSAGE
  if "$velmora" type "$book" S "$1" "$2" 2>"$tmp/err"; then fail "$1 took $2"; fi
  grep -qF "$3" "$tmp/err" || fail "$1: $(cat "$tmp/err")"
  cmp -s "$tmp/before.xlsx" "$book" || fail "a refused typing into $1 changed the file"
}
refused G1 11 "Pupils: A whole number from 1 to 10."
refused H2 5 "You can't change part of an array."

/usr/bin/python3 - "$book" <<'PY' || fail "openpyxl reads the typed workbook otherwise"
import datetime, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
table = ws.tables["Pupils"]
got = {"B1": ws["B1"].value, "columns": [c.name for c in table.tableColumns], "D1": ws["D1"].value,
       "E2": ws["E2"].value, "G1": ws["G1"].value, "H1": ws["H1"].value, "A4": ws["A4"].value}
want = {"B1": "Total", "columns": ["Name", "Total"], "D1": "covered", "E2": None, "G1": 5, "H1": "=B2*2",
        "A4": datetime.datetime(2010, 12, 31)}
if got != want:
    print("openpyxl:", got, "expected", want)
    sys.exit(1)
PY

cd "$fixtures"
timeout 90 /usr/bin/python3 - "$book" <<'PY' || fail "LibreOffice reads the typed workbook otherwise"
import sys
from lo_session import Office
with Office() as office:
    doc = office.load(sys.argv[1])
    sheet = doc.Sheets.getByIndex(0)
    got = {ref: sheet.getCellRangeByName(ref).String for ref in ("A1", "B1", "D1", "G1", "A4")}
    want = {"A1": "Name", "B1": "Total", "D1": "covered", "G1": "5", "A4": "12/31/2010"}
    doc.close(True)
if got != want:
    print("LibreOffice:", got, "expected", want)
    sys.exit(1)
print("typing round trip: openpyxl and LibreOffice agree")
PY
