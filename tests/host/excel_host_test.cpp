// The spreadsheet host loading the real add-in library by its ProgID from
// the registry, connecting it, and letting it go at close.
#include <gtest/gtest.h>

#include <cstdlib>

#include "com/activation.h"
#include "excel/com/application.h"
#include "com/registry.h"
#include "com/server.h"
#include "host/app/button_handlers.h"
#include "host/app/excel_host.h"
#include "platform/forms/scripted_driver.h"
#include "platform/win/library_loader.h"

namespace {

// Builds the path of a built binary from VELMORA_BIN_DIR, or from the current directory when that
// variable is unset, so "velmora.dll" becomes "./velmora.dll".
std::string BinPath(const std::string& name) {
  const char* bin = std::getenv("VELMORA_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

// Loads the library, looks up the named export as a function with no arguments that returns an
// HRESULT, and calls it. A library that will not load, or lacks the export, gives E_FAIL. The
// library is freed before returning, so this helper keeps no module loaded of its own.
com::HRESULT CallServer(const std::string& path, const char* name) {
  win::HMODULE library = win::LoadLibrary(path);
  if (!library) return com::E_FAIL;
  auto proc = reinterpret_cast<com::HRESULT (*)()>(win::GetProcAddress(library, name));
  com::HRESULT hr = proc ? proc() : com::E_FAIL;
  win::FreeLibrary(library);
  return hr;
}

// Writes the LoadBehavior DWORD in the current-user hive, under the host's add-ins key joined to
// the ProgID by a backslash. Being an ASSERT in a void helper, a failed write ends only this
// helper, not the calling test.
void List(const std::u16string& progid, std::uint32_t behavior) {
  ASSERT_EQ(com::registry::SetDword(com::registry::Root::CurrentUser,
                                    std::u16string(velmora::host::kAddInsKey) + u"\\" + progid, u"LoadBehavior",
                                    behavior),
            com::S_OK);
}

class ExcelHostTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place. Each test therefore gets a registry.xml of its own in a
  // fresh directory, and both servers are registered into it before the test body runs.
  void SetUp() override {
    char pattern[] = "/tmp/velmora-host-test-XXXXXX";
    setenv("VELMORA_REGISTRY", (std::string(mkdtemp(pattern)) + "/registry.xml").c_str(), 1);
    ASSERT_EQ(CallServer(BinPath("MSADDNDR.DLL"), "DllRegisterServer"), com::S_OK);
    ASSERT_EQ(CallServer(BinPath("velmora.dll"), "DllRegisterServer"), com::S_OK);
  }
  // The driver is declared before the Install member that takes it, so it exists when Install is
  // constructed and outlives it at destruction.
  std::shared_ptr<forms::ScriptedDriver> driver = std::make_shared<forms::ScriptedDriver>();
  forms::ScriptedDriver::Install installed{driver};
};

TEST_F(ExcelHostTest, TheListedAddInIsLoadedConnectedAndLetGoAtClose) {
  List(u"Velmora.MyOutLookAddIn", velmora::host::kLoadAtStartup);
  {
    // The host lives in this block so that its destructor has run before the checks below, which
    // expect the library to be unloaded.
    velmora::host::ExcelHost excel(excel::CreateApplication);
    ASSERT_EQ(excel.AddIns().size(), 1u);
    EXPECT_EQ(excel.AddIns()[0].progid, "Velmora.MyOutLookAddIn");
    EXPECT_TRUE(excel.AddIns()[0].object) << excel.AddIns()[0].error;
    EXPECT_NE(win::GetModuleHandle("velmora.dll"), nullptr);

    // This view is taken before Close and is not changed by it; the size comparison after Close
    // relies on that.
    auto bars = excel.CommandBars().View();
    EXPECT_EQ(bars.back().name, "Kelvara");
    EXPECT_EQ(bars[0].controls.back().caption, "Vostrel软件");
    // Every one of the eleven buttons has its sink and handler.
    auto handlers = velmora::host::ButtonHandlers();
    EXPECT_EQ(handlers.size(), 11u);
    EXPECT_EQ(handlers[bars.back().controls[0].identity.Get()], "ValidateClick");

    // Clicking the caption reaches the add-in's one sink, whose handler shows a single form with
    // that caption and no message box.
    auto click = excel.CommandBars().Click("关于");
    EXPECT_EQ(click.sinks_called, 1u);
    ASSERT_EQ(driver->Forms().size(), 1u);
    EXPECT_EQ(driver->Forms()[0].shown.caption, "关于");
    EXPECT_TRUE(driver->MessageBoxes().empty());

    excel.Close();
    for (const auto& bar : excel.CommandBars().View()) EXPECT_NE(bar.name, "Kelvara");
    // Close removes exactly one bar, the add-in's own.
    EXPECT_EQ(bars.size(), excel.CommandBars().View().size() + 1);
  }
  // The sinks are gone, so the library could be freed.
  EXPECT_EQ(win::GetModuleHandle("velmora.dll"), nullptr);
  EXPECT_EQ(com::LoadedServerCount(), 0u);
}

TEST_F(ExcelHostTest, OnlyAddInsThatLoadAtStartUpAreLoadedAndAFailingOneIsLeftOut) {
  // Load behavior 0 keeps the registered add-in unlisted, so its library is never loaded. The
  // ProgID that nobody registered is still tried and kept, with no object and a non-empty error.
  List(u"Velmora.MyOutLookAddIn", 0);            // listed, switched off
  List(u"Nobody.Registered", velmora::host::kLoadAtStartup);
  velmora::host::ExcelHost excel(excel::CreateApplication);
  ASSERT_EQ(excel.AddIns().size(), 1u);
  EXPECT_EQ(excel.AddIns()[0].progid, "Nobody.Registered");
  EXPECT_FALSE(excel.AddIns()[0].object);
  EXPECT_FALSE(excel.AddIns()[0].error.empty());
  EXPECT_EQ(win::GetModuleHandle("velmora.dll"), nullptr);
  for (const auto& bar : excel.CommandBars().View()) EXPECT_NE(bar.name, "Kelvara");
}

TEST_F(ExcelHostTest, AnAddInThatCannotInitialiseIsReported) {
  List(u"Velmora.MyOutLookAddIn", velmora::host::kLoadAtStartup);
  // With the MSADDNDR.DLL server unregistered, the add-in cannot be set up, and the error text
  // must carry the expected HRESULT as hex digits.
  ASSERT_EQ(CallServer(BinPath("MSADDNDR.DLL"), "DllUnregisterServer"), com::S_OK);
  velmora::host::ExcelHost excel(excel::CreateApplication);
  ASSERT_EQ(excel.AddIns().size(), 1u);
  EXPECT_FALSE(excel.AddIns()[0].object);
  EXPECT_NE(excel.AddIns()[0].error.find("0x8007045A"), std::string::npos) << excel.AddIns()[0].error;
}

}  // namespace
