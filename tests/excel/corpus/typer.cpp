// Opens workbooks, types into each as a user would and saves it, for the
// corpus round trip: excel_corpus_typer OUT_DIR IN.xlsx...
// OUT_DIR/N.xlsx is the N-th workbook (from 1) typed and saved; one line of
// JSON a workbook tells what became of it:
//   {"in": "...", "status": "saved", "sheet": "Sheet1", "typed": ["A1", "A9"]}
//   {"in": "...", "status": "refused", "error": "..."}
// Typed: the first stored cell of the first worksheet gets the number 12345
// (whatever it held, a formula of a shared group too; not a cell of an array
// formula, which a user cannot change in part), and the cell below the used
// range in column A a new text, so that the sheet and the shared strings are
// written anew.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "excel/xlsx/model.h"

namespace {

// The cell lies in the range of an array formula of the sheet.
bool InArray(const xlsx::Worksheet& sheet, int row, int column) {
  bool inside = false;
  sheet.ForEachCell([&](int r, int c, const xlsx::Cell& cell) {
    if (inside || cell.formula_attrs.find("t=\"array\"") == std::string::npos) return;
    auto at = cell.formula_attrs.find("ref=\"");
    std::string ref =
        at == std::string::npos
            ? xlsx::CellName(r, c)
            : cell.formula_attrs.substr(at + 5, cell.formula_attrs.find('"', at + 5) - at - 5);
    auto colon = ref.find(':');
    int r1, c1, r2, c2;
    if (!xlsx::ParseCellName(ref.substr(0, colon), r1, c1)) return;
    if (colon == std::string::npos || !xlsx::ParseCellName(ref.substr(colon + 1), r2, c2))
      r2 = r1, c2 = c1;
    inside = row >= r1 && row <= r2 && column >= c1 && column <= c2;
  });
  return inside;
}

nlohmann::json TypeAndSave(const std::string& in, const std::string& out) {
  auto book = xlsx::Workbook::Load(in);
  xlsx::Worksheet* sheet = nullptr;
  for (int i = 1; i <= book->SheetCount() && !sheet; ++i)
    if (book->Sheet(i).IsWorksheet()) sheet = &book->Sheet(i);
  nlohmann::json result = {{"status", "saved"}, {"sheet", nullptr}, {"typed", nlohmann::json::array()}};
  if (sheet) {
    result["sheet"] = sheet->name();
    int r1 = 1, c1 = 1, r2 = 0, c2 = 1;
    bool used = sheet->UsedRange(r1, c1, r2, c2);
    // The first filled cell outside an array formula is typed over.
    int typed_row = 0, typed_column = 0;
    sheet->ForEachCell([&](int r, int c, const xlsx::Cell& cell) {
      if (!typed_row && (!cell.value.empty() || cell.has_formula) && !InArray(*sheet, r, c)) {
        typed_row = r;
        typed_column = c;
      }
    });
    if (typed_row) {
      sheet->SetValue(typed_row, typed_column, xlsx::Value::Number(12345));
      result["typed"].push_back(xlsx::CellName(typed_row, typed_column));
    }
    int below = used ? r2 + 1 : 1;
    if (below <= xlsx::kMaxRows) {
      sheet->SetValue(below, 1, xlsx::Value::Text("typed by Velmora 中文"));
      result["typed"].push_back(xlsx::CellName(below, 1));
    }
  }
  book->Save(out);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: excel_corpus_typer OUT_DIR IN.xlsx...\n";
    return 2;
  }
  std::string dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    nlohmann::json result;
    try {
      result = TypeAndSave(argv[i], dir + "/" + std::to_string(i - 1) + ".xlsx");
    } catch (const xlsx::Error& e) {
      result = {{"status", "refused"}, {"error", e.what()}};
    } catch (const std::exception& e) {
      result = {{"status", "failed"}, {"error", e.what()}};
    }
    result["in"] = argv[i];
    std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return 0;
}
