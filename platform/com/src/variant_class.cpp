// The Variant class: ownership of a VARIANT and its converted copies, built
// on the runtime's VARIANT calls; and ClearExcepInfo.
#include "com/dispatch.h"
#include "com/variant.h"
#include "platform/win/code_page.h"

namespace com {

void ClearExcepInfo(EXCEPINFO* info) {
  if (!info) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

Variant::Variant(IDispatch* object) : Variant() {
  vt = VT_DISPATCH;
  pdispVal = object;
  if (object) object->AddRef();
}

Variant::Variant(IUnknown* object) : Variant() {
  vt = VT_UNKNOWN;
  punkVal = object;
  if (object) object->AddRef();
}

namespace {
HRESULT ConvertCopy(const VARIANT& v, VARTYPE type, Variant* out) {
  return VariantChangeType(out, &v, VARIANT_ALPHABOOL, type);
}
void Report(HRESULT* where, HRESULT hr) {
  if (where) *where = hr;
}
}  // namespace

std::int32_t Variant::ToInt32(HRESULT* hr) const {
  Variant out;
  HRESULT r = ConvertCopy(*this, VT_I4, &out);
  Report(hr, r);
  return SUCCEEDED(r) ? out.lVal : 0;
}

double Variant::ToDouble(HRESULT* hr) const {
  Variant out;
  HRESULT r = ConvertCopy(*this, VT_R8, &out);
  Report(hr, r);
  return SUCCEEDED(r) ? out.dblVal : 0;
}

bool Variant::ToBool(HRESULT* hr) const {
  Variant out;
  HRESULT r = ConvertCopy(*this, VT_BOOL, &out);
  Report(hr, r);
  return SUCCEEDED(r) && out.boolVal != 0;
}

std::u16string Variant::ToWide(HRESULT* hr) const {
  Variant out;
  HRESULT r = ConvertCopy(*this, VT_BSTR, &out);
  Report(hr, r);
  return SUCCEEDED(r) ? std::u16string(BstrView(out.bstrVal)) : std::u16string();
}

std::string Variant::ToAnsi(HRESULT* hr) const { return win::WideToAnsi(ToWide(hr)); }
std::string Variant::ToUtf8(HRESULT* hr) const { return win::WideToUtf8(ToWide(hr)); }

}  // namespace com
