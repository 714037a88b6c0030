#pragma once
// A small automation client for the tests under Wine: objects created by
// ProgID and reached by name through IDispatch, as any scripting client
// reaches them. Windows' own headers only.
#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace wintest {

// Owns one interface pointer.
template <class I>
class Ptr {
 public:
  Ptr() = default;
  explicit Ptr(I* p) : p_(p) {}
  Ptr(const Ptr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Ptr& operator=(Ptr other) {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ptr() {
    if (p_) p_->Release();
  }
  I* operator->() const { return p_; }
  I* Get() const { return p_; }
  I** Put() {
    *this = Ptr();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

// Owns one VARIANT.
struct Var : VARIANT {
  Var() { VariantInit(this); }
  Var(long value) : Var() { vt = VT_I4, lVal = value; }
  Var(const wchar_t* text) : Var() { vt = VT_BSTR, bstrVal = SysAllocString(text); }
  Var(IDispatch* object) : Var() {
    vt = VT_DISPATCH, pdispVal = object;
    if (object) object->AddRef();
  }
  Var(const Var& other) : Var() { VariantCopy(this, const_cast<Var*>(&other)); }
  Var& operator=(const Var& other) {
    if (this != &other) VariantCopy(this, const_cast<Var*>(&other));
    return *this;
  }
  ~Var() { VariantClear(this); }
  static Var Missing() {
    Var v;
    v.vt = VT_ERROR, v.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }
  static Var Bool(bool value) {
    Var v;
    v.vt = VT_BOOL, v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  std::wstring Text() const;
  long Long() const;
  IDispatch* Object() const { return vt == VT_DISPATCH ? pdispVal : nullptr; }
};

// The outcome of one call by name.
struct CallResult {
  HRESULT hr = S_OK;
  Var value;
  EXCEPINFO excep{};
  ~CallResult();
};

// A new object of the class with that ProgID (null and the HRESULT when it fails).
Ptr<IDispatch> Create(const wchar_t* progid, HRESULT* hr = nullptr);

// object.name(args...) with the flags (DISPATCH_METHOD, PROPERTYGET, ...);
// args in their natural order.
CallResult Call(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<Var>& args = {});
inline CallResult Get(IDispatch* object, const wchar_t* name, const std::vector<Var>& args = {}) {
  return Call(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
}
inline CallResult Method(IDispatch* object, const wchar_t* name, const std::vector<Var>& args = {}) {
  return Call(object, name, DISPATCH_METHOD, args);
}
HRESULT Put(IDispatch* object, const wchar_t* name, const Var& value);

// The DISPID of a name (DISPID_UNKNOWN when the object does not know it).
DISPID IdOf(IDispatch* object, const wchar_t* name);

// UTF-8 <-> UTF-16, for messages.
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// Reads HKEY_CLASSES_ROOT\key's value (empty name: the default one); false when missing.
bool ReadClassesRoot(const std::wstring& key, const std::wstring& name, std::wstring* value);

}  // namespace wintest
