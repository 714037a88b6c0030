// register_typelib FILE: registers the type library in FILE, as an
// installer of the platform does. The tests give Wine the add-in designer
// library this way, which the spreadsheet program's suite registers on a
// real machine.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: register_typelib FILE\n");
    return 2;
  }
  ITypeLib* lib = nullptr;
  const HRESULT hr = LoadTypeLibEx(argv[1], REGKIND_REGISTER, &lib);
  if (FAILED(hr)) {
    std::fprintf(stderr, "register_typelib: %ls: 0x%08lX\n", argv[1], static_cast<unsigned long>(hr));
    return 1;
  }
  lib->Release();
  return 0;
}
