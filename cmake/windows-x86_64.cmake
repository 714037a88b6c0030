# The toolchain of the Windows cross build (scripts/windows): Debian's
# mingw-w64 for 64-bit Windows, in its POSIX-threads variant (std::thread and
# std::mutex), with the platform's interface compiler widl.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMORA_WINDOWS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_WINDOWS_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_WINDOWS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
