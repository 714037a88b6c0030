#pragma once
// What a cell format says about how a cell looks: its font, its borders and
// the alignment of its text, as the styles part holds them (<font>,
// <border>, <alignment>). Plain values: Styles reads them from a format and
// derives a format that differs in one of them.
#include <string>

namespace xlsx {

struct Font {
  std::string name = "宋体";
  double size = 11;  // points
  bool bold = false;
  bool operator==(const Font&) const = default;
};

// The line styles of a border edge, as the file names them.
enum class LineStyle {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot,
};

struct Borders {
  LineStyle left = LineStyle::None, right = LineStyle::None, top = LineStyle::None,
            bottom = LineStyle::None;
  bool operator==(const Borders&) const = default;
};

enum class HorizontalAlignment {
  General,
  Left,
  Center,
  Right,
  Fill,
  Justify,
  CenterContinuous,
  Distributed
};
enum class VerticalAlignment { Top, Center, Bottom, Justify, Distributed };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::General;
  VerticalAlignment vertical = VerticalAlignment::Bottom;
  bool wrap = false;
  bool operator==(const Alignment&) const = default;
};

}  // namespace xlsx
