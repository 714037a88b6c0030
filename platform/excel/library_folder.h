#pragma once
// The folder of the spreadsheet library (libvelmora_excel.so), ending with
// "/": where the libraries it and the host load when first needed lie beside
// it (the print renderer, the .xls reader, the headless LibreOffice).
// Empty when it cannot be found. Thread: any.
#include <string>

namespace excel {

std::string LibraryFolder();

}  // namespace excel
