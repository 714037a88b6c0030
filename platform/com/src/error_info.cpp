// Reporting and catching errors over the error information of the runtime.
#include "com/error_info.h"

#include <new>

#include "com/object.h"
#include "platform/win/code_page.h"

namespace com {

HRESULT ReportError(HRESULT hr, REFGUID guid, std::u16string_view source, std::u16string_view description) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Put()))) return hr;
  std::u16string s(source), d(description);
  create->SetGUID(guid);
  create->SetSource(s.c_str());
  create->SetDescription(d.c_str());
  if (auto info = QueryAs<IErrorInfo>(create.Get())) SetErrorInfo(0, info.Get());
  return hr;
}

namespace {
std::string MessageOf(HRESULT hr, const std::u16string& description) {
  if (!description.empty()) return win::WideToAnsi(description);
  return HResultMessage(hr);
}
}  // namespace

ComError::ComError(HRESULT hr, std::u16string description, std::u16string source)
    : std::runtime_error(MessageOf(hr, description)),
      hr_(hr),
      description_(std::move(description)),
      source_(std::move(source)) {}

ComError ComError::FromLastCall(HRESULT hr) {
  ComPtr<IErrorInfo> info;
  GetErrorInfo(0, info.Put());
  std::u16string description, source;
  if (info) {
    Bstr d, s;
    info->GetDescription(d.Put());
    info->GetSource(s.Put());
    description = d.ToWide();
    source = s.ToWide();
  }
  return ComError(hr, description, source);
}

HRESULT ReportException(REFGUID guid, std::u16string_view source) noexcept {
  try {
    throw;
  } catch (const ComError& e) {
    std::u16string description = e.Description();
    if (description.empty()) description = win::AnsiToWide(e.what());
    return ReportError(e.Result(), guid, e.Source().empty() ? source : e.Source(), description);
  } catch (const std::bad_alloc&) {
    return ReportError(E_OUTOFMEMORY, guid, source, win::AnsiToWide(HResultMessage(E_OUTOFMEMORY)));
  } catch (const std::exception& e) {
    return ReportError(E_FAIL, guid, source, win::AnsiToWide(e.what()));
  } catch (...) {
    return ReportError(E_FAIL, guid, source, win::AnsiToWide(HResultMessage(E_FAIL)));
  }
}

}  // namespace com
