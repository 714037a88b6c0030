// Excel's rules on a protected sheet, as a table; typed texts and "@" cells.
#include <gtest/gtest.h>

#include <functional>

#include "excel/workbook_rules.h"

using namespace excel;
using xlsx::Value;
using xlsx::ValueType;

namespace {

// A fresh workbook for each case, so no case sees what an earlier one did. Its one sheet "S" has
// B2 made unlocked while A1 keeps the default locking the cases treat as locked, and A1 already
// holds 1, so the refused writes have a value to leave alone.
struct Book {
  std::unique_ptr<xlsx::Workbook> book = xlsx::Workbook::Create();
  xlsx::Worksheet& sheet = book->AddSheet("S");
  SheetSession session;
  Book() {
    sheet.SetLocked(2, 2, false);  // B2 is an input cell
    sheet.SetValue(1, 1, Value::Number(1));
  }
};

// One row of the table: whether the sheet is protected first and with UserInterfaceOnly, the
// action to run, and the exact message the action must throw.
struct Case {
  const char* what;
  bool protect;
  bool user_interface_only;
  std::function<void(Book&)> act;
  const char* refusal;  // null: accepted
};

}  // namespace

TEST(ProtectionRules, Table) {
  const std::string value_refused = UnableToSet("Value", "Range");
  const Case cases[] = {
      {"automation writes a locked cell of a protected sheet", true, false,
       [](Book& s) { WriteText(s.sheet, s.session, 1, 1, "5", Actor::Automation); },
       "Unable to set the Value property of the Range class"},
      {"the user types into a locked cell", true, false,
       [](Book& s) { WriteText(s.sheet, s.session, 1, 1, "5", Actor::User); }, kProtectedCellMessage},
      {"an unlocked cell accepts values", true, false,
       [](Book& s) { WriteText(s.sheet, s.session, 2, 2, "5", Actor::User); }, nullptr},
      {"an unprotected sheet accepts values", false, false,
       [](Book& s) { WriteText(s.sheet, s.session, 1, 1, "5", Actor::Automation); }, nullptr},
      {"Locked cannot change on a protected sheet, even of an unlocked cell", true, false,
       [](Book& s) { WriteLocked(s.sheet, s.session, 2, 2, true); },
       "Unable to set the Locked property of the Range class"},
      {"the fill cannot change on a protected sheet", true, false,
       [](Book& s) { WriteColorIndex(s.sheet, s.session, 2, 2, 38); },
       "Unable to set the ColorIndex property of the Interior class"},
      {"the number format cannot change on a protected sheet", true, false,
       [](Book& s) { WriteNumberFormat(s.sheet, s.session, 2, 2, "@"); },
       "Unable to set the NumberFormat property of the Range class"},
      {"UserInterfaceOnly lets automation write", true, true,
       [](Book& s) { WriteText(s.sheet, s.session, 1, 1, "5", Actor::Automation); }, nullptr},
      {"UserInterfaceOnly lets automation set Locked", true, true,
       [](Book& s) { WriteLocked(s.sheet, s.session, 1, 1, false); }, nullptr},
      {"UserInterfaceOnly still holds the user", true, true,
       [](Book& s) { WriteText(s.sheet, s.session, 1, 1, "5", Actor::User); }, kProtectedCellMessage},
      {"Unprotect with the wrong password", true, false,
       [](Book& s) { Unprotect(s.sheet, s.session, "kq7vxr42zpmlt"); }, kWrongPasswordMessage},
      {"Unprotect with the right password", true, false,
       [](Book& s) { Unprotect(s.sheet, s.session, "Kq7vXr42ZpmLt"); }, nullptr},
      {"Unprotect of an unprotected sheet takes any password", false, false,
       [](Book& s) { Unprotect(s.sheet, s.session, "whatever"); }, nullptr},
      {"Protect again under another password", true, false,
       [](Book& s) { Protect(s.sheet, s.session, "other", false, true, true, false); },
       "Protect method of Worksheet class failed"},
      {"Protect again under the same password", true, false,
       [](Book& s) { Protect(s.sheet, s.session, "Kq7vXr42ZpmLt", false, true, true, false); }, nullptr},
      {"row 0 is outside the sheet", false, false,
       [](Book& s) { WriteText(s.sheet, s.session, 0, 1, "5", Actor::Automation); }, kObjectDefinedMessage},
      {"column 16385 is outside the sheet", false, false,
       [](Book& s) { WriteLocked(s.sheet, s.session, 1, 16385, false); }, kObjectDefinedMessage},
      {"colour index 57 is not in the palette", false, false,
       [](Book& s) { WriteColorIndex(s.sheet, s.session, 1, 1, 57); },
       "Unable to set the ColorIndex property of the Interior class"},
      {"the user selects a locked cell when only unlocked ones may be", true, false,
       [](Book& s) { UserSelect(s.sheet, 1, 1, 1, 1); },
       kProtectedCellMessage},
      {"the user selects an unlocked cell", true, false,
       [](Book& s) { UserSelect(s.sheet, 2, 2, 2, 2); },
       nullptr},
      {"EnableSelection takes only 0, 1 and -4142", false, false, [](Book& s) { SetEnableSelection(s.sheet, 2); },
       "Unable to set the EnableSelection property of the Worksheet class"},
  };
  // Each case runs on its own Book. EnableSelection is set to 1 after protecting and before the
  // snapshot, so it is part of the baseline; the two UserSelect cases depend on it, with the
  // locked A1 refused and the unlocked B2 accepted. It is set on unprotected sheets too and must
  // not throw there.
  for (const auto& c : cases) {
    Book s;
    // This is the password the Unprotect and Protect-again cases compare against; the wrong one
    // differs from it only in letter case, so the comparison is case-sensitive.
    if (c.protect) Protect(s.sheet, s.session, "Kq7vXr42ZpmLt", false, true, true, c.user_interface_only);
    SetEnableSelection(s.sheet, 1);
    // The saved bytes are taken after all setup, so a refusal is held to leave the whole workbook
    // as it was, not just the target cell.
    auto before = s.book->SaveToMemory();
    try {
      c.act(s);
      // An action that returns counts as accepted; a case that expects a refusal fails here with
      // "accepted".
      EXPECT_EQ(c.refusal, nullptr) << c.what << ": accepted";
    } catch (const ExcelError& e) {
      // ASSERT stops the case on an unexpected refusal, before its text is compared with a null
      // refusal.
      ASSERT_NE(c.refusal, nullptr) << c.what << ": refused with " << e.what();
      EXPECT_STREQ(e.what(), c.refusal) << c.what;
      // Every refusal carries the same code, kExcelError, whatever its message.
      EXPECT_EQ(e.hr(), kExcelError);
      EXPECT_TRUE(s.book->SaveToMemory() == before) << c.what << ": a refusal changed the workbook";
    }
  }
}

