#pragma once
// What the spreadsheet host does for the user on leaving after a command:
// every open workbook with unsaved changes is saved, as the user answers the
// spreadsheet's question on closing. Shared by velmora click (over the
// .xlsx stand-in) and velmora office click (inside LibreOffice).
#include <ostream>
#include <string>

#include "excel/object_model/excel.h"

namespace velmora::host {

// Saves every open workbook with unsaved changes and prints "saved PATH" to
// out for each; a workbook that cannot be saved is told on err as
// "velmora <command>: PATH cannot be saved: <why>". False when one could not
// be saved.
bool SaveChangedWorkbooks(excel::_Application* app, const std::string& command, std::ostream& out,
                          std::ostream& err);

}  // namespace velmora::host
