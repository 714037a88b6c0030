#include "validation/script_engine.h"

#include <algorithm>
#include <cstdint>

#include "com/activation.h"
#include "com/error_info.h"
#include "platform/win/code_page.h"

namespace velmora {

namespace {

constexpr char16_t kProgId[] = u"MSScriptControl.ScriptControl";

com::DISPID IdOf(com::IDispatch* object, std::u16string member) {
  com::OLECHAR* names[] = {member.data()};
  com::DISPID id = com::DISPID_UNKNOWN;
  com::ThrowIfFailed(object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id));
  return id;
}

// The description of a failed Invoke: the EXCEPINFO of DISP_E_EXCEPTION, or
// the error information the call left.
std::u16string FailureDescription(com::HRESULT hr, com::EXCEPINFO& info) {
  if (hr == com::DISP_E_EXCEPTION) {
    std::u16string description(com::BstrView(info.bstrDescription));
    com::ClearExcepInfo(&info);
    return description;
  }
  return com::ComError::FromLastCall(hr).Description();
}

}  // namespace

ScriptEngine::ScriptEngine() {
  com::ThrowIfFailed(com::CreateInstanceByName(kProgId, com::IDispatch::iid, control_.PutVoid()));
  SetLanguage();
}

ScriptEngine::ScriptEngine(com::IClassFactory& factory, std::shared_ptr<const RuleBudget> budget)
    : budget_(std::move(budget)) {
  com::ThrowIfFailed(factory.CreateInstance(nullptr, com::IDispatch::iid, control_.PutVoid()));
  SetLanguage();
}

void ScriptEngine::SetLanguage() {
  com::Variant language(u"VBScript");
  com::DISPID put = com::DISPID_PROPERTYPUT;
  com::DISPPARAMS params{&language, &put, 1, 1};
  com::EXCEPINFO info;
  const com::HRESULT hr = control_->Invoke(IdOf(control_.Get(), u"Language"), com::IID_NULL,
                                           com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYPUT, &params, nullptr,
                                           &info, nullptr);
  if (com::FAILED(hr)) throw com::ComError(hr, FailureDescription(hr, info));
  // A rule is arithmetic, comparisons and logic; the school codes pasted into
  // it must not reach anything else (CreateObject).
  com::Variant safe(true);
  com::DISPPARAMS safe_params{&safe, &put, 1, 1};
  const com::HRESULT safe_hr = control_->Invoke(IdOf(control_.Get(), u"UseSafeSubset"), com::IID_NULL,
                                                com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYPUT, &safe_params,
                                                nullptr, &info, nullptr);
  if (com::FAILED(safe_hr)) throw com::ComError(safe_hr, FailureDescription(safe_hr, info));
  eval_id_ = IdOf(control_.Get(), u"Eval");
  timeout_id_ = IdOf(control_.Get(), u"Timeout");
}

void ScriptEngine::PutTimeout(std::int32_t milliseconds_or_none) const {
  com::Variant milliseconds(milliseconds_or_none);
  com::DISPID put = com::DISPID_PROPERTYPUT;
  com::DISPPARAMS params{&milliseconds, &put, 1, 1};
  com::EXCEPINFO info;
  const com::HRESULT hr = control_->Invoke(timeout_id_, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                           com::DISPATCH_PROPERTYPUT, &params, nullptr, &info, nullptr);
  if (com::FAILED(hr)) throw com::ComError(hr, FailureDescription(hr, info));
}

std::string ScriptEngine::Eval(std::string_view expression) const {
  if (budget_) {
    const std::optional<std::chrono::milliseconds> left = budget_->Left();
    PutTimeout(left ? static_cast<std::int32_t>(std::min<long long>(left->count(), INT32_MAX)) : -1);
  }
  com::Variant argument = com::Variant::FromAnsi(expression);
  com::DISPPARAMS params{&argument, nullptr, 1, 0};
  com::Variant result;
  com::EXCEPINFO info;
  const com::HRESULT hr = control_->Invoke(eval_id_, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD,
                                           &params, result.Put(), &info, nullptr);
  if (com::FAILED(hr)) {
    const bool timed_out = hr == com::DISP_E_EXCEPTION && info.scode == com::E_ABORT;
    const std::string description = win::WideToAnsi(FailureDescription(hr, info));
    if (timed_out && budget_) throw RuleNotEvaluated(budget_->OverMessage());
    throw ScriptFailure(description);
  }
  if (result.vt == com::VT_EMPTY || result.vt == com::VT_NULL) return {};
  com::Variant text;
  if (com::FAILED(com::VariantChangeType(&text, &result, com::VARIANT_ALPHABOOL, com::VT_BSTR)))
    throw ScriptFailure("Type mismatch");
  return win::WideToAnsi(com::BstrView(text.bstrVal));
}

ScriptEngine ScriptEngines::New() {
  if (!factory_) {
    com::CLSID clsid;
    com::ThrowIfFailed(com::CLSIDFromProgID(kProgId, &clsid));
    com::ThrowIfFailed(com::CoGetClassObject(clsid, com::CLSCTX_INPROC_SERVER, nullptr, com::IClassFactory::iid,
                                             factory_.PutVoid()));
  }
  return ScriptEngine(*factory_, budget_);
}

}  // namespace velmora
