// show_form LIBRARY FORM: loads the add-in library and calls its export
// showform with the form name, as the add-in's dialog loader does; prints
// what showform returned (1 shown, 0 not). The tests look at the dialog on
// the screen meanwhile and close it as a user would.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

using ShowForm = bool(WINAPI*)(const char* name);

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: show_form LIBRARY FORM\n");
    return 2;
  }
  CoInitialize(nullptr);
  HMODULE library = LoadLibraryW(argv[1]);
  if (!library) {
    std::fprintf(stderr, "show_form: %ls does not load (%lu)\n", argv[1], GetLastError());
    return 3;
  }
  auto show = reinterpret_cast<ShowForm>(reinterpret_cast<void*>(GetProcAddress(library, "showform")));
  if (!show) return 4;
  char name[256];
  WideCharToMultiByte(CP_ACP, 0, argv[2], -1, name, sizeof name, nullptr, nullptr);
  std::printf("%d\n", show(name) ? 1 : 0);
  FreeLibrary(library);
  CoUninitialize();
  return 0;
}
