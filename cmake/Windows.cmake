# The Windows build: velmadd.dll, velmora.dll and the test programs, cross
# compiled by scripts/windows in a build folder of its own. The system's
# folders are built as they are, over the Windows layer (platform/windows)
# instead of the stand-ins: the platform's own COM runtime, registry and
# type-library reader are there, so none of this system's is built.
#
# Needs VELCOM_TLC, the type-library compiler built for the build machine
# (scripts/windows builds it first).
if(NOT VELCOM_TLC)
  message(FATAL_ERROR "The Windows build wants -DVELCOM_TLC=<velcom-tlc built for this machine>; run scripts/windows")
endif()
enable_language(RC)

# The platform's interface compiler and what it reads: the interface
# definitions of the platform (Wine's development files) and its standard
# type library stdole2.tlb.
find_program(VELMORA_WIDL NAMES ${VELMORA_WINDOWS_TRIPLET}-widl widl REQUIRED)
find_path(VELMORA_PLATFORM_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(velmora_wine_arch x86_64-windows)
else()
  set(velmora_wine_arch i386-windows)
endif()
find_path(VELMORA_STDOLE_DIR stdole2.tlb
  PATHS /usr/lib/x86_64-linux-gnu/wine/${velmora_wine_arch} /usr/lib/i386-linux-gnu/wine/${velmora_wine_arch}
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Type libraries that others import, as the platform's compiler reads them.
set(VELMORA_TYPELIB_DIR ${CMAKE_BINARY_DIR}/typelib)
file(MAKE_DIRECTORY ${VELMORA_TYPELIB_DIR})

# Each library carries what it needs of the compiler's run time: one file to ship.
add_link_options(-static)
# localtime_r and the like, which the platform's C library has under this name.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS)
# -O2 as the native build: at -O3 this compiler warns falsely about its own
# string copies (-Wrestrict).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

# velmora_dll(TARGET FILE_NAME SOURCES...): an in-process server; its exports
# are listed (with their ordinals) in STEM.def beside its sources when it has one.
function(velmora_dll target file_name)
  add_library(${target} SHARED ${ARGN})
  get_filename_component(stem ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.def)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.def)
  endif()
endfunction()

# velmora_idl(SOURCE OUT_DIR NAME): the type library SOURCE (.ridl) as the
# platform's IDL (OUT_DIR/NAME.idl), its compiled form (OUT_DIR/NAME.tlb) and
# this system's header (OUT_DIR/<stem>_tlb.h). Sets velmora_idl_outputs.
function(velmora_idl source out_dir name)
  get_filename_component(stem ${source} NAME_WE)
  get_filename_component(abs ${source} ABSOLUTE)
  add_custom_command(
    OUTPUT ${out_dir}/${stem}_tlb.h ${out_dir}/${name}.idl
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${VELCOM_TLC} ${abs} --header ${out_dir}/${stem}_tlb.h --idl ${out_dir}/${name}.idl
    DEPENDS ${abs} ${VELCOM_TLC}
    COMMENT "Type library ${source} as IDL"
    VERBATIM)
  add_custom_command(
    OUTPUT ${out_dir}/${name}.tlb
    COMMAND ${CMAKE_COMMAND} -E env WIDL_TIME_OVERRIDE=0
            ${VELMORA_WIDL} -t -o ${out_dir}/${name}.tlb
            -I ${VELMORA_PLATFORM_IDL_DIR} -I ${VELMORA_TYPELIB_DIR} -L ${VELMORA_STDOLE_DIR} -L ${VELMORA_TYPELIB_DIR}
            ${out_dir}/${name}.idl
    # A coclass implementing an imported interface: see platform/com/tools/imports_relink.h.
    COMMAND ${VELCOM_TLC} ${abs} --relink-imports ${out_dir}/${name}.tlb
    DEPENDS ${out_dir}/${name}.idl ${VELCOM_TLC}
    COMMENT "Compiling type library ${name}.tlb"
    VERBATIM)
  # (not the .idl itself: a target would take it for a source of its own)
  set(velmora_idl_outputs ${out_dir}/${stem}_tlb.h ${out_dir}/${name}.tlb PARENT_SCOPE)
endfunction()

# velcom_typelib(TARGET SOURCE): the type library compiled by the platform's
# compiler and embedded in TARGET as resource TYPELIB 1; TARGET gets the
# header <stem>_tlb.h.
function(velcom_typelib target source)
  get_filename_component(stem ${source} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/typelib)
  velmora_idl(${source} ${dir} ${stem})
  file(CONFIGURE OUTPUT ${dir}/${stem}_typelib.rc CONTENT "1 TYPELIB \"${dir}/${stem}.tlb\"\n")
  set_source_files_properties(${dir}/${stem}_typelib.rc PROPERTIES OBJECT_DEPENDS ${dir}/${stem}.tlb)
  target_sources(${target} PRIVATE ${velmora_idl_outputs} ${dir}/${stem}_typelib.rc)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# velmora_imported_typelib(SOURCE FILE_NAME): a type library other type
# libraries import as FILE_NAME (for example "MSADDNDR.DLL"), compiled into
# VELMORA_TYPELIB_DIR under that name; its header is there too.
function(velmora_imported_typelib source file_name)
  get_filename_component(name ${file_name} NAME_WE)
  velmora_idl(${source} ${VELMORA_TYPELIB_DIR} ${name})
  add_custom_command(
    OUTPUT ${VELMORA_TYPELIB_DIR}/${file_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_TYPELIB_DIR}/${name}.tlb ${VELMORA_TYPELIB_DIR}/${file_name}
    DEPENDS ${VELMORA_TYPELIB_DIR}/${name}.tlb
    VERBATIM)
  # A target whose type library imports it depends on this one.
  string(TOLOWER ${name} target)
  add_custom_target(${target} DEPENDS ${VELMORA_TYPELIB_DIR}/${file_name} ${velmora_idl_outputs})
endfunction()

# PCRE2 from Debian's source package (scripts/windows fetches it), built for
# Windows as a static library; without it the regex engine is the C++
# library's (platform/regex/std_regex.cpp).
if(VELMORA_PCRE2_SOURCE AND EXISTS ${VELMORA_PCRE2_SOURCE}/CMakeLists.txt)
  include(ExternalProject)
  set(pcre2_prefix ${CMAKE_BINARY_DIR}/pcre2)
  set(pcre2_library ${pcre2_prefix}/install/lib/libpcre2-8.a)
  ExternalProject_Add(pcre2_build
    SOURCE_DIR ${VELMORA_PCRE2_SOURCE}
    PREFIX ${pcre2_prefix}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX=${pcre2_prefix}/install -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON
               -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
               -DPCRE2_SUPPORT_JIT=OFF -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF
               -DPCRE2_SUPPORT_LIBREADLINE=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF
    BUILD_BYPRODUCTS ${pcre2_library})
  file(MAKE_DIRECTORY ${pcre2_prefix}/install/include)
  add_library(pcre2_8 STATIC IMPORTED)
  set_target_properties(pcre2_8 PROPERTIES IMPORTED_LOCATION ${pcre2_library}
    INTERFACE_INCLUDE_DIRECTORIES ${pcre2_prefix}/install/include INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
  add_dependencies(pcre2_8 pcre2_build)
  set(VELMORA_REGEX_ENGINE pcre2)
else()
  message(STATUS "PCRE2's source is not at hand: the regular expressions use the C++ library's engine")
  set(VELMORA_REGEX_ENGINE std)
endif()

add_subdirectory(platform/windows)

# The host's interfaces as the add-in is compiled against them: the
# spreadsheet's object model (headers) and Office's (the headers of this
# system's type libraries). The objects are the spreadsheet program's. The
# add-in designer library is compiled as MSADDNDR.DLL, which velmora.dll's
# type library imports (Office registers the real one).
velmora_imported_typelib(${PROJECT_SOURCE_DIR}/platform/office/addin_designer.ridl MSADDNDR.DLL)
add_custom_command(
  OUTPUT ${VELMORA_TYPELIB_DIR}/office_tlb.h
  COMMAND ${VELCOM_TLC} ${PROJECT_SOURCE_DIR}/platform/office/office.ridl --header ${VELMORA_TYPELIB_DIR}/office_tlb.h
  DEPENDS ${PROJECT_SOURCE_DIR}/platform/office/office.ridl ${VELCOM_TLC}
  VERBATIM)
add_custom_target(office_headers DEPENDS ${VELMORA_TYPELIB_DIR}/office_tlb.h)
add_library(velmora_office INTERFACE)
target_include_directories(velmora_office INTERFACE ${VELMORA_TYPELIB_DIR})
add_dependencies(velmora_office msaddndr office_headers)
add_library(velmora_object_model INTERFACE)
target_include_directories(velmora_object_model INTERFACE ${PROJECT_SOURCE_DIR}/platform)

foreach(dir addin schoolinfo validation tools adder tests/windows)
  add_subdirectory(${dir})
endforeach()
target_link_libraries(velmora_addin_dll PRIVATE velmora_windows_drivers)

# What scripts/windows --out installs: the libraries, and beside them the
# data files the native build made (not its samples, nor its own libraries,
# nor the last school's info.txt a run of it may have left).
install(TARGETS velmadd velmora_addin_dll RUNTIME DESTINATION .)
if(VELMORA_NATIVE_BIN_DIR)
  install(DIRECTORY ${VELMORA_NATIVE_BIN_DIR}/ DESTINATION .
    FILES_MATCHING PATTERN "*.txt" PATTERN "*.xml" PATTERN "*.xtr" PATTERN "App.ico" PATTERN "TANVIK*"
    PATTERN "samples" EXCLUDE PATTERN "info.txt" EXCLUDE)
endif()
