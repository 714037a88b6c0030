// The same regular expressions over the C++ library's <regex> (ECMAScript
// grammar), where PCRE2 is not at hand: the Windows build, whose compiler
// comes without it. The program's patterns (cell references, keyword tests,
// "==", "!=", "_", a number with a decimal point) mean the same in both
// grammars; "\w" and case are ASCII's in the "C" locale the add-in keeps.
#include <regex>

#include "regex.h"

namespace regex {

struct Regex::Compiled {
  std::regex code;
};

Regex::Regex(std::string_view pattern, Options options)
    : pattern_(pattern), options_(options), compiled_(std::make_unique<Compiled>()) {
  auto flags = std::regex::ECMAScript;
  if (options == Options::Caseless) flags |= std::regex::icase;
  try {
    compiled_->code = std::regex(pattern_, flags);
  } catch (const std::regex_error& e) {
    // The library does not say where it stopped.
    throw CompileError(e.what(), 0, pattern_);
  }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Match> Regex::Find(std::string_view subject, std::size_t start) const {
  if (start > subject.size()) return std::nullopt;
  std::cmatch found;
  const auto flags = start > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
  try {
    if (!std::regex_search(subject.data() + start, subject.data() + subject.size(), found, compiled_->code, flags))
      return std::nullopt;
  } catch (const std::regex_error& e) {
    throw MatchError(std::string(e.what()) + " while matching \"" + pattern_ + "\"");
  }
  Match match;
  match.offset = start + static_cast<std::size_t>(found.position(0));
  match.length = static_cast<std::size_t>(found.length(0));
  match.text = found.str(0);
  for (std::size_t i = 1; i < found.size(); ++i) match.groups.push_back(found[i].matched ? found.str(i) : std::string());
  return match;
}

}  // namespace regex
