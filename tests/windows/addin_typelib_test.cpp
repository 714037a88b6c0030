// The type library velmora.dll carries (resource TYPELIB 1) as the platform
// reads it: the library Velmora and the coclass MyOutLookAddIn, whose default
// interface IDTExtensibility2 is the add-in designer library's.
#include <gtest/gtest.h>

#include <string>

#include "automation_client.h"

namespace {

using wintest::Ptr;

constexpr GUID kLibid = {0x22D8288F, 0x7CA4, 0x48B2, {0xA4, 0x41, 0x44, 0xAB, 0xD9, 0xF5, 0x2B, 0xDA}};
constexpr CLSID kClsid = {0x1E5A62AC, 0xF771, 0x42D2, {0xB3, 0xE4, 0x4E, 0xFA, 0xD9, 0xF2, 0xF9, 0xB7}};
constexpr GUID kDesignerLibid = {0xAC0714F2, 0x3D04, 0x11D1, {0xAE, 0x7D, 0x00, 0xA0, 0xC9, 0x0F, 0x26, 0xF4}};
constexpr IID kExtensibility = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

std::wstring Library() {
  const wchar_t* dir = _wgetenv(L"VELMORA_WINDOWS_DIR");
  return std::wstring(dir ? dir : L"C:\\velmora") + L"\\velmora.dll";
}

TEST(AddInTypeLibrary, TheLibraryAndItsClass) {
  Ptr<ITypeLib> lib;
  ASSERT_EQ(LoadTypeLibEx(Library().c_str(), REGKIND_NONE, lib.Put()), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, kLibid));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0x409u);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, help = nullptr;
  lib->GetDocumentation(-1, &name, &help, nullptr, nullptr);
  EXPECT_STREQ(name, L"Velmora");
  EXPECT_STREQ(help, L"Velmora Library");
  SysFreeString(name);
  SysFreeString(help);

  Ptr<ITypeInfo> coclass;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kClsid, coclass.Put()), S_OK);
  coclass->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr);
  EXPECT_STREQ(name, L"MyOutLookAddIn");
  EXPECT_STREQ(help, L"MyOutLookAddIn");
  SysFreeString(name);
  SysFreeString(help);
  TYPEATTR* type = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
  EXPECT_EQ(type->typekind, TKIND_COCLASS);
  EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FCANCREATE);
  EXPECT_EQ(type->cImplTypes, 1);
  coclass->ReleaseTypeAttr(type);
}

TEST(AddInTypeLibrary, TheDefaultInterfaceIsTheDesignerLibrarys) {
  Ptr<ITypeLib> lib;
  ASSERT_EQ(LoadTypeLibEx(Library().c_str(), REGKIND_NONE, lib.Put()), S_OK);
  Ptr<ITypeInfo> coclass;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kClsid, coclass.Put()), S_OK);
  INT flags = 0;
  ASSERT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  HREFTYPE ref = 0;
  ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
  Ptr<ITypeInfo> extensibility;
  ASSERT_EQ(coclass->GetRefTypeInfo(ref, extensibility.Put()), S_OK);
  TYPEATTR* type = nullptr;
  ASSERT_EQ(extensibility->GetTypeAttr(&type), S_OK);
  EXPECT_TRUE(IsEqualIID(type->guid, kExtensibility));
  extensibility->ReleaseTypeAttr(type);
  Ptr<ITypeLib> designer;
  UINT index = 0;
  ASSERT_EQ(extensibility->GetContainingTypeLib(designer.Put(), &index), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(designer->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, kDesignerLibid)) << "IDTExtensibility2 is not taken from the designer library";
  designer->ReleaseTLibAttr(attr);
}

}  // namespace
