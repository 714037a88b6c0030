#pragma once
// The calling convention every object model's COM objects follow, whatever
// holds the workbooks: the fault hook first, then the body under Excel's
// rules (a refusal becomes its HRESULT with error information); argument
// helpers; the IDispatch base answering the default member; the members of
// a Range that follow from its cells alone. A backend wraps Call to turn its
// own errors into Excel's (the stand-in's workbook model errors, LibreOffice's
// exceptions). The objects are used on the thread that made them.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

#include "com/error_info.h"
#include "com/object.h"
#include "excel/object_model/cells.h"
#include "excel/object_model/excel.h"
#include "excel/object_model/fault.h"
#include "excel/object_model/rules.h"

namespace excel::detail {

using com::ComPtr;
using com::REFIID;
using com::S_OK;

constexpr char16_t kSource[] = u"Microsoft Excel";
constexpr HRESULT RPC_E_DISCONNECTED = com::MakeHResult(0x80010108);
constexpr HRESULT kNotSupported =
    com::MakeHResult(0x800A01B6);  // "Object doesn't support this property or method"
constexpr long kMaxCellsTouched = 1 << 20;

// ---------------------------------------------------------------- calls

// The preview handler the host set (SetPrintPreviewHandler); empty when none.
PrintPreviewHandler& PreviewHandler();

struct Disconnected {};

template <class Body>
HRESULT Call(const char* operation, REFIID iid, Body&& body) noexcept {
  std::int32_t hr = 0;
  std::string description;
  if (fault::Check(operation, hr, description))
    return com::ReportError(hr, iid, kSource, com::Bstr::FromUtf8(description).View());
  try {
    body();
    return S_OK;
  } catch (const ExcelError& e) {
    return com::ReportError(e.hr(), iid, kSource, com::Bstr::FromUtf8(e.what()).View());
  } catch (const Disconnected&) {
    return com::ReportError(RPC_E_DISCONNECTED, iid, kSource,
                            u"The object invoked has disconnected from its clients.");
  } catch (const std::bad_alloc&) {
    return com::ReportError(com::E_OUTOFMEMORY, iid, kSource, u"Out of memory");
  } catch (const std::exception& e) {
    return com::ReportError(com::E_FAIL, iid, kSource, com::Bstr::FromUtf8(e.what()).View());
  }
}

inline void Out(void* p) {
  if (!p) throw ExcelError(com::E_POINTER, "Invalid pointer");
}

// VARIANT arguments.
inline bool IsMissing(const VARIANT& v) {
  return v.vt == com::VT_EMPTY || (v.vt == com::VT_ERROR && v.scode == com::DISP_E_PARAMNOTFOUND);
}

inline com::Variant Deref(const VARIANT& v) {
  com::Variant out;
  com::VariantCopyInd(&out, &v);
  return out;
}

inline bool ArgBool(const VARIANT& v, bool fallback, const std::string& what) {
  if (IsMissing(v)) return fallback;
  com::Variant d = Deref(v);
  HRESULT hr = 0;
  bool b = d.ToBool(&hr);
  if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, what + ": type mismatch");
  return b;
}

inline long ArgLong(const VARIANT& v, const std::string& what) {
  com::Variant d = Deref(v);
  HRESULT hr = 0;
  long n = d.ToInt32(&hr);
  if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, what + ": type mismatch");
  return n;
}

inline std::string ArgText(const VARIANT& v) {
  if (IsMissing(v)) return {};
  com::Variant d = Deref(v);
  HRESULT hr = 0;
  std::string s = d.ToUtf8(&hr);
  if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, "Type mismatch");
  return s;
}

inline VARIANT_BOOL VBool(bool b) { return b ? com::VARIANT_TRUE : com::VARIANT_FALSE; }

// ---------------------------------------------------------------- base

