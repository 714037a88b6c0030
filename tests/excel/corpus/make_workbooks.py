#!/usr/bin/python3
"""Workbooks as openpyxl writes them, for the corpus round trip:
make_workbooks.py OUT_DIR. Formulas (written with an empty cached value),
dates (also as ISO-date cells), formats, merged cells, protection, hidden
sheets, names, validations, conditional formats, comments, links."""
import datetime
import os
import sys

from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

out = sys.argv[1]


def save(book, name):
    book.save(os.path.join(out, "openpyxl-" + name + ".xlsx"))


# Formulas: openpyxl writes <v></v> for every one.
book = Workbook()
ws = book.active
ws.title = "数据"
for r in range(1, 21):
    ws.cell(r, 1, r)
    ws.cell(r, 2, r * 1.5)
    ws.cell(r, 3, "=A%d*B%d" % (r, r))
    ws.cell(r, 4, "行%d" % r)
ws["E1"] = "=SUM(C1:C20)"
ws["E2"] = '=CONCATENATE(D1,"-",D2)'
other = book.create_sheet("Other")
other["A1"] = "='数据'!E1*2"
other["A2"] = "=IF(A1>100,TRUE,FALSE)"
save(book, "formulas")

# Dates and times, with number formats; and the same as ISO-date cells.
for iso in (False, True):
    book = Workbook()
    book.iso_dates = iso
    ws = book.active
    ws["A1"] = datetime.datetime(2010, 12, 31, 10, 30)
    ws["A2"] = datetime.date(2010, 1, 1)
    ws["A3"] = datetime.time(10, 30)
    ws["A4"] = 40543
    ws["A4"].number_format = "yyyy-mm-dd"
    ws["B1"] = 1234.5
    ws["B1"].number_format = "#,##0.00"
    ws["B2"] = 0.125
    ws["B2"].number_format = "0.0%"
    ws["B3"] = "0050"
    ws["B3"].number_format = "@"
    save(book, "dates-iso" if iso else "dates")

# Formats, merged cells, sizes, panes.
book = Workbook()
ws = book.active
ws.title = "基表"
ws.merge_cells("A1:F1")
ws["A1"] = "学校经费统计"
ws["A1"].font = Font(name="SimSun", size=14, bold=True)
ws["A1"].alignment = Alignment(horizontal="center")
thin = Side(style="thin")
for r in range(3, 15):
    for c in range(1, 7):
        cell = ws.cell(r, c, (r * c) if c > 1 else "项目%d" % r)
        cell.border = Border(left=thin, right=thin, top=thin, bottom=thin)
        if c == 3:
            cell.fill = PatternFill("solid", fgColor="C0C0C0")
ws.column_dimensions["A"].width = 20
ws.row_dimensions[3].height = 30
ws.freeze_panes = "B4"
save(book, "formats")

# Protection: a password, unlocked input cells.
book = Workbook()
ws = book.active
ws["A1"] = "locked"
for r in range(2, 8):
    ws.cell(r, 2, r).protection = Protection(locked=False)
ws.protection.sheet = True
ws.protection.password = "test"
save(book, "protected")

# Sheets, names, validations, conditional formats, comments, links.
book = Workbook()
ws = book.active
ws.title = "Main"
for r in range(1, 11):
    ws.cell(r, 1, r)
ws["B1"] = "see"
ws["B1"].hyperlink = "https://example.org/"
ws["B2"] = "noted"
ws["B2"].comment = Comment("a comment", "author")
dv = DataValidation(type="whole", operator="between", formula1="0", formula2="100")
ws.add_data_validation(dv)
dv.add("A1:A10")
ws.conditional_formatting.add("A1:A10", CellIsRule(operator="greaterThan", formula=["5"], fill=PatternFill("solid", fgColor="FF0000")))
book.defined_names.append(DefinedName("Figures", attr_text="Main!$A$1:$A$10"))
hidden = book.create_sheet("Hidden")
hidden["A1"] = "hidden"
hidden.sheet_state = "hidden"
very = book.create_sheet("VeryHidden")
very["A1"] = "very hidden"
very.sheet_state = "veryHidden"
save(book, "sheets")

# A larger sheet.
book = Workbook()
ws = book.active
for r in range(1, 2001):
    ws.append([r, "text %d" % (r % 97), r * 0.25, "=A%d+C%d" % (r, r), r % 2 == 0])
save(book, "rows")
