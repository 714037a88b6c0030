// Opens workbooks, types into each as a user would and saves it, for the
// corpus round trip: excel_corpus_typer OUT_DIR IN.xlsx...
// OUT_DIR/N.xlsx is the N-th workbook (from 1) typed and saved; one line of
// JSON a workbook tells what became of it:
//   {"in": "...", "status": "saved", "sheet": "Sheet1", "typed": ["A1", "A9"]}
//   {"in": "...", "status": "refused", "error": "..."}
// Typed: the first stored cell of the first worksheet gets the number 12345
// (whatever it held, a formula of a shared group too), and the cell below the
// used range in column A a new text, so that the sheet and the shared strings
// are written anew.
#include <iostream>
#include <string>

#include "excel/xlsx/model.h"

namespace {

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string TypeAndSave(const std::string& in, const std::string& out) {
  auto book = xlsx::Workbook::Load(in);
  xlsx::Worksheet* sheet = nullptr;
  for (int i = 1; i <= book->SheetCount() && !sheet; ++i)
    if (book->Sheet(i).IsWorksheet()) sheet = &book->Sheet(i);
  std::string typed;
  if (sheet) {
    int r1 = 1, c1 = 1, r2 = 0, c2 = 1;
    bool used = sheet->UsedRange(r1, c1, r2, c2);
    for (const auto& [r, row] : sheet->rows()) {
      bool done = false;
      for (const auto& [c, cell] : row.cells)
        if (!cell.value.empty() || cell.has_formula) {
          sheet->SetValue(r, c, xlsx::Value::Number(12345));
          typed += Json(xlsx::CellName(r, c));
          done = true;
          break;
        }
      if (done) break;
    }
    int below = used ? r2 + 1 : 1;
    if (below <= xlsx::kMaxRows) {
      sheet->SetValue(below, 1, xlsx::Value::Text("typed by Velmora 中文"));
      typed += (typed.empty() ? "" : ", ") + Json(xlsx::CellName(below, 1));
    }
  }
  book->Save(out);
  if (!sheet) return "\"status\": \"saved\", \"sheet\": null, \"typed\": []";
  return "\"status\": \"saved\", \"sheet\": " + Json(sheet->name()) + ", \"typed\": [" + typed + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: excel_corpus_typer OUT_DIR IN.xlsx...\n";
    return 2;
  }
  std::string dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string in = argv[i];
    std::string result;
    try {
      result = TypeAndSave(in, dir + "/" + std::to_string(i - 1) + ".xlsx");
    } catch (const xlsx::Error& e) {
      result = "\"status\": \"refused\", \"error\": " + Json(e.what());
    } catch (const std::exception& e) {
      result = "\"status\": \"failed\", \"error\": " + Json(e.what());
    }
    std::cout << "{\"in\": " << Json(in) << ", " << result << "}" << std::endl;
  }
  return 0;
}
