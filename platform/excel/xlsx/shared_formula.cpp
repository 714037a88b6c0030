// Shared formulas: moving a formula, and handing a group on when its first
// cell is overwritten.
#include "excel/xlsx/shared_formula.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace xlsx {

namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

struct Part {
  bool absolute = false;
  int value = 0;  // column number or row number
};

// "$AB" / "AB" (columns) or "$12" / "12" (rows), the whole of text.
bool ParseColumnPart(std::string_view text, Part& out) {
  out.absolute = !text.empty() && text[0] == '$';
  if (out.absolute) text.remove_prefix(1);
  if (text.empty() || text.size() > 3) return false;
  int column = 0;
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    column = column * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
  }
  out.value = column;
  return column <= kMaxColumns;
}

bool ParseRowPart(std::string_view text, Part& out) {
  out.absolute = !text.empty() && text[0] == '$';
  if (out.absolute) text.remove_prefix(1);
  if (text.empty() || text.size() > 7) return false;
  int row = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    row = row * 10 + (c - '0');
  }
  out.value = row;
  return row >= 1 && row <= kMaxRows;
}

// "$A$1", "A1", "a$1": split into its column and row parts.
bool ParseCellPart(std::string_view text, Part& column, Part& row) {
  std::size_t i = text.empty() || text[0] != '$' ? 0 : 1;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  return i > 0 && ParseColumnPart(text.substr(0, i), column) && ParseRowPart(text.substr(i), row);
}

// A moved part; false when it leaves the sheet.
bool Move(Part& part, int by, int limit) {
  if (part.absolute) return true;
  part.value += by;
  return part.value >= 1 && part.value <= limit;
}

void AppendColumn(std::string& out, const Part& p) {
  if (p.absolute) out += '$';
  out += ColumnName(p.value);
}

void AppendRow(std::string& out, const Part& p) {
  if (p.absolute) out += '$';
  out += std::to_string(p.value);
}

// The end of a token starting at i: a run of name characters (a digit run
// for a number or a row).
std::size_t TokenEnd(std::string_view f, std::size_t i) {
  while (i < f.size() && IsNameChar(f[i])) ++i;
  return i;
}

}  // namespace

