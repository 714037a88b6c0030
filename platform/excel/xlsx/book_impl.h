#pragma once
// What a workbook keeps of its package besides the model.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "excel/xlsx/internal.h"

namespace xlsx {

// The shared-string table as read. Every item keeps its index on save, so
// that parts the model does not rewrite (sheets left untouched, macro
// sheets) still find their strings; new strings are appended. Markup (rich
// runs, an item's XML as read) is kept once however many items repeat it,
// and an item's XML only when a save would not write it so.
struct SharedStringTable {
  struct Item {
    std::string text;
    std::uint32_t rich = 0;  // the inner XML of a rich-text string (Markup), 0 for none
    std::uint32_t xml = 0;   // the <si> element as read (Markup), 0 when Write gives it
  };
  std::vector<Item> items;
  std::string prefix;      // "x:" when the file writes its elements so
  std::string root_attrs;  // the root's namespace declarations and other attributes

  const std::string& Markup(std::uint32_t id) const { return markup_[id]; }
  std::uint32_t AddMarkup(std::string_view xml) {
    if (xml.empty()) return 0;
    auto found = markup_index_.find(xml);
    if (found != markup_index_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(markup_.size());
    markup_.emplace_back(xml);
    markup_index_.emplace(markup_.back(), id);
    return id;
  }
  // The <si> element of a text and its rich runs as a save writes it.
  std::string Write(std::string_view text, std::string_view rich) const;

 private:
  std::deque<std::string> markup_{std::string()};  // a deque: the index's keys view its texts
  std::unordered_map<std::string_view, std::uint32_t> markup_index_;
};

// Every text of the workbook's cells (and error values), each cell holding
// the index of its entry: the shared strings as read first, at their own
// indices, then the texts read inline or set since, each kept once.
class TextPool {
 public:
  SharedStringTable shared;

  const std::string& Text(std::uint32_t entry) const {
    return entry < shared.items.size() ? shared.items[entry].text
                                       : added_[entry - shared.items.size()].text;
  }
  const std::string& Rich(std::uint32_t entry) const {
    return entry < shared.items.size() ? shared.Markup(shared.items[entry].rich)
                                       : added_[entry - shared.items.size()].rich;
  }
  // An entry of the shared strings as read (written back at its index).
  bool IsShared(std::uint32_t entry) const { return entry < shared.items.size(); }
  std::uint32_t Add(std::string_view text, std::string_view rich = {}) {
    auto found = index_.find(text);
    if (found != index_.end() && added_[found->second - shared.items.size()].rich == rich)
      return found->second;
    const auto entry = static_cast<std::uint32_t>(shared.items.size() + added_.size());
    added_.push_back({std::string(text), std::string(rich)});
    index_.try_emplace(added_.back().text, entry);
    return entry;
  }

 private:
  struct Entry {
    std::string text, rich;
  };
  std::deque<Entry> added_;  // a deque: the index's keys view its texts
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

struct Workbook::Impl {
  // Every part as read, in package order; written back unchanged unless the
  // model produces it.
  std::vector<std::pair<std::string, std::string>> parts;
  std::string workbook_part = "xl/workbook.xml";
  std::string styles_part = "xl/styles.xml";
  std::string shared_strings_part;  // empty when the package has none
  TextPool texts;
  xmlDoc* workbook_doc = nullptr;
  xmlDoc* workbook_rels = nullptr;
  xmlDoc* content_types = nullptr;
  int read_active_sheet = 0;      // as read: the views stay as they are while it is active
  bool formulas_changed = false;  // a formula removed: the calculation chain is dropped
  // Changed by a save since they were read: written from their documents
  // from then on (unchanged, the parts are written back as read).
  bool workbook_changed = false, rels_changed = false, types_changed = false;
  std::string name;               // the file name, for messages

  // A sheet's part the model writes from now on: its bytes as read are let
  // go (the part keeps its place in the package).
  void ReleasePart(const std::string& part) {
    for (auto& [name, bytes] : parts)
      if (name == part) std::string().swap(bytes);
  }

  ~Impl() {
    if (workbook_doc) xmlFreeDoc(workbook_doc);
    if (workbook_rels) xmlFreeDoc(workbook_rels);
    if (content_types) xmlFreeDoc(content_types);
  }
};

std::unique_ptr<Styles::Impl> NewDefaultStyles();

}  // namespace xlsx
