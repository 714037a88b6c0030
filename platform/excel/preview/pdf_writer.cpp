#include "excel/preview/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "excel/preview/cell_boxes.h"
#include "excel/preview/page_layout.h"
#include "excel/preview/print_font.h"

namespace excel::preview {

namespace {

constexpr double kBaselineLift = 2.5;  // the baseline above the cell's bottom edge

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ObjectDeleter {
  void operator()(void* o) const { g_object_unref(o); }
};

void Fill(cairo_t* cr, const Box& box) {
  if (box.color_index == xlsx::kColorIndexNone || box.color_index == 0) return;
  const std::uint32_t rgb = xlsx::PaletteColor(box.color_index);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
  cairo_rectangle(cr, box.rect.x0, box.rect.y0, box.rect.x1 - box.rect.x0, box.rect.y1 - box.rect.y0);
  cairo_fill(cr);
}

// A border edge: the cell's line, as wide as the spreadsheet prints it
// (a thin line is one pixel, a medium two, a thick three).
void Draw(cairo_t* cr, const Line& line) {
  double width = 0.75;
  std::vector<double> dashes;
  switch (line.style) {
    case xlsx::LineStyle::Hair: width = 0.4; break;
    case xlsx::LineStyle::Medium: width = 1.5; break;
    case xlsx::LineStyle::Thick: width = 2.25; break;
    case xlsx::LineStyle::Dotted: dashes = {0.75, 1.5}; break;
    case xlsx::LineStyle::Dashed: dashes = {3, 1.5}; break;
    case xlsx::LineStyle::MediumDashed: width = 1.5, dashes = {6, 3}; break;
    case xlsx::LineStyle::DashDot: dashes = {6, 2, 2, 2}; break;
    case xlsx::LineStyle::MediumDashDot:
    case xlsx::LineStyle::SlantDashDot: width = 1.5, dashes = {6, 2, 2, 2}; break;
    case xlsx::LineStyle::DashDotDot: dashes = {6, 2, 2, 2, 2, 2}; break;
    case xlsx::LineStyle::MediumDashDotDot: width = 1.5, dashes = {6, 2, 2, 2, 2, 2}; break;
    default: break;
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, width);
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  // A double line: two thin lines either side of the edge.
  const std::vector<double> offsets = line.style == xlsx::LineStyle::Double ? std::vector<double>{-1, 1}
                                                                           : std::vector<double>{0};
  for (double offset : offsets) {
    const double dx = line.x0 == line.x1 ? offset : 0, dy = line.y0 == line.y1 ? offset : 0;
    cairo_move_to(cr, line.x0 + dx, line.y0 + dy);
    cairo_line_to(cr, line.x1 + dx, line.y1 + dy);
  }
  cairo_stroke(cr);
}

void Write(cairo_t* cr, PangoLayout* text_layout, const Box& box) {
  if (box.text.text.empty()) return;
  const double room = box.rect.x1 - box.rect.x0 - 2 * kPadding;
  SetText(text_layout, box.font, box.text.text, box.wrap ? room : 0);
  PangoRectangle logical;
  pango_layout_get_extents(text_layout, nullptr, &logical);
  const double width = static_cast<double>(logical.width) / PANGO_SCALE;
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  const double baseline = static_cast<double>(pango_layout_get_baseline(text_layout)) / PANGO_SCALE;
  double x = box.rect.x0 + kPadding;
  if (box.text.align == Align::Right) x = box.rect.x1 - kPadding - width;
  if (box.text.align == Align::Center) x = (box.rect.x0 + box.rect.x1 - width) / 2;
  if (box.wrap) {
    // Every line of a wrapped text is set within the cell the same way.
    pango_layout_set_alignment(text_layout, box.text.align == Align::Right    ? PANGO_ALIGN_RIGHT
                                            : box.text.align == Align::Center ? PANGO_ALIGN_CENTER
                                                                              : PANGO_ALIGN_LEFT);
    x = box.rect.x0 + kPadding;
  }
  double y = box.rect.y1 - kBaselineLift - baseline;  // bottom: the (last) baseline above the bottom edge
  if (box.wrap) y = box.rect.y1 - kPadding - height;
  if (box.vertical == xlsx::VerticalAlignment::Top) y = box.rect.y0 + kPadding;
  if (box.vertical == xlsx::VerticalAlignment::Center || box.vertical == xlsx::VerticalAlignment::Justify ||
      box.vertical == xlsx::VerticalAlignment::Distributed)
    y = (box.rect.y0 + box.rect.y1 - height) / 2;
  cairo_save(cr);
  // Cut off where the text has no more room across; a wrapped text also at the cell's bottom.
  const double top = box.wrap ? box.rect.y0 : std::min(box.rect.y0, y);
  const double bottom = box.wrap ? box.rect.y1 : std::max(box.rect.y1, y + height);
  cairo_rectangle(cr, box.text_room.x0, top, box.text_room.x1 - box.text_room.x0, bottom - top);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, text_layout);
  cairo_restore(cr);
  pango_layout_set_alignment(text_layout, PANGO_ALIGN_LEFT);
}

void Check(cairo_status_t status, const std::string& path) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("the print preview cannot be written to " + path + ": " + cairo_status_to_string(status));
}

}  // namespace

void WritePdf(const xlsx::Worksheet& sheet, const std::string& path) {
  const PageLayout layout = LayOut(sheet);
  const std::vector<Box> boxes = Boxes(sheet, layout);
  const std::vector<Line> lines = BorderLines(sheet, layout);

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create(path.c_str(), layout.paper.width, layout.paper.height));
  Check(cairo_surface_status(surface.get()), path);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, sheet.name().c_str());
  std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
  cairo_t* cr = context.get();
  Check(cairo_status(cr), path);

  // A font map of this print's own: what it caches goes with it.
  std::unique_ptr<PangoFontMap, ObjectDeleter> font_map(pango_cairo_font_map_new());

  for (const Page& page : layout.pages) {
    cairo_save(cr);
    cairo_translate(cr, page.left, page.top);
    cairo_scale(cr, layout.scale, layout.scale);
    if (page.last_row >= page.first_row && page.last_column >= page.first_column) {
      const Rect shown{layout.X(page.first_column), layout.Y(page.first_row), layout.X(page.last_column + 1),
                       layout.Y(page.last_row + 1)};
      cairo_translate(cr, -shown.x0, -shown.y0);
      cairo_rectangle(cr, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
      cairo_clip(cr);
      std::unique_ptr<PangoContext, ObjectDeleter> text_context(pango_font_map_create_context(font_map.get()));
      pango_cairo_update_context(cr, text_context.get());
      SetUnhinted(text_context.get());
      std::unique_ptr<PangoLayout, ObjectDeleter> text_layout(pango_layout_new(text_context.get()));
      for (const Box& box : boxes)
        if (box.rect.Meets(shown)) Fill(cr, box);
      for (const Line& line : lines)
        if (Rect{std::min(line.x0, line.x1) - 2, line.y0 - 2, line.x1 + 2, line.y1 + 2}.Meets(shown)) Draw(cr, line);
      for (const Box& box : boxes)
        if (box.text_room.Meets(shown)) Write(cr, text_layout.get(), box);
    }
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  Check(cairo_status(cr), path);
  context.reset();
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()), path);
}

}  // namespace excel::preview