// Unprotect followed by Protect leaves EnableSelection at 1 each time, and the sheet protected
// again under the same password still verifies against it.
TEST(ProtectionRules, UnprotectAndProtectKeepEnableSelection) {
  Book s;
  Protect(s.sheet, s.session, "Kq7vXr42ZpmLt", false, true, true, false);
  SetEnableSelection(s.sheet, 1);
  Unprotect(s.sheet, s.session, "Kq7vXr42ZpmLt");
  EXPECT_EQ(EnableSelection(s.sheet), 1);
  Protect(s.sheet, s.session, "Kq7vXr42ZpmLt", false, true, true, false);
  EXPECT_EQ(EnableSelection(s.sheet), 1);
  EXPECT_TRUE(s.sheet.protection().Verify("Kq7vXr42ZpmLt"));
}

TEST(TypedValues, NumericTextsBecomeNumbersExceptInTextCells) {
  Book s;
  // In a General cell a numeric text becomes a number, so "0050" is stored as 50.
  WriteText(s.sheet, s.session, 3, 1, "0050", Actor::Automation);
  EXPECT_EQ(s.sheet.GetValue(3, 1).type, ValueType::Number);
  EXPECT_EQ(s.sheet.GetValue(3, 1).number, 50);
  // Under the "@" format the same text is kept as typed, leading zeros and all.
  s.sheet.SetNumberFormat(3, 2, "@");
  WriteText(s.sheet, s.session, 3, 2, "0050", Actor::Automation);
  EXPECT_EQ(s.sheet.GetValue(3, 2).type, ValueType::Text);
  EXPECT_EQ(s.sheet.GetValue(3, 2).text, "0050");
  // A text that does not parse as a number stays text.
  WriteText(s.sheet, s.session, 3, 3, "2010|12345678|1", Actor::Automation);
  EXPECT_EQ(s.sheet.GetValue(3, 3).text, "2010|12345678|1");
  // A percent text is stored divided by 100, "12%" as 0.12, and gives the cell the format "0%".
  WriteText(s.sheet, s.session, 3, 4, "12%", Actor::Automation);
  EXPECT_DOUBLE_EQ(s.sheet.GetValue(3, 4).number, 0.12);
  EXPECT_EQ(s.sheet.NumberFormat(3, 4), "0%");
  // An empty text clears the cell rather than storing an empty string.
  WriteText(s.sheet, s.session, 3, 4, "", Actor::Automation);
  EXPECT_TRUE(s.sheet.GetValue(3, 4).empty());
  // A user's leading apostrophe forces text and is not kept in the value.
  WriteText(s.sheet, s.session, 3, 5, "'0050", Actor::User);
  EXPECT_EQ(s.sheet.GetValue(3, 5).text, "0050");
  // A leading "=" makes a formula, stored without the "=".
  WriteText(s.sheet, s.session, 3, 6, "=A1*2", Actor::Automation);
  EXPECT_EQ(s.sheet.Find(3, 6)->formula, "A1*2");
}

// ErrorCode and ErrorText map error texts and codes both ways; a text that is not a known error
// gives 0.
TEST(ErrorValues, Codes) {
  EXPECT_EQ(ErrorCode("#DIV/0!"), 2007);
  EXPECT_EQ(ErrorText(2042), "#N/A");
  EXPECT_EQ(ErrorCode("#BOGUS"), 0);
}
