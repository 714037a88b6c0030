#include "automation_client.h"

namespace wintest {

std::wstring Var::Text() const {
  VARIANT copy;
  VariantInit(&copy);
  std::wstring text;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<Var*>(this), VARIANT_ALPHABOOL, VT_BSTR)))
    text.assign(copy.bstrVal, SysStringLen(copy.bstrVal));
  VariantClear(&copy);
  return text;
}

long Var::Long() const {
  VARIANT copy;
  VariantInit(&copy);
  long value = 0;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<Var*>(this), 0, VT_I4))) value = copy.lVal;
  VariantClear(&copy);
  return value;
}

CallResult::~CallResult() {
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
}

Ptr<IDispatch> Create(const wchar_t* progid, HRESULT* hr) {
  HRESULT ignored;
  if (!hr) hr = &ignored;
  CLSID clsid;
  Ptr<IDispatch> object;
  *hr = CLSIDFromProgID(progid, &clsid);
  if (SUCCEEDED(*hr)) *hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid());
  return object;
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

CallResult Call(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<Var>& args) {
  CallResult result;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  result.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(result.hr)) return result;
  std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  DISPID put = DISPID_PROPERTYPUT;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) params.rgdispidNamedArgs = &put, params.cNamedArgs = 1;
  UINT arg_err = 0;
  result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result.value, &result.excep, &arg_err);
  return result;
}

HRESULT Put(IDispatch* object, const wchar_t* name, const Var& value) {
  return Call(object, name, DISPATCH_PROPERTYPUT, {value}).hr;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

bool ReadClassesRoot(const std::wstring& key, const std::wstring& name, std::wstring* value) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name.empty() ? nullptr : name.c_str(), RRF_RT_REG_SZ, nullptr,
                   buffer, &size) != ERROR_SUCCESS)
    return false;
  *value = buffer;
  return true;
}

}  // namespace wintest
