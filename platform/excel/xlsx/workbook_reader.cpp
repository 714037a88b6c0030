// A workbook's package read into the model.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "excel/xlsx/package.h"
#include "excel/xlsx/shared_strings.h"
#include "excel/xlsx/sheet_reader.h"
#include "excel/xlsx/styles_impl.h"
#include "excel/xlsx/workbook_io.h"

namespace xlsx {

std::unique_ptr<Workbook> WorkbookReader::Read(std::string_view bytes, const std::string& name,
                                                const Limits& limits) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
    throw Error(ErrorKind::Legacy, "'" + name + "' is an Excel 97-2003 workbook (.xls) or an encrypted one, which "
                                   "cannot be read here. Open it in a spreadsheet program and save it as an "
                                   "Excel workbook (.xlsx) first.");
  if (bytes.size() > limits.max_file_size)
    throw Error(ErrorKind::TooLarge, "'" + name + "' is too large to be a workbook.");
  if (bytes.size() < 4 || (std::memcmp(bytes.data(), "PK\x03\x04", 4) != 0 && std::memcmp(bytes.data(), "PK\x05\x06", 4) != 0))
    throw Error(ErrorKind::NotPackage, "'" + name + "' is not an Excel workbook (.xlsx): it is no zip package.");
  std::unique_ptr<Workbook> book(new Workbook());
  Workbook::Impl& impl = *book->impl_;
  impl.name = name;
  impl.parts = Unzip(bytes, name, limits);
  auto malformed = [&](const std::string& what) {
    return Error(ErrorKind::Malformed, "'" + name + "' is not a valid workbook: " + what);
  };

  const std::string* ct = FindPart(impl.parts, "[Content_Types].xml");
  if (!ct) throw malformed("it has no [Content_Types].xml part.");
  impl.content_types = ParseXml(*ct, "[Content_Types].xml");

  // The main part, from the package relationships.
  impl.workbook_part.clear();
  if (const std::string* root_rels = FindPart(impl.parts, "_rels/.rels")) {
    std::unique_ptr<xmlDoc, DocDeleter> doc(ParseXml(*root_rels, "_rels/.rels"));
    for (xmlNode* r = xmlDocGetRootElement(doc.get())->children; r; r = r->next)
      if (Is(r, "Relationship") && EndsWith(Attr(r, "Type"), "/officeDocument"))
        impl.workbook_part = Resolve("", Attr(r, "Target"));
  }
  if (impl.workbook_part.empty() || !FindPart(impl.parts, impl.workbook_part)) impl.workbook_part = "xl/workbook.xml";
  const std::string* wb = FindPart(impl.parts, impl.workbook_part);
  if (!wb) throw malformed("it holds no workbook part.");
  impl.workbook_doc = ParseXml(*wb, impl.workbook_part);
  xmlNode* wb_root = xmlDocGetRootElement(impl.workbook_doc);
  if (!Is(wb_root, "workbook")) throw malformed("its main part is not a workbook.");

  // Its relationships.
  std::string dir = DirOf(impl.workbook_part);
  std::map<std::string, std::pair<std::string, std::string>> rels;  // id -> (type, part)
  std::string rels_part = RelsPartOf(impl.workbook_part);
  if (const std::string* r = FindPart(impl.parts, rels_part)) {
    impl.workbook_rels = ParseXml(*r, rels_part);
  } else {
    impl.workbook_rels = ParseXml(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>", rels_part);
    impl.rels_changed = true;
  }
  for (xmlNode* r = xmlDocGetRootElement(impl.workbook_rels)->children; r; r = r->next) {
    if (!Is(r, "Relationship") || Attr(r, "TargetMode") == "External") continue;
    std::string type = Attr(r, "Type");
    std::string part = Resolve(dir, Attr(r, "Target"));
    rels[Attr(r, "Id")] = {type, part};
    if (EndsWith(type, "/styles")) impl.styles_part = part;
    if (EndsWith(type, "/sharedStrings")) impl.shared_strings_part = part;
  }

  // Styles.
  book->styles_.impl = std::make_unique<Styles::Impl>();
  if (const std::string* st = FindPart(impl.parts, impl.styles_part)) {
    book->styles_.impl->Load(*st);
  } else {
    book->styles_.impl = NewDefaultStyles();
    impl.styles_part = dir + "styles.xml";
  }

  // Shared strings.
  if (!impl.shared_strings_part.empty())
    if (const std::string* s = FindPart(impl.parts, impl.shared_strings_part))
      ReadSharedStrings(*s, impl.shared_strings_part, impl.texts.shared);

  // Sheets.
  xmlNode* sheets = FirstChild(wb_root, "sheets");
  std::set<std::string> sheet_parts;
  for (xmlNode* s = sheets ? sheets->children : nullptr; s; s = s->next) {
    if (!Is(s, "sheet")) continue;
    std::unique_ptr<Worksheet> sheet(new Worksheet(book.get()));
    sheet->name_ = Attr(s, "name");
    std::string state = Attr(s, "state");
    sheet->visibility_ = state == "hidden" ? Visibility::Hidden : state == "veryHidden" ? Visibility::VeryHidden
                                                                                       : Visibility::Visible;
    sheet->impl_->sheet_id = Attr(s, "sheetId");
    sheet->impl_->rel_id = Attr(s, "id");
    sheet->impl_->dirty = false;
    if (sheet->impl_->rel_id.empty()) {
      // Named without a part (an old macro module or dialog): kept in the
      // workbook as it is, with nothing to read or write.
      sheet->opaque_ = true;
      book->sheets_.push_back(std::move(sheet));
      continue;
    }
    auto rel = rels.find(sheet->impl_->rel_id);
    if (rel == rels.end()) throw malformed("the sheet '" + sheet->name_ + "' has no part.");
    sheet->impl_->part = rel->second.second;
    // Two sheets over one part would each keep their own copy, and a save
    // would write only one of them: a value typed into the other is lost.
    if (!sheet_parts.insert(sheet->impl_->part).second)
      throw malformed("the sheet '" + sheet->name_ + "' shares the part " + sheet->impl_->part +
                      " with another sheet.");
    const std::string* data = FindPart(impl.parts, sheet->impl_->part);
    if (!data) throw malformed("the part " + sheet->impl_->part + " of the sheet '" + sheet->name_ + "' is missing.");
    if (EndsWith(rel->second.first, "/worksheet"))
      SheetReader::Read(*sheet, *data);
    else sheet->opaque_ = true;  // a chart, dialog or macro sheet: its part is kept as read
    book->sheets_.push_back(std::move(sheet));
  }
  if (book->sheets_.empty()) throw malformed("it has no sheet.");
  int active = 0;
  if (xmlNode* views = FirstChild(wb_root, "bookViews"))
    if (xmlNode* view = FirstChild(views, "workbookView")) active = ParseInt(Attr(view, "activeTab"), 0);
  book->active_sheet_ = std::clamp(active + 1, 1, book->SheetCount());
  book->Sheet(book->active_sheet_).impl_->read_active = true;
  impl.read_active_sheet = book->active_sheet_;
  return book;
}

}  // namespace xlsx
