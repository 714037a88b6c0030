// Velmadd as its clients reach it on Windows: created by ProgID, MyAdd
// called by name through IDispatch and through the vtable of _Class1, and
// from VBScript inside the Script Control. Run by tests/windows/run after
// regsvr32 velmadd.dll.
#include <gtest/gtest.h>

#include "automation_client.h"

using wintest::Call;
using wintest::Create;
using wintest::Method;
using wintest::Ptr;
using wintest::Var;

// _Class1 as its type library lays it out. Outside the unnamed namespace:
// there the compiler, seeing no class that implements it, may take every
// call of MyAdd for a call of a pure virtual function.
struct Class1Interface : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE MyAdd(long a, long b, long* result) = 0;
};

namespace {

constexpr HRESULT kOverflow = static_cast<HRESULT>(0x800A0006);
constexpr IID kIidClass1 = {0xD017DDB8, 0xDFD7, 0x4E89, {0x94, 0x65, 0xF5, 0xFB, 0x4B, 0xAB, 0x47, 0x99}};
constexpr CLSID kClsidClass1 = {0xA92D017D, 0xC840, 0x41AC, {0x8D, 0x97, 0x85, 0x3C, 0x8D, 0x9F, 0x10, 0x60}};

class VelmaddTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

struct Sum {
  long a, b, sum;
};
const Sum kSums[] = {{2, 3, 5}, {-7, 7, 0}, {2147483647, -2147483647 - 1, -1}};
const Sum kOverflows[] = {{2147483647, 1, 0}, {-2147483647 - 1, -1, 0}};

TEST_F(VelmaddTest, TheProgIdNamesClass1) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"Velmadd.Class1", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kClsidClass1));
}

TEST_F(VelmaddTest, MyAddByName) {
  HRESULT hr;
  Ptr<IDispatch> adder = Create(L"Velmadd.Class1", &hr);
  ASSERT_TRUE(adder) << std::hex << hr;
  EXPECT_EQ(wintest::IdOf(adder.Get(), L"MyAdd"), 0x60030000);
  EXPECT_EQ(wintest::IdOf(adder.Get(), L"myadd"), 0x60030000);
  for (const Sum& s : kSums) {
    auto result = Method(adder.Get(), L"MyAdd", {Var(s.a), Var(s.b)});
    ASSERT_EQ(result.hr, S_OK) << s.a << " + " << s.b;
    EXPECT_EQ(result.value.vt, VT_I4);
    EXPECT_EQ(result.value.lVal, s.sum) << s.a << " + " << s.b;
  }
  for (const Sum& s : kOverflows) {
    auto result = Method(adder.Get(), L"MyAdd", {Var(s.a), Var(s.b)});
    EXPECT_EQ(result.hr, DISP_E_EXCEPTION) << s.a << " + " << s.b;
    EXPECT_EQ(result.excep.scode, kOverflow);
  }
}

TEST_F(VelmaddTest, MyAddThroughTheVtableSetsErrorInformationOnOverflow) {
  Ptr<Class1Interface> adder;
  ASSERT_EQ(CoCreateInstance(kClsidClass1, nullptr, CLSCTX_INPROC_SERVER, kIidClass1, adder.PutVoid()), S_OK);
  for (const Sum& s : kSums) {
    long sum = 12345;
    ASSERT_EQ(adder->MyAdd(s.a, s.b, &sum), S_OK);
    EXPECT_EQ(sum, s.sum);
  }
  for (const Sum& s : kOverflows) {
    long sum = 12345;
    EXPECT_EQ(adder->MyAdd(s.a, s.b, &sum), kOverflow);
    EXPECT_EQ(sum, 12345) << "the result is left untouched";
    Ptr<ISupportErrorInfo> support;
    ASSERT_EQ(adder->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIidClass1), S_OK);
    Ptr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_STREQ(description, L"Overflow");
    SysFreeString(description);
  }
}

TEST_F(VelmaddTest, TypeInformationDescribesClass1) {
  Ptr<IDispatch> adder = Create(L"Velmadd.Class1");
  ASSERT_TRUE(adder);
  Ptr<ITypeInfo> info;
  ASSERT_EQ(adder->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualIID(attr->guid, kIidClass1));
  EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE),
            TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE);
  info->ReleaseTypeAttr(attr);
  Ptr<IProvideClassInfo> provide;
  ASSERT_EQ(adder->QueryInterface(IID_IProvideClassInfo, provide.PutVoid()), S_OK);
  Ptr<ITypeInfo> coclass;
  ASSERT_EQ(provide->GetClassInfo(coclass.Put()), S_OK);
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualCLSID(attr->guid, kClsidClass1));
  coclass->ReleaseTypeAttr(attr);
  Ptr<ITypeLib> lib;
  UINT index = 0;
  ASSERT_EQ(coclass->GetContainingTypeLib(lib.Put(), &index), S_OK);
  BSTR name = nullptr;
  lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, L"Velmadd");
  SysFreeString(name);
}

TEST_F(VelmaddTest, MyAddFromVBScriptInTheScriptControl) {
  HRESULT hr;
  Ptr<IDispatch> control = Create(L"MSScriptControl.ScriptControl", &hr);
  ASSERT_TRUE(control) << "the platform's Script Control: " << std::hex << hr;
  ASSERT_EQ(wintest::Put(control.Get(), L"Language", Var(L"VBScript")), S_OK);
  auto five = Method(control.Get(), L"Eval", {Var(L"CreateObject(\"Velmadd.Class1\").MyAdd(2, 3)")});
  ASSERT_EQ(five.hr, S_OK);
  EXPECT_EQ(five.value.Long(), 5);
  ASSERT_EQ(Method(control.Get(), L"AddCode",
                   {Var(L"Function Overflowing()\n"
                        L"  On Error Resume Next\n"
                        L"  CreateObject(\"Velmadd.Class1\").MyAdd 2147483647, 1\n"
                        L"  Overflowing = Err.Number\n"
                        L"End Function\n")})
                .hr,
            S_OK);
  auto number = Method(control.Get(), L"Eval", {Var(L"Overflowing()")});
  ASSERT_EQ(number.hr, S_OK);
  EXPECT_EQ(number.value.Long(), 6) << "VBScript's run-time error 6, Overflow";
}

}  // namespace
