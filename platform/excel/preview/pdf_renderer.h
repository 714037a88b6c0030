#pragma once
// The print renderer: WritePdf and everything under it (cairo, pango,
// fontconfig, freetype, harfbuzz and the X11 client libraries) live in a
// library of their own, libvelmora_print.so beside this one, loaded the first
// time a sheet is printed. A session that prints nothing (most commands) does
// not pay for loading and relocating them.
#include <string>

#include "excel/xlsx/model.h"

namespace excel::preview {

// WritePdf through the renderer library, loaded on the first call and kept
// for the rest of the process. Throws std::runtime_error with a description
// when the library cannot be loaded or the file cannot be written.
void RenderPdf(const xlsx::Worksheet& sheet, const std::string& path);

// The file name of the renderer library and the one function it exports:
// WritePdf, its failure as a description in *error instead of an exception.
inline constexpr char kRendererLibrary[] = "libvelmora_print.so";
inline constexpr char kRendererEntry[] = "velmora_print_write_pdf";
using RendererEntry = bool (*)(const xlsx::Worksheet& sheet, const char* path, std::string* error);

}  // namespace excel::preview