// The part of IDispatch the stand-in answers: nothing but the default member.
template <class I, class... More>
class Automation : public com::Object<I, com::ISupportErrorInfo, More...> {
 public:
  static constexpr const com::IID& kIid = I::iid;
  HRESULT GetTypeInfoCount(unsigned* count) override {
    if (!count) return com::E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** info) override {
    if (info) *info = nullptr;
    return com::E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, com::OLECHAR** names, unsigned count, com::LCID,
                        com::DISPID* ids) override {
    if (!names || !ids) return com::E_POINTER;
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < count; ++i) {
      std::u16string_view n = names[i] ? names[i] : u"";
      ids[i] = (i == 0 && (n == u"Value" || n == u"value" || n == u"VALUE")) && HasDefault()
                   ? com::DISPID_VALUE
                   : com::DISPID_UNKNOWN;
      if (ids[i] == com::DISPID_UNKNOWN) hr = com::DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(com::DISPID id, REFIID, com::LCID, com::WORD flags, com::DISPPARAMS* params,
                 VARIANT* result, com::EXCEPINFO* excep, unsigned*) override {
    if (id != com::DISPID_VALUE || !HasDefault()) return com::DISP_E_MEMBERNOTFOUND;
    HRESULT hr;
    if (flags & com::DISPATCH_PROPERTYPUT) {
      if (!params || params->cArgs != 1) return com::DISP_E_BADPARAMCOUNT;
      hr = PutDefault(params->rgvarg[0]);
    } else {
      if (params && params->cArgs != 0) return com::DISP_E_BADPARAMCOUNT;
      com::Variant v;
      hr = GetDefault(v.Put());
      if (com::SUCCEEDED(hr) && result) *result = v.Detach();
    }
    if (com::FAILED(hr) && excep) {
      ComPtr<com::IErrorInfo> info;
      if (com::GetErrorInfo(0, info.Put()) == S_OK && info) {
        *excep = com::EXCEPINFO{};
        info->GetSource(&excep->bstrSource);
        info->GetDescription(&excep->bstrDescription);
        excep->scode = hr;
        return com::DISP_E_EXCEPTION;
      }
    }
    return hr;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == kIid ? S_OK : com::S_FALSE;
  }

 protected:
  virtual bool HasDefault() const { return false; }
  virtual HRESULT GetDefault(VARIANT*) { return com::DISP_E_MEMBERNOTFOUND; }
  virtual HRESULT PutDefault(const VARIANT&) { return com::DISP_E_MEMBERNOTFOUND; }
};

struct Area {
  int r1, c1, r2, c2;
  long Count() const { return long(r2 - r1 + 1) * long(c2 - c1 + 1); }
  bool Single() const { return r1 == r2 && c1 == c2; }
};

// "$C$4" or "$C$6:$D$6".
inline std::string AddressOf(const Area& a) {
  auto one = [](int r, int c) { return "$" + ColumnName(c) + "$" + std::to_string(r); };
  return a.Single() ? one(a.r1, a.c1) : one(a.r1, a.c1) + ":" + one(a.r2, a.c2);
}

// Range.Count: a whole sheet has more cells than a LONG holds.
inline LONG CountOf(const Area& a) {
  constexpr long kMax = std::numeric_limits<LONG>::max();
  return a.Count() > kMax ? static_cast<LONG>(kMax) : static_cast<LONG>(a.Count());
}

// Range.Item[row, column]: the cell at that offset (1-based) from the range's first cell.
inline Area ItemOf(const Area& a, const VARIANT& row, const VARIANT& column) {
  long r = ArgLong(row, kObjectDefinedMessage);
  long c = IsMissing(column) ? 1 : ArgLong(column, kObjectDefinedMessage);
  long rr = a.r1 + r - 1, cc = a.c1 + c - 1;
  if (r < 1 || c < 1 || rr > kMaxRows || cc > kMaxColumns)
    throw ExcelError(kExcelError, kObjectDefinedMessage);
  return {int(rr), int(cc), int(rr), int(cc)};
}

// The cells of an "A1", "$C$6" or "C6:D6" text (Worksheet.Range).
inline Area ParseArea(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != '$') clean += c;
  auto colon = clean.find(':');
  int r1, c1, r2, c2;
  if (!ParseCellName(clean.substr(0, colon), r1, c1))
    throw ExcelError(kExcelError, "Method 'Range' of object '_Worksheet' failed");
  if (colon == std::string::npos) return {r1, c1, r1, c1};
  if (!ParseCellName(clean.substr(colon + 1), r2, c2))
    throw ExcelError(kExcelError, "Method 'Range' of object '_Worksheet' failed");
  return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

// The members of a Range that follow from its cells alone, and its default
// member (Value), for both backends. Derived provides area(), Alive()
// (throws when its workbook is gone) and Run(operation, body), its calling
// convention.
template <class Derived>
class RangeBase : public Automation<Range> {
 public:
  HRESULT get_Row(LONG* row) override {
    return Geometry("Range.Row.get", row, [](const Area& a) { return LONG(a.r1); });
  }
  HRESULT get_Column(LONG* column) override {
    return Geometry("Range.Column.get", column, [](const Area& a) { return LONG(a.c1); });
  }
  HRESULT get_Count(LONG* count) override {
    return Geometry("Range.Count.get", count, [](const Area& a) { return CountOf(a); });
  }
  HRESULT get_Address(BSTR* address) override {
    return Geometry("Range.Address.get", address,
                    [](const Area& a) { return com::Bstr::FromUtf8(AddressOf(a)).Detach(); });
  }

 protected:
  bool HasDefault() const override { return true; }
  HRESULT GetDefault(VARIANT* v) override { return this->get_Value(v); }
  HRESULT PutDefault(const VARIANT& v) override { return this->put_Value(v); }

 private:
  template <class T, class F>
  HRESULT Geometry(const char* operation, T* out, F f) {
    auto& self = static_cast<Derived&>(*this);
    return self.Run(operation, [&] {
      Out(out);
      self.Alive();
      *out = f(self.area());
    });
  }
};

}  // namespace excel::detail
