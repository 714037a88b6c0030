#pragma once
// The shared-string part: read into the workbook's table, and written again
// on a save with the strings added since. Used by one thread at a time, as the
// workbook it belongs to.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "excel/xlsx/book_impl.h"

namespace xlsx {

// Text of a CT_Rst (<si> or <is>): its t and r/t, not the phonetic runs;
// the rich runs as written when there are any (else rich is left empty).
void ReadRst(xmlNode* node, std::string& text, std::string& rich);

// The <si> items of a shared-string part into table, read as a stream: one
// item's tree at a time. Throws Error(Malformed).
void ReadSharedStrings(std::string_view bytes, const std::string& part, SharedStringTable& table);

// The shared-string table of a save: the table as read, in its order, and
// the strings added since. A cell holding a string as read keeps its index.
class SstBuilder {
 public:
  explicit SstBuilder(const TextPool& texts) : texts_(texts), table_(texts.shared) {}
  int Index(std::uint32_t entry) {
    ++count_;
    if (texts_.IsShared(entry)) return static_cast<int>(entry);
    if (index_.empty())
      for (std::size_t i = 0; i < table_.items.size(); ++i)
        index_.try_emplace(Key(table_.items[i].text, table_.Markup(table_.items[i].rich)), static_cast<int>(i));
    const std::string& text = texts_.Text(entry);
    const std::string& rich = texts_.Rich(entry);
    auto [it, inserted] =
        index_.try_emplace(Key(text, rich), static_cast<int>(table_.items.size() + added_.size()));
    if (inserted) added_.push_back({text, rich});
    return it->second;
  }
  // Strings were added: the table as read no longer serves.
  bool changed() const { return !added_.empty(); }
  std::string Xml() const;

 private:
  static std::string Key(const std::string& text, const std::string& rich);
  const TextPool& texts_;
  const SharedStringTable& table_;
  std::unordered_map<std::string, int> index_;  // built at the first string added
  struct Added {
    std::string text, rich;
  };
  std::vector<Added> added_;
  long count_ = 0;
};

}  // namespace xlsx
