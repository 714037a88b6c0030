// The print renderer (and cairo, pango and fontconfig with it) is not in a
// process that has not printed, and is loaded by the first print.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "excel/preview/pdf_renderer.h"

namespace velmora::testing {
namespace {

bool Loaded(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(library) != std::string::npos;
}

TEST(PrintRenderer, IsLoadedByTheFirstPrintOnly) {
  auto book = xlsx::Workbook::Create();
  xlsx::Worksheet& sheet = book->AddSheet("打印");
  sheet.SetValue(1, 1, xlsx::Value::Text("甲乙"));
  for (const char* library : {"libvelmora_print", "libcairo", "libpango", "libfontconfig"})
    EXPECT_FALSE(Loaded(library)) << library;

  const std::string pdf = std::filesystem::temp_directory_path() /
                          ("renderer_loading_" + std::to_string(::getpid()) + ".pdf");
  excel::preview::RenderPdf(sheet, pdf);
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::filesystem::remove(pdf);
  EXPECT_TRUE(Loaded("libvelmora_print"));
  EXPECT_TRUE(Loaded("libcairo"));

  // A file that cannot be written is the renderer's error, carried as an exception.
  EXPECT_THROW(excel::preview::RenderPdf(sheet, "/nonexistent-folder/sheet.pdf"),
               std::runtime_error);
}

}  // namespace
}  // namespace velmora::testing
