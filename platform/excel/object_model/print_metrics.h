#pragma once
// How a sheet is measured on paper, whatever holds the workbook: a
// column's printed width from its width in characters of the standard
// font's digit, the standard row, the margins a sheet prints with when none
// are set, and the faces the cells' texts print in. The stand-in's print
// preview lays sheets out with them (excel/preview/page_layout.h), and the
// backend over LibreOffice gives them to a sheet for its preview, so that
// both print the same page. Points (1/72 inch) throughout.
namespace excel {

// The printed width of a column the file gives in characters: the digit is
// 7 pixels at 96 dpi, and the width already holds the padding.
double ColumnPointsOfCharacters(double characters);
// A column without a width of its own: 64 pixels.
inline constexpr double kStandardColumnPoints = 48;
// A row without a height of its own: the 11-point Song face's row.
inline constexpr double kStandardRowPoints = 13.5;

// The margins a sheet prints with when none are set (0.7 inch left and
// right, 0.75 inch top and bottom).
struct PrintMargins {
  double left = 50.4, right = 50.4, top = 54, bottom = 54;
};

// The faces the cells' texts print in, the first one there is: a Song
// (Ming) face, whatever font the cell names; AR PL UMing (fonts-arphic-uming)
// has TrueType outlines, Noto Serif CJK stands in where it is missing.
inline constexpr const char* kPrintFaces[] = {"AR PL UMing CN", "Noto Serif CJK SC"};

}  // namespace excel
