// The writer of a worksheet part.
#include "excel/xlsx/sheet_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "excel/xlsx/shared_formula.h"

namespace xlsx {

namespace {

// The rank of a worksheet child in the schema's sequence.
int Rank(const char* name) {
  static const char* kOrder[] = {
      "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
      "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
      "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
      "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks",
      "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing",
      "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems", "tableParts",
      "extLst"};
  for (int i = 0; i < static_cast<int>(sizeof kOrder / sizeof *kOrder); ++i)
    if (std::strcmp(kOrder[i], name) == 0) return (i + 1) * 10;
  return -1;
}

// The shared-formula group of a cell's <f> ("" when none).
std::string SharedIndex(const CellSide& side) {
  return RawAttr(side.formula_attrs, "t") == "shared" ? RawAttr(side.formula_attrs, "si")
                                                      : std::string();
}

xmlNode* EnsureChild(xmlNode* root, const char* name) {
  if (xmlNode* n = FirstChild(root, name)) return n;
  return xmlNewChild(root, root->ns, BAD_CAST name, nullptr);
}

}  // namespace

std::string SheetWriter::Write(const Workbook& book, const Worksheet& sheet, SstBuilder& sst) {
  Worksheet::Impl& impl = *sheet.impl_;
  if (!impl.doc) {
    std::string xml = "<worksheet xmlns=\"";
    xml += kMainNs;
    xml += "\" xmlns:r=\"";
    xml += kRelNs;
    xml += "\"/>";
    impl.doc = ParseXml(xml, impl.part);
  }
  xmlDoc* doc = impl.doc;
  xmlNode* root = xmlDocGetRootElement(doc);
  bool active = book.active_sheet_ == book.PositionOf(sheet);
  UpdateViews(sheet, root, active);
  UpdatePageSetup(sheet, root);

  // The generated elements take the prefix the file gives its elements.
  const std::string p = PrefixOf(root);
  std::vector<std::pair<int, std::string>> pieces;
  int rank = 0;
  for (xmlNode* c = root->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    int r = Rank(LocalName(c));
    if (r > 0) rank = r;
    std::string s;
    AppendNode(s, doc, c);
    pieces.emplace_back(r > 0 ? r : rank + 1, std::move(s));
  }
  // The generated elements.
  {
    int r1, c1, r2, c2;
    std::string dim = "<" + p + "dimension ref=\"";
    dim += sheet.UsedRange(r1, c1, r2, c2)
               ? (r1 == r2 && c1 == c2 ? CellName(r1, c1) : CellName(r1, c1) + ":" + CellName(r2, c2))
               : "A1";
    dim += "\"/>";
    pieces.emplace_back(Rank("dimension"), std::move(dim));
  }
  if (!sheet.cols_.empty()) {
    std::string cols = "<" + p + "cols>";
    for (const auto& c : sheet.cols_) {
      cols += "<" + p + "col min=\"" + std::to_string(c.first) + "\" max=\"" + std::to_string(c.last) + "\"";
      if (c.width) {
        cols += " width=\"";
        AppendNumber(cols, *c.width);
        cols += "\"";
      }
      if (c.style) cols += " style=\"" + std::to_string(c.style) + "\"";
      if (c.hidden) cols += " hidden=\"1\"";
      if (c.custom_width) cols += " customWidth=\"1\"";
      cols += c.extra_attrs;
      cols += "/>";
    }
    cols += "</" + p + "cols>";
    pieces.emplace_back(Rank("cols"), std::move(cols));
  }
  pieces.emplace_back(Rank("sheetData"), std::string());  // the cells: written in place below
  if (const Protection& pr = sheet.protection_; pr.sheet || pr.HasPassword() || pr.kept_unprotected) {
    std::string s = "<" + p + "sheetProtection";
    auto attr = [&](const char* name, const std::string& v) {
      s += ' ';
      s += name;
      s += "=\"";
      AppendEscaped(s, v, true);
      s += '"';
    };
    if (!pr.hash_value.empty()) {
      attr("algorithmName", pr.algorithm_name);
      attr("hashValue", pr.hash_value);
      attr("saltValue", pr.salt_value);
      attr("spinCount", std::to_string(pr.spin_count));
    }
    if (!pr.legacy_hash.empty()) attr("password", pr.legacy_hash);
    auto flag = [&](const char* name, bool v, bool dflt) {
      if (v != dflt) attr(name, v ? "1" : "0");
    };
    flag("sheet", pr.sheet, false);
    flag("objects", pr.objects, false);
    flag("scenarios", pr.scenarios, false);
    flag("formatCells", pr.format_cells, true);
    flag("formatColumns", pr.format_columns, true);
    flag("formatRows", pr.format_rows, true);
    flag("insertColumns", pr.insert_columns, true);
    flag("insertRows", pr.insert_rows, true);
    flag("insertHyperlinks", pr.insert_hyperlinks, true);
    flag("deleteColumns", pr.delete_columns, true);
    flag("deleteRows", pr.delete_rows, true);
    flag("selectLockedCells", pr.select_locked_cells, false);
    flag("sort", pr.sort, true);
    flag("autoFilter", pr.auto_filter, true);
    flag("pivotTables", pr.pivot_tables, true);
    flag("selectUnlockedCells", pr.select_unlocked_cells, false);
    s += "/>";
    pieces.emplace_back(Rank("sheetProtection"), std::move(s));
  }
  if (!sheet.merges_.empty()) {
    std::string m = "<" + p + "mergeCells count=\"" + std::to_string(sheet.merges_.size()) + "\">";
    for (const auto& ref : sheet.merges_) {
      m += "<" + p + "mergeCell ref=\"";
      AppendEscaped(m, ref, true);
      m += "\"/>";
    }
    m += "</" + p + "mergeCells>";
    pieces.emplace_back(Rank("mergeCells"), std::move(m));
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p;
  // Room for what a cell takes, generously: a string doubling its way to a
  // large sheet would hold both buffers at once, while reserved pages the
  // text never reaches cost no memory.
  std::size_t room = 4096;
  for (const auto& [r, s] : pieces) room += s.size();
  for (const auto& [r, row] : sheet.rows_)
    room += 64 + row.extra_attrs.size() + 64 * row.cells.size();
  sheet.impl_->sides.ForEachRun([&](int, int first, int last, const CellSide& side) {
    room += static_cast<std::size_t>(last - first + 1) *
            (side.formula.size() + side.formula_attrs.size() + side.extra_attrs.size());
  });
  out.reserve(room);
  out += LocalName(root);
  out += RootAttributes(root, {});
  out += '>';
  for (auto& [r, s] : pieces)
    if (r == Rank("sheetData"))
      AppendSheetData(out, sheet, sst, p);
    else
      out += s;
  out += "</" + p;
  out += LocalName(root);
  out += '>';
  return out;
}

// The cells, their elements with prefix p.
void SheetWriter::AppendSheetData(std::string& out, const Worksheet& sheet, SstBuilder& sst,
                                  const std::string& p) {
  const TextPool& texts = sheet.book_->impl_->texts;
  const CellSides& sides = sheet.impl_->sides;
  const std::string row_open = "<" + p + "row r=\"", row_close = "</" + p + "row>";
  const std::string c_open = "<" + p + "c r=\"", c_close = "</" + p + "c>";
  const std::string f_open = "<" + p + "f", f_close = "</" + p + "f>";
  const std::string v_open = "<" + p + "v>", v_close = "</" + p + "v>";
  out += "<" + p + "sheetData>";
  // A shared formula whose first cell was overwritten has lost its text:
  // its other cells keep their values and drop the formula.
  std::set<std::string> groups_with_text;
  if (sides.AnyFormula())
    for (const auto& [r, row] : sheet.rows_)
      for (const PackedCell& cell : row.cells) {
        if (!(cell.flags & PackedCell::kSide)) continue;
        const CellSide& side = sides.At(r, cell.column);
        if (!side.has_formula || side.formula.empty()) continue;
        std::string si = SharedIndex(side);
        if (!si.empty()) groups_with_text.insert(si);
      }
  static const CellSide kNoSide;
  for (const auto& [r, row] : sheet.rows_) {
    bool attrs = row.height || row.hidden || row.style || !row.extra_attrs.empty() || row.custom_height;
    if (row.cells.empty() && !attrs) continue;
    char rs[16];
    const auto rs_size = static_cast<std::size_t>(std::to_chars(rs, rs + sizeof rs, r).ptr - rs);
    out += row_open;
    out.append(rs, rs_size);
    out += '"';
    if (row.style) out += " s=\"" + std::to_string(*row.style) + "\" customFormat=\"1\"";
    if (row.height) {
      out += " ht=\"";
      AppendNumber(out, *row.height);
      out += "\"";
    }
    if (row.hidden) out += " hidden=\"1\"";
    if (row.custom_height) out += " customHeight=\"1\"";
    out += row.extra_attrs;
    if (row.cells.empty()) {
      out += "/>";
      continue;
    }
    out += '>';
    for (const PackedCell& cell : row.cells) {
      const CellSide& side =
          cell.flags & PackedCell::kSide ? sides.At(r, cell.column) : kNoSide;
      bool formula = side.has_formula && !(side.formula.empty() && !SharedIndex(side).empty() &&
                                           !groups_with_text.count(SharedIndex(side)));
      const bool iso_date = cell.flags & PackedCell::kIsoDate;
      const auto type = static_cast<ValueType>(cell.type);
      out += c_open;
      out += ColumnName(cell.column);
      out.append(rs, rs_size);
      out += '"';
      if (cell.style) {
        out += " s=\"";
        AppendInt(out, cell.style);
        out += '"';
      }
      const char* t = nullptr;
      switch (type) {
        case ValueType::Text:
          t = iso_date ? "d" : formula ? "str" : "s";
          break;
        case ValueType::Boolean: t = "b"; break;
        case ValueType::Error: t = "e"; break;
        default: break;
      }
      if (t) {
        out += " t=\"";
        out += t;
        out += '"';
      }
      out += side.extra_attrs;
      if (!formula && type == ValueType::Empty) {
        out += "/>";
        continue;
      }
      out += '>';
      if (formula) {
        out += f_open;
        out += side.formula_attrs;
        if (side.formula.empty()) {
          out += "/>";
        } else {
          out += '>';
          AppendEscaped(out, side.formula);
          out += f_close;
        }
      }
      if (type != ValueType::Empty) {
        out += v_open;
        switch (type) {
          case ValueType::Text:
            if (formula || iso_date)
              AppendEscaped(out, texts.Text(cell.text));
            else
              AppendInt(out, sst.Index(cell.text));
            break;
          case ValueType::Number:
            AppendNumber(out, cell.number);
            break;
          case ValueType::Boolean:
            out += cell.number != 0 ? '1' : '0';
            break;
          case ValueType::Error:
            AppendEscaped(out, texts.Text(cell.text));
            break;
          case ValueType::Empty:
            break;
        }
        out += v_close;
      }
      out += c_close;
    }
    out += row_close;
  }
  out += "</" + p + "sheetData>";
}

void SheetWriter::UpdateViews(const Worksheet& sheet, xmlNode* root, bool active) {
  xmlNode* views = EnsureChild(root, "sheetViews");
  xmlNode* view = FirstChild(views, "sheetView");
  if (!view) {
    view = xmlNewChild(views, root->ns, BAD_CAST "sheetView", nullptr);
    SetAttr(view, "workbookViewId", "0");
  }
  if (active != BoolAttr(view, "tabSelected", false)) {
    if (active) SetAttr(view, "tabSelected", "1");
    else RemoveAttr(view, "tabSelected");
  }
  std::string cell = CellName(sheet.active_row_, sheet.active_col_);
  xmlNode* sel = ActiveSelection(view, false);
  if (!sel && cell == "A1" && sheet.selection_ == "A1") return;
  if (!sel) sel = ActiveSelection(view, true);
  if (Attr(sel, "activeCell") != cell) {
    SetAttr(sel, "activeCell", cell);
    RemoveAttr(sel, "activeCellId");
  }
  if (Attr(sel, "sqref") != sheet.selection_) SetAttr(sel, "sqref", sheet.selection_);
}

void SheetWriter::UpdatePageSetup(const Worksheet& sheet, xmlNode* root) {
  const PageSetup& ps = sheet.page_setup_;
  xmlNode* setup = FirstChild(root, "pageSetup");
  bool non_default = ps.paper_size > 0 || ps.scale != 100 || ps.orientation != Orientation::Default;
  if (setup || non_default) {
    if (!setup) setup = xmlNewChild(root, root->ns, BAD_CAST "pageSetup", nullptr);
    if (ParseInt(Attr(setup, "paperSize"), 0) != ps.paper_size) {
      if (ps.paper_size > 0) SetAttr(setup, "paperSize", std::to_string(ps.paper_size));
      else RemoveAttr(setup, "paperSize");
    }
    if (ParseInt(Attr(setup, "scale"), 100) != ps.scale) SetAttr(setup, "scale", std::to_string(ps.scale));
    std::string o = ps.orientation == Orientation::Landscape  ? "landscape"
                    : ps.orientation == Orientation::Portrait ? "portrait" : "";
    std::string had = Attr(setup, "orientation");
    if (had == "default") had.clear();
    if (had != o) {
      if (o.empty()) RemoveAttr(setup, "orientation");
      else SetAttr(setup, "orientation", o);
    }
  }
  xmlNode* options = FirstChild(root, "printOptions");
  if (options || ps.center_horizontally || ps.center_vertically) {
    if (!options) options = xmlNewChild(root, root->ns, BAD_CAST "printOptions", nullptr);
    if (BoolAttr(options, "horizontalCentered", false) != ps.center_horizontally)
      SetAttr(options, "horizontalCentered", ps.center_horizontally ? "1" : "0");
    if (BoolAttr(options, "verticalCentered", false) != ps.center_vertically)
      SetAttr(options, "verticalCentered", ps.center_vertically ? "1" : "0");
  }
  xmlNode* pr = FirstChild(root, "sheetPr");
  xmlNode* setup_pr = pr ? FirstChild(pr, "pageSetUpPr") : nullptr;
  if (BoolAttr(setup_pr, "fitToPage", false) != ps.fit_to_page) {
    if (!pr) pr = xmlNewChild(root, root->ns, BAD_CAST "sheetPr", nullptr);
    if (!setup_pr) {
      // pageSetUpPr follows tabColor and outlinePr.
      setup_pr = xmlNewDocNode(root->doc, root->ns, BAD_CAST "pageSetUpPr", nullptr);
      xmlNode* after = nullptr;
      for (xmlNode* c = pr->children; c; c = c->next)
        if (Is(c, "tabColor") || Is(c, "outlinePr")) after = c;
      if (after) xmlAddNextSibling(after, setup_pr);
      else if (pr->children) xmlAddPrevSibling(pr->children, setup_pr);
      else xmlAddChild(pr, setup_pr);
    }
    SetAttr(setup_pr, "fitToPage", ps.fit_to_page ? "1" : "0");
  }
}

}  // namespace xlsx
