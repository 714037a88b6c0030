// The keys of a class in this system's registry.
#include "com/registration.h"

#include "com/com_ptr.h"
#include "com/registry.h"
#include "platform/win/code_page.h"

namespace com {

namespace {

void Set(registry::Key& key, std::u16string_view name, std::u16string_view text) {
  registry::Value v;
  v.text = std::u16string(text);
  key.values[std::u16string(name)] = v;
}

void WriteClass(registry::Tree& tree, const ClassRegistration& cls, std::u16string_view module_path) {
  const std::u16string clsid = GuidToWide(cls.clsid);
  registry::Key& key = tree.classes_root.Create(u"CLSID\\" + clsid);
  Set(key, u"", cls.description);
  registry::Key& server = key.Create(u"InprocServer32");
  Set(server, u"", module_path);
  if (!cls.threading_model.empty()) Set(server, u"ThreadingModel", cls.threading_model);
  if (!cls.progid.empty()) {
    Set(key.Create(u"ProgID"), u"", cls.progid);
    registry::Key& progid = tree.classes_root.Create(cls.progid);
    Set(progid, u"", cls.description);
    Set(progid.Create(u"Clsid"), u"", clsid);
  }
  if (!cls.version.empty()) Set(key.Create(u"Version"), u"", cls.version);
  if (cls.libid != GUID_NULL) Set(key.Create(u"TypeLib"), u"", GuidToWide(cls.libid));
}

void RemoveClass(registry::Tree& tree, const ClassRegistration& cls) {
  tree.classes_root.DeleteTree(u"CLSID\\" + GuidToWide(cls.clsid));
  if (!cls.progid.empty() && cls.progid.find(u'\\') == std::u16string::npos) tree.classes_root.DeleteTree(cls.progid);
}

}  // namespace

HRESULT RegisterClassKeys(const ClassRegistration& cls, std::u16string_view module_path) {
  return registry::Modify([&](registry::Tree& tree) {
    WriteClass(tree, cls, module_path);
    return S_OK;
  });
}

HRESULT UnregisterClassKeys(const ClassRegistration& cls) {
  return registry::Modify([&](registry::Tree& tree) {
    RemoveClass(tree, cls);
    return S_OK;
  });
}

}  // namespace com
