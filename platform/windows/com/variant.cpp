// VARIANT and SAFEARRAY calls on oleaut32: a value this system hands to the
// platform, or takes from it, is cleared, copied and converted by the
// platform's own rules.
#include "com/safearray.h"
#include "com/variant.h"
#include "platform/windows/windows_api.h"

namespace com {

using windows::As;

void VariantInit(VARIANT* v) { ::VariantInit(As<::VARIANT>(v)); }

HRESULT VariantClear(VARIANT* v) { return ::VariantClear(As<::VARIANT>(v)); }

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  return ::VariantCopy(As<::VARIANT>(dest), As<::VARIANT>(const_cast<VARIANT*>(src)));
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  return ::VariantCopyInd(As<::VARIANT>(dest), As<::VARIANT>(const_cast<VARIANT*>(src)));
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt) {
  return ::VariantChangeType(As<::VARIANT>(dest), As<::VARIANT>(const_cast<VARIANT*>(src)), flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, std::uint16_t flags, VARTYPE vt) {
  return ::VariantChangeTypeEx(As<::VARIANT>(dest), As<::VARIANT>(const_cast<VARIANT*>(src)), lcid, flags, vt);
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, unsigned dims, const SAFEARRAYBOUND* bounds) {
  return As<SAFEARRAY>(::SafeArrayCreate(vt, dims, As<::SAFEARRAYBOUND>(const_cast<SAFEARRAYBOUND*>(bounds))));
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements) {
  return As<SAFEARRAY>(::SafeArrayCreateVector(vt, lower_bound, elements));
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) { return ::SafeArrayDestroy(As<::SAFEARRAY>(array)); }

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
  return ::SafeArrayCopy(As<::SAFEARRAY>(const_cast<SAFEARRAY*>(array)), As<::SAFEARRAY*>(copy));
}

unsigned SafeArrayGetDim(const SAFEARRAY* array) {
  return ::SafeArrayGetDim(As<::SAFEARRAY>(const_cast<SAFEARRAY*>(array)));
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt) {
  return ::SafeArrayGetVartype(As<::SAFEARRAY>(const_cast<SAFEARRAY*>(array)), vt);
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, unsigned dim, LONG* bound) {
  ::LONG value = 0;
  HRESULT hr = ::SafeArrayGetLBound(As<::SAFEARRAY>(const_cast<SAFEARRAY*>(array)), dim, &value);
  if (bound) *bound = value;
  return hr;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, unsigned dim, LONG* bound) {
  ::LONG value = 0;
  HRESULT hr = ::SafeArrayGetUBound(As<::SAFEARRAY>(const_cast<SAFEARRAY*>(array)), dim, &value);
  if (bound) *bound = value;
  return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  return ::SafeArrayPutElement(As<::SAFEARRAY>(array), As<::LONG>(const_cast<LONG*>(indices)),
                               const_cast<void*>(value));
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  return ::SafeArrayGetElement(As<::SAFEARRAY>(array), As<::LONG>(const_cast<LONG*>(indices)), value);
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) { return ::SafeArrayAccessData(As<::SAFEARRAY>(array), data); }

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return ::SafeArrayUnaccessData(As<::SAFEARRAY>(array)); }

HRESULT SafeArrayLock(SAFEARRAY* array) { return ::SafeArrayLock(As<::SAFEARRAY>(array)); }

HRESULT SafeArrayUnlock(SAFEARRAY* array) { return ::SafeArrayUnlock(As<::SAFEARRAY>(array)); }

}  // namespace com
