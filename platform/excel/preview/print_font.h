#pragma once
// The face the print sets every cell's text in, at the size and weight of
// the cell's font, and the width a text takes in it. The workbooks' fonts
// (宋体 and the like) are not installed here: every font prints in one Song
// face, so that a print looks the same on every machine.
#include <memory>
#include <string>

#include <pango/pango.h>

#include "excel/xlsx/cell_format.h"

namespace excel::preview {

struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// The print's face at the font's size (points), bold when the font is.
FontDescription DescriptionOf(const xlsx::Font& font);

// Lays text out without hinting, so that it measures the same on the page
// and off it.
void SetUnhinted(PangoContext* context);

// Sets a layout to the text in the face of the font: one line, or, with a
// wrap width (points), broken into lines at word or character boundaries.
void SetText(PangoLayout* layout, const xlsx::Font& font, const std::string& text,
             double wrap_width = 0);

struct TextSize {
  double width, height;  // points
};
// The size of the text as SetText lays it out.
TextSize MeasureText(const xlsx::Font& font, const std::string& text, double wrap_width = 0);

}  // namespace excel::preview
