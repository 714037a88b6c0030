// The facts of a sheet the user's typing respects, read from the parts of its
// XML that the model keeps as a document (everything but the cells, columns
// and merges) and from the table parts.
#include "excel/xlsx/sheet_facts.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "excel/xlsx/book_impl.h"

namespace xlsx {

namespace {

xmlNode* Root(const Worksheet& sheet) {
  xmlDoc* doc = sheet.impl().doc;
  return doc ? xmlDocGetRootElement(doc) : nullptr;
}

std::string* FindPart(Workbook& book, const std::string& name) {
  for (auto& [part, bytes] : book.impl().parts)
    if (part == name) return &bytes;
  return nullptr;
}

// The texts of the cells of a range such as "$A$1:$A$3", "Lists!$A$1:$A$3"
// or "'My list'!A1:A3"; false when it names no range of this workbook.
bool RangeTexts(const Worksheet& sheet, std::string ref, std::vector<std::string>& out) {
  const Worksheet* source = &sheet;
  if (auto bang = ref.rfind('!'); bang != std::string::npos) {
    std::string name = ref.substr(0, bang);
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
      name = name.substr(1, name.size() - 2);
      for (auto at = name.find("''"); at != std::string::npos; at = name.find("''", at + 1))
        name.erase(at, 1);
    }
    source = sheet.workbook().FindSheet(name);
    ref = ref.substr(bang + 1);
  }
  Area area;
  if (!source || !ParseArea(ref, area)) return false;
  for (int r = area.first_row; r <= area.last_row; ++r)
    for (int c = area.first_col; c <= area.last_col; ++c) {
      const Value v = source->GetValue(r, c);
      switch (v.type) {
        case ValueType::Text:
          out.push_back(v.text);
          break;
        case ValueType::Number:
          out.push_back(GeneralNumberText(v.number));
          break;
        case ValueType::Boolean:
          out.push_back(v.boolean ? "TRUE" : "FALSE");
          break;
        case ValueType::Error:
          out.push_back(v.text);
          break;
        case ValueType::Empty:
          break;
      }
    }
  return true;
}

// A <dataValidation> of the sheet's own list or of its extension list
// (x14:dataValidation, whose formulas and sqref are child elements).
DataValidation ReadValidation(const Worksheet& sheet, xmlNode* node) {
  DataValidation v;
  v.type = Attr(node, "type");
  if (v.type == "none") v.type.clear();
  if (HasAttr(node, "operator")) v.op = Attr(node, "operator");
  if (HasAttr(node, "errorStyle")) v.error_style = Attr(node, "errorStyle");
  v.allow_blank = BoolAttr(node, "allowBlank", false);
  v.show_error = BoolAttr(node, "showErrorMessage", false);
  v.error_title = DecodeExcelEscapes(Attr(node, "errorTitle"));
  v.error = DecodeExcelEscapes(Attr(node, "error"));
  auto formula = [](xmlNode* f) {
    if (!f) return std::string();
    xmlNode* inner = FirstChild(f, "f");  // x14: <x14:formula1><xm:f>...</xm:f>
    return NodeText(inner ? inner : f);
  };
  v.formula1 = formula(FirstChild(node, "formula1"));
  v.formula2 = formula(FirstChild(node, "formula2"));
  if (v.type == "list" && !v.formula1.empty() && v.formula1.front() != '"')
    v.references_resolved = RangeTexts(sheet, v.formula1, v.referenced_items);
  return v;
}

std::string SqrefOf(xmlNode* node) {
  if (HasAttr(node, "sqref")) return Attr(node, "sqref");
  return NodeText(FirstChild(node, "sqref"));  // x14: <xm:sqref>
}

std::optional<DataValidation> FindValidation(const Worksheet& sheet, xmlNode* list, int row,
                                             int column) {
  for (xmlNode* v = list ? list->children : nullptr; v; v = v->next)
    if (Is(v, "dataValidation") && SqrefCovers(SqrefOf(v), row, column))
      return ReadValidation(sheet, v);
  return std::nullopt;
}

// The table parts of a sheet, from <tableParts> and the sheet's relationships.
std::vector<std::string> TableParts(const Worksheet& sheet) {
  std::vector<std::string> out;
  xmlNode* root = Root(sheet);
  xmlNode* parts = root ? FirstChild(root, "tableParts") : nullptr;
  if (!parts) return out;
  const std::string rels_part = RelsPartOf(sheet.impl().part);
  const std::string* rels = FindPart(sheet.workbook(), rels_part);
  if (!rels) return out;
  std::unique_ptr<xmlDoc, DocDeleter> doc(ParseXml(*rels, rels_part));
  for (xmlNode* p = parts->children; p; p = p->next) {
    if (!Is(p, "tablePart")) continue;
    const std::string id = Attr(p, "id");
    for (xmlNode* r = xmlDocGetRootElement(doc.get())->children; r; r = r->next)
      if (Is(r, "Relationship") && Attr(r, "Id") == id)
        out.push_back(Resolve(DirOf(sheet.impl().part), Attr(r, "Target")));
  }
  return out;
}

xmlNode* NthColumn(xmlNode* table_root, std::size_t n) {
  xmlNode* columns = FirstChild(table_root, "tableColumns");
  for (xmlNode* c = columns ? columns->children : nullptr; c; c = c->next)
    if (Is(c, "tableColumn") && n-- == 0) return c;
  return nullptr;
}

}  // namespace