std::string MoveFormula(std::string_view f, int rows, int columns) {
  std::string out;
  out.reserve(f.size() + 8);
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"' || c == '\'') {  // a string or a quoted sheet name: copied whole
      std::size_t j = i + 1;
      for (; j < f.size(); ++j)
        if (f[j] == c) {
          if (j + 1 < f.size() && f[j + 1] == c) ++j;
          else break;
        }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '[') {  // a table's column or another workbook: copied whole
      int depth = 0;
      std::size_t j = i;
      for (; j < f.size(); ++j) {
        if (f[j] == '[') ++depth;
        if (f[j] == ']' && --depth == 0) break;
      }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '#') {  // an error literal (#REF!, #N/A, ...)
      std::size_t j = i + 1;
      while (j < f.size() && (std::isalnum(static_cast<unsigned char>(f[j])) || f[j] == '/' || f[j] == '!' ||
                              f[j] == '?' || f[j] == '_'))
        ++j;
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsNameChar(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = TokenEnd(f, i);
    std::string_view token = f.substr(i, end - i);
    char next = end < f.size() ? f[end] : '\0';
    Part col, row, col2, row2;
    if (next == '(' || next == '!' || next == '[') {  // a function, a sheet, a table
      out.append(token);
      i = end;
      continue;
    }
    if (ParseCellPart(token, col, row)) {
      if (Move(col, columns, kMaxColumns) && Move(row, rows, kMaxRows)) {
        AppendColumn(out, col);
        AppendRow(out, row);
      } else {
        out += "#REF!";
      }
      i = end;
      continue;
    }
    // Whole columns (A:C) and whole rows (1:3) come in pairs.
    if (next == ':') {
      std::size_t end2 = TokenEnd(f, end + 1);
      std::string_view token2 = f.substr(end + 1, end2 - end - 1);
      bool columns_pair = ParseColumnPart(token, col) && ParseColumnPart(token2, col2);
      bool rows_pair = !columns_pair && ParseRowPart(token, row) && ParseRowPart(token2, row2);
      if (columns_pair) {
        if (Move(col, columns, kMaxColumns) && Move(col2, columns, kMaxColumns)) {
          AppendColumn(out, col);
          out += ':';
          AppendColumn(out, col2);
        } else {
          out += "#REF!";
        }
        i = end2;
        continue;
      }
      if (rows_pair) {
        if (Move(row, rows, kMaxRows) && Move(row2, rows, kMaxRows)) {
          AppendRow(out, row);
          out += ':';
          AppendRow(out, row2);
        } else {
          out += "#REF!";
        }
        i = end2;
        continue;
      }
    }
    // A number (with its exponent), a name, TRUE, ...: copied.
    if (std::isdigit(static_cast<unsigned char>(c)) && (token.back() == 'E' || token.back() == 'e') &&
        (next == '+' || next == '-')) {
      end = TokenEnd(f, end + 1);
    }
    out.append(f.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string RawAttr(std::string_view attrs, std::string_view name) {
  std::string key = " " + std::string(name) + "=\"";
  auto at = attrs.find(key);
  if (at == std::string_view::npos) return {};
  auto start = at + key.size();
  auto end = attrs.find('"', start);
  return std::string(attrs.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void SetRawAttr(std::string& attrs, std::string_view name, std::string_view value) {
  std::string key = " " + std::string(name) + "=\"";
  auto at = attrs.find(key);
  if (at != std::string::npos) {
    auto end = attrs.find('"', at + key.size());
    attrs.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  if (value.empty()) return;
  std::string attr = key + std::string(value) + "\"";
  attrs.insert(at != std::string::npos ? at : attrs.size(), attr);
}

void HandOnSharedFormula(const std::map<int, Row>& rows, CellSides& sides, int row, int column) {
  const CellSide master = sides.At(row, column);
  std::string si = RawAttr(master.formula_attrs, "si");
  if (master.formula.empty() || RawAttr(master.formula_attrs, "t") != "shared" || si.empty()) return;

  struct Member {
    int row, column;
  };
  std::vector<Member> members;  // in row order
  for (const auto& [r, cells] : rows)
    for (const PackedCell& packed : cells.cells) {
      if (!(packed.flags & PackedCell::kSide) || (r == row && packed.column == column)) continue;
      const CellSide& cell = sides.At(r, packed.column);
      if (cell.has_formula && cell.formula.empty() && RawAttr(cell.formula_attrs, "si") == si &&
          RawAttr(cell.formula_attrs, "t") == "shared")
        members.push_back({r, packed.column});
    }
  if (members.empty()) return;

  const Member& first = members.front();
  int last_row = first.row, last_column = first.column;
  for (const auto& m : members)
    if (m.column >= first.column) {
      last_row = std::max(last_row, m.row);
      last_column = std::max(last_column, m.column);
    }
  for (const auto& m : members) {
    if (m.column >= first.column) continue;
    // Left of the new first cell: outside the group's rectangle, the formula is written out.
    CellSide cell = sides.At(m.row, m.column);
    cell.formula = MoveFormula(master.formula, m.row - row, m.column - column);
    SetRawAttr(cell.formula_attrs, "t", "");
    SetRawAttr(cell.formula_attrs, "si", "");
    sides.Set(m.row, m.column, cell);
  }
  CellSide heir = sides.At(first.row, first.column);
  heir.formula = MoveFormula(master.formula, first.row - row, first.column - column);
  heir.formula_attrs = master.formula_attrs;
  std::string ref = CellName(first.row, first.column);
  if (last_row != first.row || last_column != first.column) ref += ":" + CellName(last_row, last_column);
  SetRawAttr(heir.formula_attrs, "ref", ref);
  sides.Set(first.row, first.column, heir);
}

}  // namespace xlsx
