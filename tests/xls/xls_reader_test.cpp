// The .xls reader on returns LibreOffice saved as Excel 97-2003 workbooks
// (make_samples.py): every value of the data sheets as in the .xlsx it was
// saved from, the print sheet's formulas as LibreOffice last calculated
// them, the sheets' names and visibility; what a file is, from its
// structure; the stand-in's refusal to write one; damage refused.
#include <gtest/gtest.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "com/error_info.h"
#include "com/variant.h"
#include "excel/com/application.h"
#include "excel/xls/legacy_workbook.h"
#include "excel/xlsx/model.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamples = VELMORA_TEST_BIN_DIR "/samples/";
const std::string kXls = XLS_SAMPLES_DIR "/";

std::string TempDir() {
  char pattern[] = "/tmp/xls_reader.XXXXXX";
  return mkdtemp(pattern);
}

// A compound file holding one stream of that name, as libgsf writes it.
void CompoundFile(const std::string& path, const char* stream) {
  gsf_init();
  GsfOutput* output = gsf_output_stdio_new(path.c_str(), nullptr);
  ASSERT_NE(output, nullptr);
  GsfOutfile* file = gsf_outfile_msole_new(output);
  GsfOutput* child = gsf_outfile_new_child(file, stream, FALSE);
  const std::string bytes(5000, 'x');
  gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
  gsf_output_close(child);
  g_object_unref(child);
  gsf_output_close(GSF_OUTPUT(file));
  g_object_unref(file);
  g_object_unref(output);
}

class XlsSample : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsSample, ReadsWhatTheXlsxItWasSavedFromHolds) {
  const auto xlsx = xlsx::Workbook::Load(kSamples + GetParam() + ".xlsx");
  const auto xls = xls::Read(kXls + GetParam() + ".xls");
  ASSERT_EQ(xls->SheetCount(), xlsx->SheetCount());
  for (int s = 1; s <= xlsx->SheetCount(); ++s) {
    const xlsx::Worksheet& from = xlsx->Sheet(s);
    const xlsx::Worksheet& read = xls->Sheet(s);
    EXPECT_EQ(read.name(), from.name());
    EXPECT_EQ(read.visibility(), from.visibility()) << from.name();
    if (s == 5) continue;  // the print sheet: formulas, compared below
    int cells = 0;
    from.ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
      if (cell.value.empty()) return;
      ++cells;
      EXPECT_TRUE(read.GetValue(row, column) == cell.value)
          << from.name() << "!" << xlsx::CellName(row, column) << ": " << cell.value.text << cell.value.number;
    });
    int read_cells = 0;
    read.ForEachCell([&](int, int, const xlsx::Cell& cell) { read_cells += !cell.value.empty(); });
    EXPECT_EQ(read_cells, cells) << from.name();
  }
  // The print sheet's formulas came without results; LibreOffice calculated
  // them when it saved the .xls. Those that take a cell of a data sheet
  // ('基本情况'!G10) read as that cell.
  const std::regex reference("'([^']+)'!\\$?([A-Z]+)\\$?([0-9]+)");
  int references = 0;
  xlsx->Sheet(5).ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
    std::smatch taken;
    if (!cell.has_formula || !std::regex_match(cell.formula, taken, reference)) return;
    int from_row = 0, from_column = 0;
    ASSERT_TRUE(xlsx::ParseCellName(taken[2].str() + taken[3].str(), from_row, from_column));
    const xlsx::Value value = xlsx->FindSheet(taken[1].str())->GetValue(from_row, from_column);
    if (value.empty()) return;  // a formula gives 0 for an empty cell
    ++references;
    EXPECT_TRUE(xls->Sheet(5).GetValue(row, column) == value) << xlsx::CellName(row, column) << " =" << cell.formula;
  });
  EXPECT_GT(references, 3);
}

INSTANTIATE_TEST_SUITE_P(SixReturns, XlsSample,
                         ::testing::Values("jb1_clean", "jb1_mistakes", "jb2_clean", "jb2_mistakes", "jb3_clean",
                                           "jb3_mistakes"));

