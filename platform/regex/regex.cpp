// What does not depend on the engine: every match, replacing, the patterns
// compiled once, and the compile error.
#include "regex.h"

#include <map>
#include <mutex>
#include <utility>

namespace regex {

CompileError::CompileError(const std::string& message, std::size_t offset, std::string pattern)
    : std::runtime_error(message + " at offset " + std::to_string(offset) + " of \"" + pattern +
                         "\""),
      message_(message),
      offset_(offset),
      pattern_(std::move(pattern)) {}

std::vector<Match> Regex::FindAll(std::string_view subject, std::size_t start) const {
  std::vector<Match> matches;
  while (auto match = Find(subject, start)) {
    start = match->offset + match->length + (match->length == 0 ? 1 : 0);
    matches.push_back(std::move(*match));
  }
  return matches;
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement) const {
  std::string result(subject);
  std::size_t start = 0;
  while (auto match = Find(result, start)) {
    result.replace(match->offset, match->length, replacement);
    start = match->offset + replacement.size() + (match->length == 0 ? 1 : 0);
  }
  return result;
}

const Regex& CompiledOnce(std::string_view pattern, Options options) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, Options>, Regex, std::less<>> compiled;
  const std::lock_guard lock(mutex);
  auto key = std::make_pair(std::string(pattern), options);
  auto found = compiled.find(key);
  if (found == compiled.end()) found = compiled.emplace(key, Regex(pattern, options)).first;
  return found->second;
}

std::string ReplaceAll(std::string_view subject, std::string_view pattern,
                       std::string_view replacement, Options options) {
  return Regex(pattern, options).ReplaceAll(subject, replacement);
}

}  // namespace regex
