// The streaming reader of a worksheet part (libxml2's xmlTextReader).
#include "excel/xlsx/sheet_reader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "excel/xlsx/shared_strings.h"

namespace xlsx {

namespace {

// One <c>, the reader at its start; left at its end.
template <typename Malformed>
void ReadCell(XmlReader& reader, int rn, std::vector<PackedCell>& cells, TextPool& texts,
                     CellSides& sides, Malformed malformed) {
  xmlTextReader* r = reader.get();
  const int last = cells.empty() ? 0 : cells.back().column;
  int rr = rn, cc = last + 1;
  std::string ref, t;
  PackedCell cell;
  CellSide side;
  ForEachAttribute(
      r,
      [&](const char* name) {
        if (!name) return false;
        if (!std::strcmp(name, "r"))
          ref = ReaderValue(r);
        else if (!std::strcmp(name, "s"))
          cell.style = ParseInt(ReaderValue(r), 0);
        else if (!std::strcmp(name, "t"))
          t = ReaderValue(r);
        else
          return false;
        return true;
      },
      side.extra_attrs);
  if (!ref.empty() && (!ParseCellName(ref, rr, cc) || rr != rn))
    throw malformed("the cell reference '" + ref + "' is not in its row.");
  if (cc <= last || cc > kMaxColumns)
    throw malformed("cells of row " + std::to_string(rn) + " are out of order.");
  cell.column = static_cast<std::uint16_t>(cc);
  bool has_v = false, has_is = false;
  std::string vt;
  std::string inline_text, inline_rich;
  reader.ForEachChild([&] {
    const char* name = ReaderLocalName(r);
    if (!std::strcmp(name, "v") && !has_v) {
      has_v = true;
      vt = reader.ElementText();
    } else if (!std::strcmp(name, "f") && !side.has_formula) {
      side.has_formula = true;
      ForEachAttribute(
          r, [](const char*) { return false; }, side.formula_attrs);
      side.formula = DecodeExcelEscapes(reader.ElementText());  // written back by AppendEscaped
    } else if (!std::strcmp(name, "is") && !has_is) {
      has_is = true;
      if (xmlNode* is = xmlTextReaderExpand(r)) ReadRst(is, inline_text, inline_rich);
      reader.SkipElement();
    } else {
      reader.SkipElement();
    }
  });
  // <v/>: no cached value (formulas written by Python tools), but for a
  // formula's text result, which may be the empty text.
  const bool v = has_v && (!vt.empty() || t == "str");
  auto text = [&](ValueType type, std::uint32_t entry) {
    cell.type = static_cast<std::uint8_t>(type);
    cell.text = entry;
  };
  if (t == "s") {
    if (v) {
      const long long idx = ParseIndex(vt);
      if (idx < 0 || static_cast<unsigned long long>(idx) >= texts.shared.items.size())
        throw malformed("the cell " + CellName(rn, cc) +
                        " refers to a shared string that does not exist.");
      text(ValueType::Text, static_cast<std::uint32_t>(idx));
    }
  } else if (t == "inlineStr") {
    if (has_is) text(ValueType::Text, texts.Add(inline_text, inline_rich));
  } else if (t == "str" || t == "d") {
    if (v) text(ValueType::Text, texts.Add(DecodeExcelEscapes(vt)));
    if (t == "d") cell.flags |= PackedCell::kIsoDate;
  } else if (t == "b") {
    if (v) {
      cell.type = static_cast<std::uint8_t>(ValueType::Boolean);
      cell.number = vt == "1" || vt == "true";
    }
  } else if (t == "e") {
    if (v) text(ValueType::Error, texts.Add(vt));
  } else if (v) {
    double d;
    if (!ParseDouble(vt, d))
      throw malformed("the cell " + CellName(rn, cc) + " holds the number '" + vt + "'.");
    cell.type = static_cast<std::uint8_t>(ValueType::Number);
    cell.number = d;
  }
  if (!side.empty()) {
    cell.flags |= PackedCell::kSide;
    sides.Set(rn, cc, side);
  }
  cells.push_back(cell);
}

}  // namespace

void SheetReader::Read(Worksheet& sheet, const std::string& data) {
  const std::string& part = sheet.impl_->part;
  auto malformed = [&](const std::string& what) {
    return Error(ErrorKind::Malformed, "The part " + part + " is not a valid worksheet: " + what);
  };
  {
    XmlReader reader(data, part);
    xmlTextReader* r = reader.get();
    bool more = reader.Read();
    while (more && xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) more = reader.Read();
    if (more) {
      if (std::strcmp(ReaderLocalName(r), "worksheet") != 0)
        throw malformed("its root is not a worksheet.");
      // Each child but the cells is kept whole (the root with it); the
      // root itself is kept at its end.
      reader.ForEachChild([&] {
        if (std::strcmp(ReaderLocalName(r), "sheetData") == 0) {
          ReadSheetData(sheet, reader, malformed);
        } else {
          xmlTextReaderExpand(r);
          xmlTextReaderPreserve(r);
          reader.SkipElement();
        }
      });
      xmlTextReaderPreserve(r);
      while (reader.Read()) {
      }
    }
    sheet.impl_->doc = reader.TakeDocument();
  }
  xmlNode* root = xmlDocGetRootElement(sheet.impl_->doc);
  std::vector<xmlNode*> drop;
  for (xmlNode* c = root->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) {
      drop.push_back(c);
      continue;
    }
    if (Is(c, "sheetData")) {
      drop.push_back(c);  // read above
    } else if (Is(c, "cols")) {
      for (xmlNode* col = c->children; col; col = col->next) {
        if (!Is(col, "col")) continue;
        ColumnRange r;
        r.first = ParseInt(Attr(col, "min"), 0);
        r.last = ParseInt(Attr(col, "max"), 0);
        if (r.first < 1 || r.last < r.first || r.last > kMaxColumns) throw malformed("a column range is out of bounds.");
        double w;
        if (HasAttr(col, "width") && ParseDouble(Attr(col, "width"), w)) r.width = w;
        r.custom_width = BoolAttr(col, "customWidth", false);
        r.hidden = BoolAttr(col, "hidden", false);
        r.style = ParseInt(Attr(col, "style"), 0);
        r.extra_attrs = OtherAttrs(col, {"min", "max", "width", "customWidth", "hidden", "style"});
        sheet.cols_.push_back(r);
      }
      drop.push_back(c);
    } else if (Is(c, "mergeCells")) {
      for (xmlNode* m = c->children; m; m = m->next)
        if (Is(m, "mergeCell")) sheet.merges_.push_back(Attr(m, "ref"));
      drop.push_back(c);
    } else if (Is(c, "dimension")) {
      drop.push_back(c);
    } else if (Is(c, "sheetProtection")) {
      Protection& p = sheet.protection_;
      p.sheet = BoolAttr(c, "sheet", false);
      p.objects = BoolAttr(c, "objects", false);
      p.scenarios = BoolAttr(c, "scenarios", false);
      p.format_cells = BoolAttr(c, "formatCells", true);
      p.format_columns = BoolAttr(c, "formatColumns", true);
      p.format_rows = BoolAttr(c, "formatRows", true);
      p.insert_columns = BoolAttr(c, "insertColumns", true);
      p.insert_rows = BoolAttr(c, "insertRows", true);
      p.insert_hyperlinks = BoolAttr(c, "insertHyperlinks", true);
      p.delete_columns = BoolAttr(c, "deleteColumns", true);
      p.delete_rows = BoolAttr(c, "deleteRows", true);
      p.select_locked_cells = BoolAttr(c, "selectLockedCells", false);
      p.select_unlocked_cells = BoolAttr(c, "selectUnlockedCells", false);
      p.sort = BoolAttr(c, "sort", true);
      p.auto_filter = BoolAttr(c, "autoFilter", true);
      p.pivot_tables = BoolAttr(c, "pivotTables", true);
      p.legacy_hash = Attr(c, "password");
      p.algorithm_name = Attr(c, "algorithmName");
      p.hash_value = Attr(c, "hashValue");
      p.salt_value = Attr(c, "saltValue");
      p.spin_count = static_cast<std::uint32_t>(std::strtoul(Attr(c, "spinCount").c_str(), nullptr, 10));
      p.kept_unprotected = !p.sheet;
      drop.push_back(c);
    } else if (Is(c, "sheetViews")) {
      if (xmlNode* view = FirstChild(c, "sheetView")) {
        if (xmlNode* sel = ActiveSelection(view, false)) {
          int r, col;
          if (ParseCellName(Attr(sel, "activeCell"), r, col)) {
            sheet.active_row_ = r;
            sheet.active_col_ = col;
          }
          std::string sqref = Attr(sel, "sqref");
          sheet.selection_ = sqref.empty() ? Attr(sel, "activeCell") : sqref;
          if (sheet.selection_.empty()) sheet.selection_ = "A1";
        }
      }
    } else if (Is(c, "pageSetup")) {
      sheet.page_setup_.paper_size = ParseInt(Attr(c, "paperSize"), 0);
      sheet.page_setup_.scale = ParseInt(Attr(c, "scale"), 100);
      std::string o = Attr(c, "orientation");
      sheet.page_setup_.orientation = o == "landscape" ? Orientation::Landscape
                                      : o == "portrait" ? Orientation::Portrait : Orientation::Default;
    } else if (Is(c, "printOptions")) {
      sheet.page_setup_.center_horizontally = BoolAttr(c, "horizontalCentered", false);
      sheet.page_setup_.center_vertically = BoolAttr(c, "verticalCentered", false);
    } else if (Is(c, "sheetPr")) {
      sheet.page_setup_.fit_to_page = BoolAttr(FirstChild(c, "pageSetUpPr"), "fitToPage", false);
    }
  }
  for (xmlNode* c : drop) {
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
}

template <typename Malformed>
void SheetReader::ReadSheetData(Worksheet& sheet, XmlReader& reader, Malformed malformed) {
  xmlTextReader* r = reader.get();
  TextPool& texts = sheet.book_->impl_->texts;
  CellSides& sides = sheet.impl_->sides;
  std::vector<PackedCell> cells;  // of the row being read
  int row_number = 0;
  reader.ForEachChild([&] {
    if (std::strcmp(ReaderLocalName(r), "row") != 0) return reader.SkipElement();
    int rn = row_number + 1;
    Row row;
    std::string custom_format, style;
    ForEachAttribute(
        r,
        [&](const char* name) {
          if (!name) return false;
          if (!std::strcmp(name, "r"))
            rn = ParseInt(ReaderValue(r), 0);
          else if (!std::strcmp(name, "ht")) {
            double ht;
            if (ParseDouble(ReaderValue(r), ht)) row.height = ht;
          } else if (!std::strcmp(name, "customHeight"))
            row.custom_height = IsTrue(ReaderValue(r));
          else if (!std::strcmp(name, "hidden"))
            row.hidden = IsTrue(ReaderValue(r));
          else if (!std::strcmp(name, "customFormat"))
            custom_format = ReaderValue(r);
          else if (!std::strcmp(name, "s"))
            style = ReaderValue(r);
          else
            return std::strcmp(name, "spans") == 0;  // spans: no longer true once typed into
          return true;
        },
        row.extra_attrs);
    if (rn < 1 || rn > kMaxRows || rn <= row_number)
      throw malformed("a row number is out of order or bounds.");
    row_number = rn;
    if (IsTrue(custom_format)) row.style = ParseInt(style, 0);
    cells.clear();
    reader.ForEachChild([&] {
      if (std::strcmp(ReaderLocalName(r), "c") != 0) return reader.SkipElement();
      ReadCell(reader, rn, cells, texts, sides, malformed);
    });
    row.cells.assign(cells.begin(), cells.end());
    sheet.rows_.emplace_hint(sheet.rows_.end(), rn, std::move(row));
  });
}

}  // namespace xlsx
