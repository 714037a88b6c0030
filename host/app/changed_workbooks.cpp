#include "changed_workbooks.h"

#include "addin/workbook/excel_ops.h"
#include "com/variant.h"
#include "platform/win/code_page.h"

namespace velmora::host {

bool SaveChangedWorkbooks(excel::_Application* app, const std::string& command, std::ostream& out,
                          std::ostream& err) {
  com::ComPtr<excel::Workbooks> books;
  com::LONG count = 0;
  if (com::FAILED(app->get_Workbooks(books.Put())) || com::FAILED(books->get_Count(&count)))
    return false;
  bool saved_all = true;
  for (com::LONG i = 1; i <= count; ++i) {
    com::ComPtr<excel::_Workbook> book;
    com::VARIANT_BOOL saved = com::VARIANT_TRUE;
    if (com::FAILED(books->get_Item(com::Variant(static_cast<std::int32_t>(i)), book.Put())) ||
        com::FAILED(book->get_Saved(&saved)) || saved)
      continue;
    const workbook::Workbook changed(book);
    try {
      changed.Save();
      out << "saved " << win::AnsiToUtf8(changed.FullName()) << "\n";
    } catch (const std::exception& error) {
      err << "velmora " << command << ": " << win::AnsiToUtf8(changed.FullName())
          << " cannot be saved: " << win::AnsiToUtf8(error.what()) << "\n";
      saved_all = false;
    }
  }
  return saved_all;
}

}  // namespace velmora::host
