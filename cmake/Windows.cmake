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
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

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
    COMMAND ${VELMORA_WIDL} -t -o ${out_dir}/${name}.tlb
            -I ${VELMORA_PLATFORM_IDL_DIR} -I ${VELMORA_TYPELIB_DIR} -L ${VELMORA_STDOLE_DIR} -L ${VELMORA_TYPELIB_DIR}
            ${out_dir}/${name}.idl
    DEPENDS ${out_dir}/${name}.idl
    COMMENT "Compiling type library ${name}.tlb"
    VERBATIM)
  set(velmora_idl_outputs ${out_dir}/${stem}_tlb.h ${out_dir}/${name}.idl ${out_dir}/${name}.tlb PARENT_SCOPE)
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
  add_custom_target(typelib_${name} DEPENDS ${VELMORA_TYPELIB_DIR}/${file_name} ${velmora_idl_outputs})
endfunction()

foreach(dir platform/windows adder tests/windows)
  add_subdirectory(${dir})
endforeach()

# What scripts/windows --out installs: the libraries, and beside them the
# data files the native build made (not its samples, nor its own libraries).
install(TARGETS velmadd RUNTIME DESTINATION .)
if(VELMORA_NATIVE_BIN_DIR)
  install(DIRECTORY ${VELMORA_NATIVE_BIN_DIR}/ DESTINATION .
    FILES_MATCHING PATTERN "*.txt" PATTERN "*.xml" PATTERN "*.xtr" PATTERN "App.ico" PATTERN "TANVIK*"
    PATTERN "samples" EXCLUDE)
endif()
