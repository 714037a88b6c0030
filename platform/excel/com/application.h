#pragma once
// The spreadsheet stand-in: the object model of excel/object_model/excel.h
// over the workbook model (excel/xlsx/model.h), one .xlsx file a workbook.
// Used on the thread that made it.
//
//   com::ComPtr<excel::_Application> app = excel::CreateApplication();
//   excel::SetCommandBars(app.Get(), bars);
#include "excel/object_model/excel.h"

namespace excel {

// A new application with no workbook open.
com::ComPtr<_Application> CreateApplication();

}  // namespace excel
