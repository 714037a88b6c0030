#pragma once
// Inside libvelmora_xls.so: what legacy_workbook.h's Identify and Read do,
// throwing xlsx::Error as documented there.
#include <memory>
#include <string>

#include "excel/xls/legacy_workbook.h"

namespace xls {

Content IdentifyFile(const std::string& path);
std::unique_ptr<xlsx::Workbook> ReadFile(const std::string& path);

}  // namespace xls
