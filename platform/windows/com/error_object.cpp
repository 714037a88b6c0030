// Error information through oleaut32: the error object of the calling
// thread is the platform's, so a client of any kind reads what a server of
// this system left, and the other way round.
#include "com/error_info.h"
#include "platform/windows/windows_api.h"

namespace com {

using windows::As;

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) { return ::SetErrorInfo(reserved, As<::IErrorInfo>(info)); }

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  return ::GetErrorInfo(reserved, As<::IErrorInfo*>(info));
}

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  return ::CreateErrorInfo(As<::ICreateErrorInfo*>(info));
}

}  // namespace com
