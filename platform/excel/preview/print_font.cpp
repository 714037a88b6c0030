#include "excel/preview/print_font.h"

#include <pango/pangocairo.h>

#include "excel/preview/page_layout.h"

namespace excel::preview {

namespace {

// The print faces (page_layout.h), then any serif face. (cairo 1.16 loses
// memory with every PDF that embeds a CFF font such as Noto CJK.) The Song
// face has no bold cut: fontconfig emboldens it.
const std::string& FontFamily() {
  static const std::string family = [] {
    std::string faces;
    for (const char* face : kPrintFaces) faces += std::string(face) + ",";
    return faces + "serif";
  }();
  return family;
}

struct ObjectDeleter {
  void operator()(void* o) const { g_object_unref(o); }
};

}  // namespace

FontDescription DescriptionOf(const xlsx::Font& font) {
  FontDescription description(pango_font_description_from_string(FontFamily().c_str()));
  pango_font_description_set_absolute_size(description.get(),
                                           (font.size > 0 ? font.size : 11) * PANGO_SCALE);
  pango_font_description_set_weight(description.get(),
                                    font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return description;
}

void SetText(PangoLayout* layout, const xlsx::Font& font, const std::string& text,
             double wrap_width) {
  const FontDescription description = DescriptionOf(font);
  pango_layout_set_font_description(layout, description.get());
  pango_layout_set_single_paragraph_mode(layout, wrap_width <= 0);
  pango_layout_set_width(layout, wrap_width > 0 ? static_cast<int>(wrap_width * PANGO_SCALE) : -1);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
}

void SetUnhinted(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

TextSize MeasureText(const xlsx::Font& font, const std::string& text, double wrap_width) {
  std::unique_ptr<PangoFontMap, ObjectDeleter> font_map(pango_cairo_font_map_new());
  std::unique_ptr<PangoContext, ObjectDeleter> context(
      pango_font_map_create_context(font_map.get()));
  SetUnhinted(context.get());
  std::unique_ptr<PangoLayout, ObjectDeleter> layout(pango_layout_new(context.get()));
  SetText(layout.get(), font, text, wrap_width);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace excel::preview
