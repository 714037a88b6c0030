// What a type library says of a class for its registration keys.
#include <cstdio>

#include "com/com_ptr.h"
#include "com/registration.h"
#include "platform/win/code_page.h"

namespace com {

namespace {
std::u16string VersionText(WORD major, WORD minor) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u", major, minor);
  return win::Utf8ToWide(buf);
}
}  // namespace

HRESULT ClassRegistrationFromTypeLib(ITypeLib* lib, REFCLSID clsid, std::u16string threading_model,
                                     ClassRegistration* out) {
  if (!lib || !out) return E_INVALIDARG;
  ComPtr<ITypeInfo> info;
  HRESULT hr = lib->GetTypeInfoOfGuid(clsid, info.Put());
  if (FAILED(hr)) return hr;
  TYPEATTR* attr = nullptr;
  if (FAILED(hr = info->GetTypeAttr(&attr))) return hr;
  bool coclass = attr->typekind == TKIND_COCLASS;
  WORD major = attr->wMajorVerNum, minor = attr->wMinorVerNum;
  info->ReleaseTypeAttr(attr);
  if (!coclass) return TYPE_E_WRONGTYPEKIND;
  Bstr lib_name, class_name, class_help;
  lib->GetDocumentation(-1, lib_name.Put(), nullptr, nullptr, nullptr);
  info->GetDocumentation(MEMBERID_NIL, class_name.Put(), class_help.Put(), nullptr, nullptr);
  TLIBATTR* la = nullptr;
  if (FAILED(hr = lib->GetLibAttr(&la))) return hr;
  out->libid = la->guid;
  lib->ReleaseTLibAttr(la);
  out->clsid = clsid;
  out->progid = lib_name.ToWide() + u"." + class_name.ToWide();
  out->description = class_help.Empty() ? class_name.ToWide() : class_help.ToWide();
  out->version = VersionText(major, minor);
  out->threading_model = std::move(threading_model);
  return S_OK;
}

}  // namespace com
