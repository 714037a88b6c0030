// What regsvr32 leaves in the registry for velmadd.dll and velmora.dll, and
// what unregistering takes away. tests/windows/run installs both libraries
// into %VELMORA_WINDOWS_DIR% and registers them before this runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "automation_client.h"

namespace {

using wintest::ReadClassesRoot;

std::wstring InstallDir() {
  const wchar_t* dir = _wgetenv(L"VELMORA_WINDOWS_DIR");
  return dir ? dir : L"C:\\velmora";
}

std::wstring Value(const std::wstring& key, const std::wstring& name = L"") {
  std::wstring value;
  return ReadClassesRoot(key, name, &value) ? value : L"(missing)";
}

bool KeyExists(const std::wstring& key) {
  HKEY handle;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = towlower(c);
  return text;
}

// The registration of one in-process class, as its type library describes it.
struct Expected {
  const wchar_t* library;
  const wchar_t* clsid;
  const wchar_t* progid;
  const wchar_t* description;
  const wchar_t* libid;
};

const Expected kVelmadd = {L"velmadd.dll", L"{A92D017D-C840-41AC-8D97-853C8D9F1060}", L"Velmadd.Class1", L"Class1",
                           L"{FAC17CD2-E13B-45A5-BED1-DDF94793280E}"};
const Expected kVelmora = {L"velmora.dll", L"{1E5A62AC-F771-42D2-B3E4-4EFAD9F2F9B7}", L"Velmora.MyOutLookAddIn",
                           L"MyOutLookAddIn", L"{22D8288F-7CA4-48B2-A441-44ABD9F52BDA}"};

void ExpectRegistered(const Expected& e) {
  const std::wstring clsid_key = std::wstring(L"CLSID\\") + e.clsid;
  const std::wstring path = InstallDir() + L"\\" + e.library;
  EXPECT_EQ(Value(clsid_key), e.description);
  EXPECT_EQ(Lower(Value(clsid_key + L"\\InprocServer32")), Lower(path));
  EXPECT_EQ(Value(clsid_key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(Value(clsid_key + L"\\ProgID"), e.progid);
  EXPECT_EQ(Value(clsid_key + L"\\Version"), L"1.0");
  EXPECT_EQ(Value(clsid_key + L"\\TypeLib"), e.libid);
  EXPECT_EQ(Value(e.progid), e.description);
  EXPECT_EQ(Value(std::wstring(e.progid) + L"\\Clsid"), e.clsid);
  EXPECT_EQ(Lower(Value(std::wstring(L"TypeLib\\") + e.libid + L"\\1.0\\409\\win64")), Lower(path));
}

TEST(Registration, Velmadd) { ExpectRegistered(kVelmadd); }

TEST(Registration, VelmoraAddIn) {
  ExpectRegistered(kVelmora);
  EXPECT_EQ(Value(L"TypeLib\\{22D8288F-7CA4-48B2-A441-44ABD9F52BDA}\\1.0"), L"Velmora Library");
}

using ServerEntry = HRESULT(WINAPI*)();

TEST(Registration, UnregisteringTakesTheKeysAwayAndRegisteringPutsThemBack) {
  for (const Expected* e : {&kVelmadd, &kVelmora}) {
    HMODULE library = LoadLibraryW((InstallDir() + L"\\" + e->library).c_str());
    ASSERT_NE(library, nullptr) << wintest::Utf8(e->library);
    auto unregister_server = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(library, "DllUnregisterServer")));
    auto register_server = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
    ASSERT_TRUE(unregister_server && register_server);
    ASSERT_EQ(unregister_server(), S_OK);
    EXPECT_FALSE(KeyExists(std::wstring(L"CLSID\\") + e->clsid));
    EXPECT_FALSE(KeyExists(e->progid));
    EXPECT_FALSE(KeyExists(std::wstring(L"TypeLib\\") + e->libid));
    ASSERT_EQ(register_server(), S_OK);
    ExpectRegistered(*e);
    FreeLibrary(library);
  }
}

}  // namespace
