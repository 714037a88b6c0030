#pragma once
// What a workbook keeps of its package besides the model.
#include <string>
#include <utility>
#include <vector>

#include "excel/xlsx/internal.h"

namespace xlsx {

// The shared-string table as read. Every item keeps its index on save, so
// that parts the model does not rewrite (sheets left untouched, macro
// sheets) still find their strings; new strings are appended.
struct SharedStringTable {
  struct Item {
    std::string text;
    std::string rich;  // the inner XML of a rich-text string, else empty
    std::string xml;   // the <si> element as read
  };
  std::vector<Item> items;
  std::string prefix;      // "x:" when the file writes its elements so
  std::string root_attrs;  // the root's namespace declarations and other attributes
};

struct Workbook::Impl {
  // Every part as read, in package order; written back unchanged unless the
  // model produces it.
  std::vector<std::pair<std::string, std::string>> parts;
  std::string workbook_part = "xl/workbook.xml";
  std::string styles_part = "xl/styles.xml";
  std::string shared_strings_part;  // empty when the package has none
  SharedStringTable shared_strings;
  xmlDoc* workbook_doc = nullptr;
  xmlDoc* workbook_rels = nullptr;
  xmlDoc* content_types = nullptr;
  int read_active_sheet = 0;      // as read: the views stay as they are while it is active
  bool formulas_changed = false;  // a formula removed: the calculation chain is dropped
  // Changed by a save since they were read: written from their documents
  // from then on (unchanged, the parts are written back as read).
  bool workbook_changed = false, rels_changed = false, types_changed = false;
  std::string name;               // the file name, for messages

  ~Impl() {
    if (workbook_doc) xmlFreeDoc(workbook_doc);
    if (workbook_rels) xmlFreeDoc(workbook_rels);
    if (content_types) xmlFreeDoc(content_types);
  }
};

std::unique_ptr<Styles::Impl> NewDefaultStyles();

}  // namespace xlsx