bool ParseArea(std::string_view ref, Area& out) {
  const auto colon = ref.find(':');
  Area a;
  if (!ParseCellName(ref.substr(0, colon), a.first_row, a.first_col)) return false;
  a.last_row = a.first_row;
  a.last_col = a.first_col;
  if (colon != std::string_view::npos &&
      !ParseCellName(ref.substr(colon + 1), a.last_row, a.last_col))
    return false;
  if (a.last_row < a.first_row) std::swap(a.first_row, a.last_row);
  if (a.last_col < a.first_col) std::swap(a.first_col, a.last_col);
  out = a;
  return true;
}

bool SqrefCovers(std::string_view sqref, int row, int column) {
  while (!sqref.empty()) {
    const auto space = sqref.find(' ');
    Area area;
    if (ParseArea(sqref.substr(0, space), area) && area.Contains(row, column)) return true;
    if (space == std::string_view::npos) break;
    sqref.remove_prefix(space + 1);
  }
  return false;
}

std::vector<EditRange> AllowedEditRanges(const Worksheet& sheet) {
  std::vector<EditRange> out;
  xmlNode* root = Root(sheet);
  xmlNode* list = root ? FirstChild(root, "protectedRanges") : nullptr;
  for (xmlNode* r = list ? list->children : nullptr; r; r = r->next)
    if (Is(r, "protectedRange"))
      out.push_back({Attr(r, "name"), Attr(r, "sqref"),
                     HasAttr(r, "password") || HasAttr(r, "hashValue") ||
                         HasAttr(r, "securityDescriptor") || FirstChild(r, "securityDescriptor")});
  return out;
}

std::optional<DataValidation> ValidationAt(const Worksheet& sheet, int row, int column) {
  xmlNode* root = Root(sheet);
  if (!root) return std::nullopt;
  if (auto v = FindValidation(sheet, FirstChild(root, "dataValidations"), row, column)) return v;
  // Validations that refer to other sheets, as newer writers put them.
  xmlNode* ext_list = FirstChild(root, "extLst");
  for (xmlNode* ext = ext_list ? ext_list->children : nullptr; ext; ext = ext->next)
    if (Is(ext, "ext"))
      if (auto v = FindValidation(sheet, FirstChild(ext, "dataValidations"), row, column)) return v;
  return std::nullopt;
}

std::optional<Area> ArrayFormulaAt(const Worksheet& sheet, int row, int column) {
  std::optional<Area> found;
  sheet.ForEachCell([&](int r, int c, const Cell& cell) {
    // An array's formula stands in its first cell, above and left of the others.
    if (found || r > row || c > column || !cell.has_formula ||
        cell.formula_attrs.find("t=\"array\"") == std::string::npos)
      return;
    const auto at = cell.formula_attrs.find(" ref=\"");
    if (at == std::string::npos) return;
    const auto end = cell.formula_attrs.find('"', at + 6);
    Area area;
    if (ParseArea(std::string_view(cell.formula_attrs).substr(at + 6, end - at - 6), area) &&
        !area.IsSingleCell() && area.Contains(row, column))
      found = area;
  });
  return found;
}

std::optional<Area> MergeAt(const Worksheet& sheet, int row, int column) {
  for (const auto& ref : sheet.merges()) {
    Area area;
    if (ParseArea(ref, area) && area.Contains(row, column)) return area;
  }
  return std::nullopt;
}

std::optional<TableHeader> TableHeaderAt(const Worksheet& sheet, int row, int column) {
  for (const std::string& part : TableParts(sheet)) {
    const std::string* bytes = FindPart(sheet.workbook(), part);
    if (!bytes) continue;
    std::unique_ptr<xmlDoc, DocDeleter> doc(ParseXml(*bytes, part));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    Area area;
    if (!ParseArea(Attr(root, "ref"), area) || Attr(root, "headerRowCount") == "0" ||
        row != area.first_row || !area.Contains(row, column))
      continue;
    TableHeader header;
    header.part = part;
    header.name = Attr(root, "displayName");
    header.column = static_cast<std::size_t>(column - area.first_col);
    for (std::size_t n = 0; xmlNode* c = NthColumn(root, n); ++n)
      header.columns.push_back(DecodeExcelEscapes(Attr(c, "name")));
    if (header.column >= header.columns.size()) continue;  // a table part out of step
    return header;
  }
  return std::nullopt;
}

void RenameTableColumn(Workbook& book, const TableHeader& header, const std::string& name) {
  std::string* bytes = FindPart(book, header.part);
  if (!bytes) return;
  std::unique_ptr<xmlDoc, DocDeleter> doc(ParseXml(*bytes, header.part));
  xmlNode* column = NthColumn(xmlDocGetRootElement(doc.get()), header.column);
  if (!column) return;
  xmlSetProp(column, BAD_CAST "name", BAD_CAST name.c_str());
  *bytes = DumpDoc(doc.get());
}

bool TableColumnReferenced(const Workbook& book, const std::string& column) {
  const std::string plain = "[" + Lower(column) + "]", this_row = "[@" + Lower(column) + "]";
  auto names = [&](std::string_view text) {
    const std::string lower = Lower(text);
    return lower.find(plain) != std::string::npos || lower.find(this_row) != std::string::npos;
  };
  bool named = false;
  for (int i = 1; i <= book.SheetCount(); ++i)
    book.Sheet(i).ForEachCell([&](int, int, const Cell& cell) {
      named = named || (cell.has_formula && names(cell.formula));
    });
  if (named) return true;
  for (const auto& [part, bytes] : book.impl().parts)
    if ((part.find("tables/") != std::string::npos || part == book.impl().workbook_part) &&
        names(bytes))
      return true;
  return false;
}

}  // namespace xlsx
