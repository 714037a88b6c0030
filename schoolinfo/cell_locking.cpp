#include "cell_locking.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "addin/text/conversions.h"
#include "addin/text/item_split.h"
#include "addin/text/string_ops.h"
#include "addin/text/text_file.h"
#include "addin/workbook/base_table.h"
#include "gbk.h"

namespace velmora {

namespace {

const std::string& Item(const std::vector<std::string>& items, std::size_t index) {
  if (index >= items.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return items[index];
}

std::string PrefixOrZero(std::string_view item, std::size_t longer_than, std::size_t count) {
  std::string trimmed(item.substr(std::min(item.find_first_not_of(' '), item.size())));
  return item.size() > longer_than ? trimmed.substr(0, count) : "0";
}

}  // namespace

LockKeys DeriveLockKeys(std::string_view info_string) {
  const std::vector<std::string> items = SplitItems(info_string, "|", " ");
  LockKeys keys;
  keys.lsgx_first = schoolinfo::FirstChar(Item(items, 2));
  keys.region_prefix = PrefixOrZero(Item(items, 1), 3, 4);
  keys.category = Item(items, 3);
  keys.category_first = schoolinfo::FirstChar(keys.category);
  keys.category_prefix = PrefixOrZero(keys.category, 2, 3);
  return keys;
}

namespace {

bool CategoryPrefixIs(const LockKeys& k, std::initializer_list<std::string_view> any) {
  return std::find(any.begin(), any.end(), k.category_prefix) != any.end();
}

// The decision table: per base table, each list with its mode and the
// condition on the school's codes that applies it, in the order of
// application.
struct LockRule {
  int table;
  const char* file;
  LockMode mode;
  bool (*applies)(const LockKeys&);
};

using enum LockMode;
const LockRule kLockRules[] = {
    {1, "lsgxJ1-1.txt", Lock, [](const LockKeys& k) { return k.lsgx_first == "1"; }},
    {1, "lsgxJ1-2.txt", Lock, [](const LockKeys& k) { return k.lsgx_first != "1"; }},
    {2, "lsgxJ2_2ywjyxzf_1.txt", Lock,
     [](const LockKeys& k) { return CategoryPrefixIs(k, {"413", "414"}) || k.category_first == "6"; }},
    {2, "lsgxJ2_2jyxzsydwbtb_2.txt", Lock,
     [](const LockKeys& k) { return k.category == "91" || k.category == "92"; }},
    {2, "lsgxJ2_2jnygzbczl_4.txt", Lock, [](const LockKeys& k) { return k.category == "91"; }},
    {2, "lsgxJ2_1wzbczl_3.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"412"}); }},
    {2, "lsgxJ2_1jnygzbczl_4.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"414"}); }},
    {2, "lsgxJ2_1snnygzbczl_5.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"415"}); }},
    {2, "lsgxJ2_1dxxzxybczl_6.txt", Unlock,
     [](const LockKeys& k) { return CategoryPrefixIs(k, {"931", "932", "933", "934"}); }},
    {3, "_1J3_2_btywjyxzf.txt", Lock,
     [](const LockKeys& k) {
       return k.region_prefix == "6553" && (k.category_first == "6" || CategoryPrefixIs(k, {"413", "414"}));
     }},
    {3, "_2J3_2_lszydbtdfjyfj.txt", Lock, [](const LockKeys& k) { return k.lsgx_first == "1"; }},
    {3, "_3J3_1_gdxxbczl.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"412"}); }},
    {3, "_4J3_1_wzbczl.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"414"}); }},
    {3, "_5J3_1_jnygzbczl.txt", Unlock, [](const LockKeys& k) { return CategoryPrefixIs(k, {"415"}); }},
    {3, "_6J3_1_snnygzbczl.txt", Unlock, [](const LockKeys& k) { return k.category_first == "1"; }},
};

std::vector<LockListStep> LockLists(int table, const LockKeys* keys) {
  std::vector<LockListStep> lists;
  for (const LockRule& rule : kLockRules)
    if (rule.table == table && (!keys || rule.applies(*keys)))
      lists.push_back({rule.file, rule.mode, table == 1});
  return lists;
}

}  // namespace

std::vector<LockListStep> LockListsFor(int table, const LockKeys& keys) { return LockLists(table, &keys); }

std::vector<LockListStep> EveryLockListOf(int table) { return LockLists(table, nullptr); }

base_table::CellPosition LockListCell(std::string_view line) {
  const std::vector<std::string> items = SplitItems(line, "|", " ");
  const int sheet_number = TextToInt(GetStrBybeginendIndex(Item(items, 0), 4, 1));
  const std::vector<std::string> cell = SplitItems(Item(items, 2), ",", " ");
  return {sheet_number, TextToInt(Item(cell, 0)), TextToInt(Item(cell, 1))};
}

void SetCellsLockBiaoByFileName(const workbook::Application& excel, const std::string& module_dir,
                                std::string_view file, LockMode mode, bool table1) {
  const std::vector<std::string> lines = LoadLines(module_dir + std::string(file));
  std::optional<workbook::Workbook> book = excel.ActiveWorkbook();
  if (!book) throw std::runtime_error("no workbook is open");
  for (const std::string& line : lines) {
    // Everything of the line is read before its sheet is unprotected.
    const auto [sheet_number, row, column] = LockListCell(line);
    workbook::Worksheet sheet = book->Sheet(sheet_number);

    base_table::UnprotectedSheet guard(sheet, base_table::AfterProtect::UnlockedCellsOnly);
    sheet.Select();
    workbook::Range target = sheet.Cell(row, column);
    target.Select();
    target.SetColorIndex(15);
    workbook::Range selection = excel.Selection().value_or(target);
    if (mode == LockMode::Unlock) {
      selection.SetLocked(false);
      target.SetColorIndex(0);
    } else {
      selection.SetLocked(true);
    }
    if (table1) {
      sheet.Select();
      workbook::Range d11 = sheet.Cell(11, 4);
      d11.Select();
      d11.SetColorIndex(0);
    }
    guard.Protect();
  }
  book->Sheet(base_table::kFirstSheet).Select();
}

void SetCellsLockBiao(const workbook::Application& excel, const std::string& module_dir,
                      int table) {
  std::optional<workbook::Workbook> book = excel.ActiveWorkbook();
  if (!book) return;
  const LockKeys keys = DeriveLockKeys(
      base_table::ReadCell(book->Sheet(base_table::kFirstSheet), base_table::kInfoStringCell));
  for (const LockListStep& step : LockListsFor(table, keys))
    SetCellsLockBiaoByFileName(excel, module_dir, step.file, step.mode, step.table1);
}

}  // namespace velmora
