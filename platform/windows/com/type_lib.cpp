// Type libraries through oleaut32: loaded from a library's resource TYPELIB
// 1 (or a type library file), found through the registry, registered, and
// the generic IDispatch over type information.
#include <string>

#include "com/typeinfo.h"
#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

namespace com {

using windows::As;
using windows::Wide;

HRESULT LoadTypeLib(const OLECHAR* file, ITypeLib** lib) {
  if (!file || !lib) return E_INVALIDARG;
  return ::LoadTypeLib(Wide(file), As<::ITypeLib*>(lib));
}

HRESULT LoadTypeLibEx(const OLECHAR* file, REGKIND kind, ITypeLib** lib) {
  if (!file || !lib) return E_INVALIDARG;
  return ::LoadTypeLibEx(Wide(file), static_cast<::REGKIND>(kind), As<::ITypeLib*>(lib));
}

HRESULT LoadTypeLibFromFile(const std::string& ansi_path, ITypeLib** lib) {
  // Loading does not register: registration is DllRegisterServer's.
  const std::u16string path = win::AnsiToWide(ansi_path);
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib);
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
  return ::LoadRegTypeLib(*As<const ::GUID>(&libid), major, minor, lcid, As<::ITypeLib*>(lib));
}

HRESULT RegisterTypeLib(ITypeLib* lib, const OLECHAR* full_path, const OLECHAR* help_dir) {
  return ::RegisterTypeLib(As<::ITypeLib>(lib), const_cast<wchar_t*>(Wide(full_path)), const_cast<wchar_t*>(Wide(help_dir)));
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
  return ::UnRegisterTypeLib(*As<const ::GUID>(&libid), major, minor, lcid, static_cast<::SYSKIND>(syskind));
}

HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, unsigned count, DISPID* ids) {
  return ::DispGetIDsOfNames(As<::ITypeInfo>(info), As<::OLECHAR*>(names), count, As<::DISPID>(ids));
}

HRESULT DispInvoke(void* instance, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep_info, unsigned* arg_err) {
  return ::DispInvoke(instance, As<::ITypeInfo>(info), id, flags, As<::DISPPARAMS>(params), As<::VARIANT>(result),
                      As<::EXCEPINFO>(excep_info), arg_err);
}

}  // namespace com
