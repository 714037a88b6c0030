#pragma once
// The spreadsheet object model over a running LibreOffice: the interfaces of
// excel/object_model/excel.h, as the stand-in implements them, answered from
// the spreadsheet documents of LibreOffice's desktop through its UNO API,
// with Excel's rules applied by this side (excel/object_model/rules.h) where
// LibreOffice's API does not apply them. Works inside soffice.bin and from a
// client connected over a URP pipe alike; inside soffice.bin, on its main
// thread only.
//
//   auto app = excel::uno::CreateApplication(context);
//   excel::SetCommandBars(app.Get(), bars);  // as for the stand-in
#include <string>

#include "excel/object_model/excel.h"

namespace com::sun::star::uno {
template <class T>
class Reference;
class XComponentContext;
}  // namespace com::sun::star::uno

namespace excel::uno {

// The Application of one running LibreOffice: the spreadsheet documents of its desktop are the
// workbooks; the active workbook is the one whose window is current (or, for documents loaded
// hidden, the one last opened or activated through this Application).
com::ComPtr<excel::_Application> CreateApplication(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

// A command of the add-in runs from BeginCommand to EndCommand: within it,
// Workbook.Save is put off until the workbook can be seen (LibreOffice's
// export is slow, and saves with nothing seen between them become one; see
// changes.h). The host calls StorePutOffSaves before a dialog or message box
// of the command comes up; EndCommand stores what is left. Both raise
// ExcelError or std::exception when a workbook cannot be stored (its save is
// not tried again). Outside a command a save is carried out at once. They
// do nothing for an Application of another kind.
void BeginCommand(excel::_Application* app);
void StorePutOffSaves(excel::_Application* app);
void EndCommand(excel::_Application* app);

// The worksheet (one of this object model's) as LibreOffice prints it, by
// LibreOffice's PDF export, into the file (a UTF-8 path): while its print
// preview is up, with the preview's layout. Raises ExcelError or
// std::exception when it cannot be written.
void ExportPdf(excel::_Worksheet* worksheet, const std::string& path);

}  // namespace excel::uno
