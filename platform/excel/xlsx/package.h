#pragma once
// A workbook's package: the zip file unpacked into its parts, within the
// reader's bounds, and parts packed into a zip file again. Functions only; no
// state.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/xlsx/model.h"

namespace xlsx {

// Every part of a package, by name, in package order.
using Parts = std::vector<std::pair<std::string, std::string>>;

// A part by name, exactly or else ignoring case; nullptr when absent.
const std::string* FindPart(const Parts& parts, const std::string& name);

// The parts of the package bytes (name: the file's, for messages). Throws
// Error: NotPackage (no zip or a damaged one), Malformed (a part twice),
// TooLarge (beyond limits).
Parts Unzip(std::string_view bytes, const std::string& name, const Limits& limits);

// The package of the parts, in their order (deflated, dated as other writers
// date them). Throws Error(Io) when zlib fails.
std::string Zip(const std::vector<std::pair<std::string, const std::string*>>& parts);

}  // namespace xlsx
