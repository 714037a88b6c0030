// rule_patterns RULE_FILE...: every pattern the validation runs (cell
// references, the keyword references and the prefix and middle tests, a
// number with a decimal point, "==", "_", "!="), run over the expression of
// every rule, with what each finds and what replacing does printed. Built
// once per regex engine; the test compares what the two print.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/regex/regex.h"

namespace {

struct Pattern {
  const char* text;
  regex::Options options;
};

// As validation/cell_position.h, keyword_rewriting.cpp and
// expression_evaluation.cpp write them.
const Pattern kPatterns[] = {
    {R"(F1\(\w+\,\w+\,\w+\))", regex::Options::Default},
    {R"(F1\(\w+\,dqdm\,\w+\)\>=\w+\$)", regex::Options::Caseless},
    {R"(\>=\w+\$)", regex::Options::Default},
    {R"(F1\(\w+\,dqdm\,\w+\)\==\w+\%)", regex::Options::Caseless},
    {R"(F1\(\w+\,xxdm\,\w+\)\==\w+\%)", regex::Options::Caseless},
    {R"(\==\b\w+\b\%)", regex::Options::Default},
    {R"(F1\(\w+\,XXLBDM\,\w+\))", regex::Options::Caseless},
    {R"(F1\(\w+\,LSGXDM\,\w+\))", regex::Options::Caseless},
    {R"(F1\(\w+\,DQDM\,\w+\))", regex::Options::Caseless},
    {R"(F1\(\w+\,XXDM\,\w+\))", regex::Options::Caseless},
    {R"(\d+\.{1}\d+)", regex::Options::Default},
    {"==", regex::Options::Default},
    {"_", regex::Options::Default},
    {"!=", regex::Options::Default},
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t rules = 0;
  for (int a = 1; a < argc; ++a) {
    std::ifstream file(argv[a], std::ios::binary);
    if (!file) {
      std::cerr << argv[a] << ": cannot be read\n";
      return 1;
    }
    std::string line;
    while (std::getline(file, line)) {
      const std::size_t quote = line.find('"');
      if (quote == std::string::npos) continue;
      const std::string expression = line.substr(quote);
      ++rules;
      for (const Pattern& pattern : kPatterns) {
        const regex::Regex compiled(pattern.text, pattern.options);
        std::cout << pattern.text << ":";
        for (const regex::Match& match : compiled.FindAll(expression))
          std::cout << " " << match.offset << "+" << match.length;
        std::cout << " -> " << compiled.ReplaceAll(expression, "#") << "\n";
      }
    }
  }
  std::cout << rules << " rules\n";
  return rules > 0 ? 0 : 1;
}
