// A server's registration: its type library, then each class as the type
// library describes it, into whichever registry RegisterClassKeys writes.
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/registration.h"
#include "platform/win/code_page.h"

namespace com {

namespace {

// Loads the type library into lib and builds one ClassRegistration per class in the given order.
// The first failure stops it, leaving out partly filled.
HRESULT Describe(const std::string& ansi_path, const std::vector<ServerClass>& classes, ComPtr<ITypeLib>* lib,
                 std::vector<ClassRegistration>* out) {
  HRESULT hr = LoadTypeLibFromFile(ansi_path, lib->Put());
  if (FAILED(hr)) return hr;
  for (const auto& c : classes) {
    ClassRegistration r;
    if (FAILED(hr = ClassRegistrationFromTypeLib(lib->Get(), c.clsid, c.threading_model, &r))) return hr;
    out->push_back(r);
  }
  return S_OK;
}

}  // namespace

HRESULT RegisterServer(const std::string& ansi_path, const std::vector<ServerClass>& classes) {
  ComPtr<ITypeLib> lib;
  std::vector<ClassRegistration> regs;
  // Every class is described before RegisterTypeLib or any class key is written. A bad type
  // library or class therefore ends registration with nothing registered by this function.
  if (FAILED(Describe(ansi_path, classes, &lib, &regs))) return SELFREG_E_TYPELIB;
  const std::u16string path = win::AnsiToWide(ansi_path);
  if (FAILED(RegisterTypeLib(lib.Get(), path.c_str(), nullptr))) return SELFREG_E_TYPELIB;
  // Classes are registered in order, and a failure returns at once. Keys written for the classes
  // before it stay in place.
  for (const auto& r : regs)
    if (FAILED(RegisterClassKeys(r, path))) return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT UnregisterServer(const std::string& ansi_path, const std::vector<ServerClass>& classes) {
  ComPtr<ITypeLib> lib;
  std::vector<ClassRegistration> regs;
  if (FAILED(Describe(ansi_path, classes, &lib, &regs))) return SELFREG_E_TYPELIB;
  // Class keys are removed before the type library is unregistered, in the reverse of
  // RegisterServer's order.
  for (const auto& r : regs)
    if (FAILED(UnregisterClassKeys(r))) return SELFREG_E_CLASS;
  TLIBATTR* la = nullptr;
  if (FAILED(lib->GetLibAttr(&la))) return SELFREG_E_TYPELIB;
  // The attributes are copied out before ReleaseTLibAttr hands back la, so the fields used below
  // stay valid.
  const TLIBATTR a = *la;
  lib->ReleaseTLibAttr(la);
  const HRESULT hr = UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
  // Not registered at all is no failure of unregistration.
  return FAILED(hr) && hr != TYPE_E_REGISTRYACCESS ? SELFREG_E_TYPELIB : S_OK;
}

}  // namespace com