TEST(XlsFiles, AreToldApartByTheirStructureNotTheirName) {
  const std::string dir = TempDir();
  CompoundFile(dir + "/letter.xls", "WordDocument");
  CompoundFile(dir + "/locked.xlsx", "EncryptedPackage");
  fs::copy_file(kXls + "jb2_clean.xls", dir + "/return.dat");
  const std::vector<std::pair<std::string, xls::Content>> cases = {
      {dir + "/return.dat", xls::Content::Workbook},
      {kXls + "encrypted.xls", xls::Content::EncryptedWorkbook},
      {dir + "/locked.xlsx", xls::Content::EncryptedPackage},
      {dir + "/letter.xls", xls::Content::OtherCompoundFile},
      {kSamples + "jb1_clean.xlsx", xls::Content::NoCompoundFile},
      {kXls + "jb1_clean.ods", xls::Content::NoCompoundFile},
  };
  for (const auto& [path, content] : cases) EXPECT_EQ(xls::Identify(path), content) << path;
  fs::remove_all(dir);
}

TEST(XlsFiles, EncryptedAndDamagedOnesAreRefusedWithTheirReason) {
  const std::string dir = TempDir();
  const std::string whole = velmora::testing::FileBytes(kXls + "jb1_mistakes.xls");
  struct Case {
    std::string name, bytes;
    xlsx::ErrorKind kind;
    std::string says;
  };
  std::string scrambled = whole;
  for (std::size_t i = 2048; i < scrambled.size(); i += 7) scrambled[i] = '\xFF';
  const std::vector<Case> cases = {
      {"encrypted.xls", velmora::testing::FileBytes(kXls + "encrypted.xls"), xlsx::ErrorKind::Legacy, "encrypted"},
      {"cut.xls", whole.substr(0, whole.size() / 2), xlsx::ErrorKind::Malformed, "'cut.xls'"},
      {"scrambled.xls", scrambled, xlsx::ErrorKind::Malformed, "'scrambled.xls'"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir + "/" + c.name, std::ios::binary) << c.bytes;
    try {
      xls::Read(dir + "/" + c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const xlsx::Error& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  fs::remove_all(dir);
}

TEST(XlsFiles, TheStandInOpensThemReadOnly) {
  const std::string dir = TempDir();
  const std::string path = dir + "/11069.xls";
  fs::copy_file(kXls + "jb1_clean.xls", path);
  const std::string before = velmora::testing::FileBytes(path);
  auto app = excel::CreateApplication();
  com::ComPtr<excel::Workbooks> books;
  ASSERT_EQ(app->get_Workbooks(books.Put()), com::S_OK);
  const com::Variant missing = com::Variant::Missing();
  com::ComPtr<excel::_Workbook> book;
  ASSERT_EQ(books->Open(com::Bstr::FromUtf8(path).Get(), missing, missing, missing, missing, missing, missing, missing,
                        missing, missing, missing, missing, missing, book.Put()),
            com::S_OK);
  com::ComPtr<excel::Sheets> sheets;
  ASSERT_EQ(book->get_Worksheets(sheets.Put()), com::S_OK);
  com::ComPtr<excel::_Worksheet> first;
  ASSERT_EQ(sheets->get_Item(com::Variant(1), first.Put()), com::S_OK);
  com::ComPtr<excel::Range> e40;
  ASSERT_EQ(first->get_Range(com::Variant(u"E40"), missing, e40.Put()), com::S_OK);
  com::Variant kind;
  ASSERT_EQ(e40->get_Value(kind.Put()), com::S_OK);
  EXPECT_EQ(kind.ToUtf8(), "基表1.xls");
  ASSERT_EQ(e40->put_Value(com::Variant(u"x")), com::S_OK);
  const com::HRESULT saved = book->Save();
  ASSERT_TRUE(com::FAILED(saved));
  EXPECT_NE(com::Bstr(com::ComError::FromLastCall(saved).Description()).ToUtf8().find(
                "'11069.xls' is an Excel 97-2003 workbook (.xls), which is read here but not written"),
            std::string::npos);
  EXPECT_EQ(velmora::testing::FileBytes(path), before);
  book->Close(com::Variant(false), missing, missing);
  fs::remove_all(dir);
}

}  // namespace
