// Apartments and object creation through ole32: classes are found in the
// platform's registry and their servers loaded by the platform.
#include "com/activation.h"
#include "platform/windows/windows_api.h"

namespace com {

using windows::As;
using windows::Wide;

HRESULT CoInitialize(void* reserved) { return ::CoInitialize(reserved); }

HRESULT CoInitializeEx(void* reserved, DWORD coinit) { return ::CoInitializeEx(reserved, coinit); }

void CoUninitialize() { ::CoUninitialize(); }

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid) {
  return ::CLSIDFromProgID(Wide(progid), As<::CLSID>(clsid));
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, OLECHAR** progid) {
  return ::ProgIDFromCLSID(*As<const ::CLSID>(&clsid), As<::LPOLESTR>(progid));
}

void* CoTaskMemAlloc(std::size_t size) { return ::CoTaskMemAlloc(size); }

void CoTaskMemFree(void* p) { ::CoTaskMemFree(p); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID riid, void** object) {
  return ::CoGetClassObject(*As<const ::CLSID>(&clsid), context, static_cast<::COSERVERINFO*>(server_info),
                            *As<const ::IID>(&riid), object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  return ::CoCreateInstance(*As<const ::CLSID>(&clsid), As<::IUnknown>(outer), context, *As<const ::IID>(&riid),
                            object);
}

HRESULT CreateInstanceByName(std::u16string_view name, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::u16string text(name);
  CLSID clsid{};
  const bool by_clsid = !text.empty() && text[0] == u'{';
  HRESULT hr = by_clsid ? ::CLSIDFromString(Wide(text.c_str()), As<::CLSID>(&clsid))
                        : ::CLSIDFromProgID(Wide(text.c_str()), As<::CLSID>(&clsid));
  if (FAILED(hr)) return REGDB_E_CLASSNOTREG;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

void CoFreeUnusedLibraries() { ::CoFreeUnusedLibraries(); }

}  // namespace com
