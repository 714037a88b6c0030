// validation_floor DIRECTORY RETURN.xlsx: the validation job of `velmora validate`
// done directly over libzip and libxml2, without the COM runtime, the
// spreadsheet host, the add-in or the script engine: the return read, the
// rules of its kind evaluated, the flag B40 set ("ok" when it passed, else
// cleared) and the return saved once. Prints the failures as velmora
// validate does ("N. 强制 message") and exits as it does: 0 passed, 1 a
// mandatory rule failed, 2 the return could not be checked or the run stopped.
#include <iostream>

#include "return_workbook.h"
#include "rule_check.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: validation_floor RULE_DIRECTORY RETURN.xlsx\n";
    return 2;
  }
  try {
    floor_bench::ReturnWorkbook book(argv[2]);
    const floor_bench::Verdict verdict = floor_bench::CheckReturn(book, std::string(argv[1]) + "/");
    book.SaveWithFlag(verdict.passed() ? "ok" : "");
    if (!verdict.completed) std::cout << "stopped: " << verdict.stop << "\n";
    bool mandatory = false;
    for (std::size_t i = 0; i < verdict.failures.size(); ++i) {
      mandatory |= verdict.failures[i].mandatory;
      std::cout << i + 1 << ". " << (verdict.failures[i].mandatory ? "强制" : "提示") << " "
                << verdict.failures[i].message << "\n";
    }
    return mandatory ? 1 : verdict.passed() ? 0 : 2;
  } catch (const std::exception& error) {
    std::cerr << "validation_floor: " << error.what() << "\n";
    return 2;
  }
}
