// The keys of a class in the platform's registry, under HKEY_CLASSES_ROOT.
#include <string>

#include "com/registration.h"
#include "platform/windows/windows_api.h"

namespace com {

namespace {

using windows::Wide;

// The path as InprocServer32 holds it: its short (8.3) form when it contains
// a blank and the volume has short names, the full path otherwise.
std::u16string ServerPath(std::u16string_view path) {
  const std::u16string full(path);
  if (full.find(u' ') == std::u16string::npos) return full;
  DWORD size = ::GetShortPathNameW(Wide(full.c_str()), nullptr, 0);
  if (size == 0) return full;
  std::u16string shorter(size, u'\0');
  size = ::GetShortPathNameW(Wide(full.c_str()), windows::Wide(shorter.data()), size);
  if (size == 0 || size >= shorter.size()) return full;
  shorter.resize(size);
  return shorter;
}

// Creates HKEY_CLASSES_ROOT\key and sets one string value (name empty: the default one).
bool SetString(const std::u16string& key, std::u16string_view name, std::u16string_view text) {
  HKEY handle = nullptr;
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(key.c_str()), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string value_name(name), value(text);
  const LONG status = ::RegSetValueExW(handle, value_name.empty() ? nullptr : Wide(value_name.c_str()), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  ::RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

// Removes HKEY_CLASSES_ROOT\key with everything below it; a missing key is gone already.
bool DeleteTree(const std::u16string& key) {
  const LONG status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(key.c_str()));
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

HRESULT RegisterClassKeys(const ClassRegistration& cls, std::u16string_view module_path) {
  const std::u16string clsid = GuidToWide(cls.clsid);
  const std::u16string key = u"CLSID\\" + clsid;
  bool ok = SetString(key, u"", cls.description);
  ok = ok && SetString(key + u"\\InprocServer32", u"", ServerPath(module_path));
  if (!cls.threading_model.empty()) ok = ok && SetString(key + u"\\InprocServer32", u"ThreadingModel", cls.threading_model);
  if (!cls.progid.empty()) {
    ok = ok && SetString(key + u"\\ProgID", u"", cls.progid);
    ok = ok && SetString(cls.progid, u"", cls.description);
    ok = ok && SetString(cls.progid + u"\\Clsid", u"", clsid);
  }
  if (!cls.version.empty()) ok = ok && SetString(key + u"\\Version", u"", cls.version);
  if (cls.libid != GUID_NULL) ok = ok && SetString(key + u"\\TypeLib", u"", GuidToWide(cls.libid));
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterClassKeys(const ClassRegistration& cls) {
  bool ok = DeleteTree(u"CLSID\\" + GuidToWide(cls.clsid));
  if (!cls.progid.empty() && cls.progid.find(u'\\') == std::u16string::npos) ok = DeleteTree(cls.progid) && ok;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace com
