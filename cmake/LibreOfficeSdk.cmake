# The LibreOffice SDK from Debian's libreoffice-dev: the UNO runtime
# libraries and the office API headers, generated into the build folder with
# cppumaker (about a second; nothing generated is kept in the sources).
#
#   include(cmake/LibreOfficeSdk.cmake)
#   target_link_libraries(mine PRIVATE LibreOffice::uno)
#
# Sets VELMORA_LIBREOFFICE (ON when the SDK and the office are installed),
# LIBREOFFICE_PROGRAM_DIR (soffice, unopkg) and LIBREOFFICE_SDK_DIR.
set(LIBREOFFICE_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice's program folder")
set(LIBREOFFICE_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "LibreOffice's SDK folder")

set(VELMORA_LIBREOFFICE OFF)
find_program(LIBREOFFICE_CPPUMAKER cppumaker PATHS ${LIBREOFFICE_SDK_DIR}/bin NO_DEFAULT_PATH)
find_path(LIBREOFFICE_INCLUDE_DIR sal/config.h PATHS /usr/include/libreoffice NO_DEFAULT_PATH)
if(LIBREOFFICE_CPPUMAKER AND LIBREOFFICE_INCLUDE_DIR AND EXISTS ${LIBREOFFICE_PROGRAM_DIR}/soffice.bin)
  set(VELMORA_LIBREOFFICE ON)
endif()

if(VELMORA_LIBREOFFICE AND NOT TARGET LibreOffice::uno)
  set(_types
    ${LIBREOFFICE_PROGRAM_DIR}/types.rdb
    ${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb
    ${LIBREOFFICE_PROGRAM_DIR}/types/oovbaapi.rdb)
  set(_out ${CMAKE_BINARY_DIR}/libreoffice-api)
  add_custom_command(
    OUTPUT ${_out}/stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_out}/inc
    COMMAND ${LIBREOFFICE_CPPUMAKER} -Gc -O${_out}/inc ${_types}
    COMMAND ${CMAKE_COMMAND} -E touch ${_out}/stamp
    DEPENDS ${_types}
    COMMENT "Generating the office API headers with cppumaker"
    VERBATIM)
  add_custom_target(libreoffice_api_headers DEPENDS ${_out}/stamp)

  add_library(libreoffice_uno INTERFACE)
  add_library(LibreOffice::uno ALIAS libreoffice_uno)
  add_dependencies(libreoffice_uno libreoffice_api_headers)
  target_include_directories(libreoffice_uno SYSTEM INTERFACE ${LIBREOFFICE_INCLUDE_DIR} ${_out}/inc)
  target_compile_definitions(libreoffice_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
  # The UNO libraries find the office's own libraries beside them only when
  # loaded from the program folder (their run path is $ORIGIN).
  target_link_options(libreoffice_uno INTERFACE "-Wl,-rpath,${LIBREOFFICE_PROGRAM_DIR}")
  target_link_libraries(libreoffice_uno INTERFACE
    ${LIBREOFFICE_SDK_DIR}/lib/libuno_cppuhelpergcc3.so
    ${LIBREOFFICE_SDK_DIR}/lib/libuno_cppu.so
    ${LIBREOFFICE_SDK_DIR}/lib/libuno_salhelpergcc3.so
    ${LIBREOFFICE_SDK_DIR}/lib/libuno_sal.so)
endif()
