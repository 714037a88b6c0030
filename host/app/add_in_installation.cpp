#include "add_in_installation.h"

#include <cstdlib>
#include <memory>

#include "addin/text/module_directory.h"
#include "com/hresult.h"
#include "com/registry.h"
#include "com/server.h"
#include "excel_host.h"
#include "platform/win/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace velmora::host {
namespace {

using com::registry::Root;
using com::registry::Value;

// An address inside whichever module this file is linked into.
const char kAnchor = 0;

std::u16string AddInKey() { return std::u16string(kAddInsKey) + u"\\" + kAddInProgId; }

bool ListAddIn(bool unlist, std::ostream& out, std::ostream& err, const std::string& who) {
  const std::string progid = win::WideToUtf8(kAddInProgId);
  com::HRESULT hr = unlist ? com::registry::DeleteTree(Root::CurrentUser, AddInKey())
                           : com::registry::Modify([](com::registry::Tree& tree) {
                               auto& key = tree.current_user.Create(AddInKey());
                               key.values[u"FriendlyName"] = {Value::Type::String, u"Velmora", 0};
                               key.values[u"Description"] = {Value::Type::String, u"MyOutLookAddIn", 0};
                               key.values[u"LoadBehavior"] = {Value::Type::Dword, u"", kLoadAtStartup};
                               return com::S_OK;
                             });
  if (com::FAILED(hr)) {
    err << who << ": the add-in " << progid << " cannot be " << (unlist ? "unlisted" : "listed")
        << ": " << com::HResultHex(hr) << " " << com::HResultMessage(hr) << "\n";
    return false;
  }
  out << (unlist ? "Unlisted" : "Listed") << " the spreadsheet add-in " << progid
      << (unlist ? "\n" : " (loads at start-up)\n");
  return true;
}

// Calls DllRegisterServer or DllUnregisterServer of the library; true on success.
bool CallServer(const std::string& ansi_path, bool unregister, std::ostream& out, std::ostream& err,
                const std::string& who) {
  const char* export_name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const std::string shown = win::AnsiToUtf8(ansi_path);
  win::HMODULE module = win::LoadLibrary(ansi_path);
  if (!module) {
    err << who << ": " << shown << " cannot be loaded: " << win::GetLastErrorText() << "\n";
    return false;
  }
  auto entry = reinterpret_cast<com::DllRegisterServerProc>(win::GetProcAddress(module, export_name));
  com::HRESULT hr = entry ? entry() : com::E_NOTIMPL;
  win::FreeLibrary(module);
  if (com::FAILED(hr)) {
    err << who << ": " << export_name << " of " << shown << " failed: " << com::HResultHex(hr) << " "
        << com::HResultMessage(hr) << "\n";
    return false;
  }
  out << (unregister ? "Unregistered " : "Registered ") << shown << "\n";
  return true;
}

}  // namespace

bool Install(const std::string& folder, bool uninstall, std::ostream& out, std::ostream& err,
             const std::string& who) {
  bool ok = true;
  if (uninstall) ok = ListAddIn(true, out, err, who) && ok;
  const std::size_t n = std::size(kServers);
  for (std::size_t i = 0; i < n; ++i) {
    const char* name = kServers[uninstall ? n - 1 - i : i];
    ok = CallServer(win::PathJoin(folder, name), uninstall, out, err, who) && ok;
  }
  if (!uninstall) ok = ListAddIn(false, out, err, who) && ok;
  return ok;
}

std::string HostFolder() {
  const std::string module = win::ToSystemPath(win::GetModuleFileName(static_cast<const void*>(&kAnchor)));
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(module.c_str(), nullptr), &std::free);
  return win::ExtractFilePath(win::FromSystemPath(resolved ? resolved.get() : module));
}

bool RegisteredFrom(const std::string& folder) {
  const std::u16string server = win::AnsiToWide(win::PathJoin(folder, "velmora.dll"));
  return com::SUCCEEDED(com::registry::View([&](const com::registry::Tree& tree) {
    const com::registry::Key* listed = tree.current_user.Find(AddInKey());
    const com::registry::Key* clsid = tree.classes_root.Find(std::u16string(kAddInProgId) + u"\\Clsid");
    if (!listed || !clsid) return com::E_FAIL;
    auto behavior = listed->values.find(u"LoadBehavior");
    auto id = clsid->values.find(u"");
    if (behavior == listed->values.end() || behavior->second.type != Value::Type::Dword ||
        (behavior->second.dword & kLoadAtStartup) != kLoadAtStartup || id == clsid->values.end())
      return com::E_FAIL;
    const com::registry::Key* inproc = tree.classes_root.Find(u"CLSID\\" + id->second.text + u"\\InprocServer32");
    if (!inproc) return com::E_FAIL;
    auto path = inproc->values.find(u"");
    return path != inproc->values.end() && path->second.text == server ? com::S_OK : com::E_FAIL;
  }));
}

void RegisterOnFirstStart(const std::string& folder, std::ostream& err) {
  if (!win::FileExists(win::PathJoin(folder, "velmora.dll")) || !IsInstalledCopy(folder) ||
      RegisteredFrom(folder))
    return;
  std::ostream quiet(nullptr);
  Install(folder, false, quiet, err, "velmora: registering the add-in for this user");
}

}  // namespace velmora::host
