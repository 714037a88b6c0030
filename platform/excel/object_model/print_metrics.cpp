#include "excel/object_model/print_metrics.h"

#include <algorithm>
#include <cmath>

namespace excel {

double ColumnPointsOfCharacters(double characters) {
  constexpr int kDigitPixels = 7;
  constexpr double kPointsPerPixel = 0.75;  // 72 points, 96 pixels an inch
  const double pixels =
      std::trunc((256 * characters + std::trunc(128.0 / kDigitPixels)) / 256 * kDigitPixels);
  return std::max(0.0, pixels) * kPointsPerPixel;
}

}  // namespace excel
