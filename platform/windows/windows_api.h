#pragma once
// The platform's own headers, for the translation units of the Windows layer
// only. Include it after every header of this system: <windows.h> defines
// as macros many names this system's headers use for their own (S_OK,
// E_FAIL, IDOK, MB_OK, ...), so those headers must have been read before.
// The function-like names that collide with this system's functions are
// taken back; the platform's functions are then called by their A or W names.
#ifndef _WIN32
#error "the Windows layer is built for Windows only"
#endif

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#undef CopyFile
#undef DeleteFile
#undef GetClassInfo
#undef GetModuleFileName
#undef GetModuleHandle
#undef LoadLibrary
#undef MessageBox
#undef ReadFile
#undef WriteFile

namespace windows {

// This system's UTF-16 texts and the platform's are the same code units.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* Utf16(wchar_t* text) { return reinterpret_cast<char16_t*>(text); }

// This system's automation structures and interfaces have the platform's
// layout (checked in com/layout.cpp): a pointer to one is a pointer to the other.
template <class To, class From>
To* As(From* p) {
  return reinterpret_cast<To*>(p);
}

}  // namespace windows
