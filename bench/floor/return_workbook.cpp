/*
 * Reads a workbook package with libzip and libxml2 into per-sheet maps from cell position to cell
 * text, resolving shared and inline strings. The constructor reads, in order, the shared strings,
 * the workbook relationships, the sheet list in workbook order and then each sheet part. It keeps
 * only the first sheet's parsed tree, which SaveWithFlag edits at B40 and writes back into the
 * package. The archive stays open from construction until SaveWithFlag closes it; otherwise the
 * destructor discards it unwritten.
 */
#include "return_workbook.h"

#include <libxml/parser.h>

#include <cstring>
#include <stdexcept>

namespace floor_bench {

namespace {

// Packs row and column into one key, which stays unique while column is below 16384. For example,
// row 12, column 3 gives 12 * 16384 + 3 = 196611.
long Key(int row, int column) { return static_cast<long>(row) * 16384 + column; }

// Compares the local name only; the element's namespace is not checked.
bool Named(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Returns the empty text when the attribute is absent.
std::string Attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The text of the node and all its descendants joined together, so an si element split into
// several runs yields one string.
std::string Content(xmlNodePtr node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// A null node yields null, which lets calls nest, as in Child(Child(root, "sheets"), "sheet"),
// with no check in between.
xmlNodePtr Child(xmlNodePtr node, const char* name) {
  for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
    if (Named(child, name)) return child;
  return nullptr;
}

// "C12" as row 12, column 3.
void ParseReference(const std::string& reference, int& row, int& column) {
  // Uppercase letters are read in base 26 with A as 1, and the rest is read as the row. For
  // example, "AB7" gives column 1 * 26 + 2 = 28 and row 7. A reference without letters gives
  // column 0.
  column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  row = std::atoi(reference.c_str() + i);
}

// Network access is disabled, and XML_PARSE_HUGE lifts libxml2's size limits so large sheets
// parse.
xmlDocPtr Parse(const std::string& bytes) {
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) throw std::runtime_error("a part of the package is no XML");
  return doc;
}

}  // namespace

ReturnWorkbook::ReturnWorkbook(const std::string& path) {
  int error = 0;
  archive_ = zip_open(path.c_str(), 0, &error);
  if (!archive_) throw std::runtime_error("not a workbook: " + path);

  std::vector<std::string> shared;
  // The shared strings part is optional. Each si's text is appended in document order, so a cell
  // of type s indexes the vector directly.
  if (zip_name_locate(archive_, "xl/sharedStrings.xml", 0) >= 0) {
    xmlDocPtr doc = Parse(ReadPart("xl/sharedStrings.xml"));
    for (xmlNodePtr si = xmlDocGetRootElement(doc)->children; si; si = si->next)
      if (Named(si, "si")) shared.push_back(Content(si));
    xmlFreeDoc(doc);
  }

  std::unordered_map<std::string, std::string> targets;  // relationship id -> part
  // Each relationship id maps to its target with "xl/" in front, so "worksheets/sheet1.xml"
  // becomes "xl/worksheets/sheet1.xml".
  xmlDocPtr rels = Parse(ReadPart("xl/_rels/workbook.xml.rels"));
  for (xmlNodePtr rel = xmlDocGetRootElement(rels)->children; rel; rel = rel->next)
    if (Named(rel, "Relationship"))
      targets[Attribute(rel, "Id")] = "xl/" + Attribute(rel, "Target");
  xmlFreeDoc(rels);
  xmlDocPtr book = Parse(ReadPart("xl/workbook.xml"));
  for (xmlNodePtr sheet = Child(Child(xmlDocGetRootElement(book), "sheets"), "sheet"); sheet;
       sheet = sheet->next)
    if (Named(sheet, "sheet")) {
      // The sheet's id in the relationships namespace selects its part. An unknown id maps to the
      // empty part name, which ReadPart then rejects.
      xmlChar* id =
          xmlGetNsProp(sheet, reinterpret_cast<const xmlChar*>("id"),
                       reinterpret_cast<const xmlChar*>(
                           "http://schemas.openxmlformats.org/officeDocument/2006/relationships"));
      sheets_.push_back({targets[id ? reinterpret_cast<const char*>(id) : ""], {}});
      xmlFree(id);
    }
  xmlFreeDoc(book);

  for (Sheet& sheet : sheets_) {
    xmlDocPtr doc = Parse(ReadPart(sheet.part));
    for (xmlNodePtr row = Child(Child(xmlDocGetRootElement(doc), "sheetData"), "row"); row;
         row = row->next)
      for (xmlNodePtr cell = Named(row, "row") ? row->children : nullptr; cell; cell = cell->next) {
        if (!Named(cell, "c")) continue;
        int r = 0, c = 0;
        ParseReference(Attribute(cell, "r"), r, c);
        const std::string type = Attribute(cell, "t");
        // An inlineStr cell takes the text of its is child. Any other cell takes its v, which for
        // type s is an index into the shared strings (at throws if it is out of range). Cells
        // without a value are not stored, so Text returns empty for them.
        if (type == "inlineStr") {
          sheet.cells[Key(r, c)] = Content(Child(cell, "is"));
        } else if (xmlNodePtr value = Child(cell, "v")) {
          std::string text = Content(value);
          if (type == "s") text = shared.at(std::stoul(text));
          sheet.cells[Key(r, c)] = std::move(text);
        }
      }
    // Only the first sheet's tree survives, for SaveWithFlag; every other tree is freed once its
    // cells are read.
    if (&sheet == &sheets_.front())
      first_sheet_ = doc;
    else
      xmlFreeDoc(doc);
  }
  if (!first_sheet_) throw std::runtime_error("a workbook without sheets: " + path);
}

ReturnWorkbook::~ReturnWorkbook() {
  if (first_sheet_) xmlFreeDoc(first_sheet_);
  if (archive_) zip_discard(archive_);
}

std::string ReturnWorkbook::ReadPart(const std::string& name) const {
  zip_stat_t stat;
  zip_file_t* file = zip_stat(archive_, name.c_str(), 0, &stat) == 0
                         ? zip_fopen(archive_, name.c_str(), 0)
                         : nullptr;
  if (!file) throw std::runtime_error("the package has no part " + name);
  std::string bytes(stat.size, '\0');
  const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  if (read != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("cannot read " + name);
  return bytes;
}

const std::string& ReturnWorkbook::Text(int sheet, int row, int column) const {
  static const std::string none;
  // A missing cell yields a reference to one static empty string, so the returned reference is
  // always valid.
  if (sheet < 1 || sheet > SheetCount())
    throw std::out_of_range("no sheet " + std::to_string(sheet));
  const auto& cells = sheets_[sheet - 1].cells;
  const auto found = cells.find(Key(row, column));
  return found == cells.end() ? none : found->second;
}

void ReturnWorkbook::SaveWithFlag(const std::string& flag) {
  // Looks for the row whose r attribute is exactly "40". Within it, it looks for the cell in
  // column 2 (B), or else the first cell past column 2, before which a new one would go.
  xmlNodePtr data = Child(xmlDocGetRootElement(first_sheet_), "sheetData");
  xmlNodePtr row = Child(data, "row");
  while (row && !(Named(row, "row") && Attribute(row, "r") == "40")) row = row->next;
  if (!row) throw std::runtime_error("the first sheet has no row 40");
  xmlNodePtr cell = row->children, before = nullptr;
  for (; cell; cell = cell->next) {
    if (!Named(cell, "c")) continue;
    int r = 0, c = 0;
    ParseReference(Attribute(cell, "r"), r, c);
    if (c == 2) break;
    if (c > 2) {
      before = cell;
      cell = nullptr;
      break;
    }
  }
  // When B40 is absent, a new c element in the root's namespace is inserted before the first later
  // cell, or appended to the row, which keeps the cells in column order.
  if (!cell) {
    cell =
        xmlNewNode(xmlDocGetRootElement(first_sheet_)->ns, reinterpret_cast<const xmlChar*>("c"));
    xmlSetProp(cell, reinterpret_cast<const xmlChar*>("r"),
               reinterpret_cast<const xmlChar*>("B40"));
    before ? xmlAddPrevSibling(before, cell) : xmlAddChild(row, cell);
  }
  // The old value or inline string and the t attribute are removed, so an empty flag leaves B40
  // blank. Any other flag is written as an inline string.
  while (cell->children) {
    xmlNodePtr child = cell->children;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
  }
  xmlUnsetProp(cell, reinterpret_cast<const xmlChar*>("t"));
  if (!flag.empty()) {
    xmlSetProp(cell, reinterpret_cast<const xmlChar*>("t"),
               reinterpret_cast<const xmlChar*>("inlineStr"));
    xmlNodePtr is = xmlNewChild(cell, cell->ns, reinterpret_cast<const xmlChar*>("is"), nullptr);
    xmlNewTextChild(is, cell->ns, reinterpret_cast<const xmlChar*>("t"),
                    reinterpret_cast<const xmlChar*>(flag.c_str()));
  }

  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(first_sheet_, &bytes, &size, "UTF-8");
  // The last argument hands the dumped buffer to libzip, which frees it together with the source.
  zip_source_t* source = zip_source_buffer(archive_, bytes, static_cast<zip_uint64_t>(size), 1);
  const zip_int64_t index = zip_name_locate(archive_, sheets_.front().part.c_str(), 0);
  if (!source || zip_file_replace(archive_, static_cast<zip_uint64_t>(index), source, 0) != 0) {
    zip_source_free(source);
    throw std::runtime_error("cannot replace the first sheet");
  }
  // zip_close writes the package. archive_ is cleared only on success, so on failure the
  // destructor still discards the archive.
  if (zip_close(archive_) != 0)
    throw std::runtime_error(std::string("cannot write: ") + zip_strerror(archive_));
  archive_ = nullptr;
}

}  // namespace floor_bench
