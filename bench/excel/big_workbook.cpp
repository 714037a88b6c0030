// Open + type + save of a large workbook with the spreadsheet stand-in.
//   excel_big_workbook make FILE CELLS   writes a workbook of one sheet with
//                                        CELLS cells in rows of 20 columns: a
//                                        text of its own per row, 17 numbers,
//                                        a text every row shares and a sum
//                                        formula with its cached value; every
//                                        fifth row's numbers unlocked and filled
//   excel_big_workbook run FILE          opens FILE, types "4711" into the
//                                        middle row's third cell, saves it over
//                                        FILE and prints the wall and CPU time
//                                        and the process's peak resident memory
//                                        (also as it was once the file was open)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "excel/xlsx/model.h"
#include "process_usage.h"

namespace {

constexpr int kColumns = 20;

void Make(const std::string& path, long cells) {
  auto book = xlsx::Workbook::Create();
  auto& sheet = book->AddSheet("基表");
  const int rows = static_cast<int>(std::max(1L, cells / kColumns));
  const int unlocked = book->styles().WithColorIndex(book->styles().WithLocked(0, false), 15);
  for (int r = 1; r <= rows; ++r) {
    sheet.SetValue(r, 1, xlsx::Value::Text("学校" + std::to_string(100000 + r)));
    double sum = 0;
    for (int c = 2; c <= 18; ++c) {
      const double v = (r * 31 + c * 7) % 1000 + 0.25 * (c % 4);
      sum += v;
      sheet.SetValue(r, c, xlsx::Value::Number(v));
      if (r % 5 == 0) sheet.SetStyle(r, c, unlocked);
    }
    sheet.SetValue(r, 19, xlsx::Value::Text("合计"));
    sheet.SetFormula(r, 20, "SUM(B" + std::to_string(r) + ":R" + std::to_string(r) + ")",
                     xlsx::Value::Number(sum));
  }
  sheet.SetColumnWidth(1, 1, 14);
  book->Save(path);
}

int Run(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = bench::CpuMs();
  auto book = xlsx::Workbook::Load(path);
  const long open_peak_kb = bench::PeakKb();
  auto& sheet = book->Sheet(1);
  int first_row, first_col, last_row, last_col;
  if (!sheet.UsedRange(first_row, first_col, last_row, last_col)) return 1;
  sheet.SetValue((first_row + last_row) / 2, 3, xlsx::ConvertTypedText("4711"));
  book->Save(path);
  book.reset();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("ms=%.1f cpu_ms=%.1f peak_kb=%ld open_peak_kb=%ld\n", ms, bench::CpuMs() - cpu_start,
              bench::PeakKb(), open_peak_kb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
      Make(argv[2], std::atol(argv[3]));
      return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return Run(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: excel_big_workbook make FILE CELLS | run FILE\n");
  return 2;
}
