#include "validation/keyword_rewriting.h"

#include <algorithm>
#include <functional>

#include "addin/text/string_ops.h"
#include "platform/regex/regex.h"
#include "platform/win/code_page.h"
#include "validation/county_summary.h"
#include "validation/rule_budget.h"
#include "validation/school_codes.h"
#include "validation/validation_context.h"

namespace velmora {

namespace {

using regex::Options;

std::string Outcome(bool value) { return value ? "True" : "False"; }

// The start of a text for a message: at most 24 bytes, cut at a character,
// with "…" when cut.
std::string Excerpt(const std::string& text) {
  constexpr std::size_t kMost = 24;
  if (text.size() <= kMost) return text;
  std::size_t end = 0;
  while (end < kMost) {
    const std::size_t next = end + (win::IsLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
    if (next > kMost) break;
    end = next;
  }
  return text.substr(0, end) + Gbk("…");
}

struct KeywordReference {
  const char* keyword;
  const char* pattern;
  std::string (*code)(const workbook::Application&);
  const char* school_own;  // what the code is, when a county has none; nullptr for the region code
  const char* name;  // UTF-8
  std::size_t shortest, longest;  // digits
};

// The lengths are those of the codes: the school code 5 digits and the region
// code 8 (as the school information requires them), the affiliation code 2
// and the school-category code 2 or 3 (as in the code tables).
const KeywordReference kKeywordReferences[] = {
    {"xxlbdm", R"(F1\(\w+\,XXLBDM\,\w+\))", GetXxlbDm, "the school category (XXLBDM)", "学校类别代码", 2, 3},
    {"lsgxdm", R"(F1\(\w+\,LSGXDM\,\w+\))", GetLsgxDm, "the affiliation (LSGXDM)", "隶属关系代码", 2, 2},
    {"dqdm", R"(F1\(\w+\,DQDM\,\w+\))", GetDqDm, nullptr, "地区代码", 8, 8},
    {"xxdm", R"(F1\(\w+\,XXDM\,\w+\))", GetXxdm, "the school code (XXDM)", "学校代码", 5, 5},
};

// The code as it goes into the rule: the digits of a code of its kind.
// Anything else would change the rule (a code "99999 Or 1" turns a failing
// rule into a pass), so the rule is not evaluated.
const std::string& Checked(const std::string& code, const KeywordReference& reference) {
  const bool digits = std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits && code.size() >= reference.shortest && code.size() <= reference.longest) return code;
  const std::string length = std::to_string(reference.shortest) +
                             (reference.longest > reference.shortest ? Gbk("或") + std::to_string(reference.longest)
                                                                      : std::string());
  throw RuleNotEvaluated(Gbk("A40中的") + Gbk(reference.name) + Gbk("“") + Excerpt(code) + Gbk("”不是") + length +
                         Gbk("位数字，不能代入规则，未能校验"));
}

// The region-code middle tests.
std::string ReplaceMiddleTests(std::string expression, const workbook::Application& excel) {
  const std::vector<regex::Match> tests =
      regex::CompiledOnce(R"(F1\(\w+\,dqdm\,\w+\)\>=\w+\$)", Options::Caseless).FindAll(expression);
  if (tests.empty()) return expression;
  RequireSchool(excel, "whether the school is a prefecture's own (the region code's 5th and 6th digits, dqdm>=...$)");
  const std::string region = GetDqDm(excel);
  const regex::Regex& value_pattern = regex::CompiledOnce(R"(\>=\w+\$)");
  for (const regex::Match& test : tests) {
    const std::string value = GetStrBybeginendIndex(value_pattern.Find(test.text)->text, 3, 2);
    const bool equal = region.size() >= 6 && GetStrBybeginendIndex(region, 5, 3) == value;
    expression = regex::ReplaceAll(expression, R"(F1\(\w+\,dqdm\,\w+\)\>=)" + value + R"(\$)", Outcome(equal),
                                   Options::Caseless);
  }
  return expression;
}

// The prefix tests of the region code or, when there is none, of the school code.
std::string ReplacePrefixTests(std::string expression, const workbook::Application& excel) {
  std::string stem = R"(F1\(\w+\,dqdm\,\w+\)\==)";
  auto code = GetDqDm;
  std::vector<regex::Match> tests =
      regex::CompiledOnce(stem + R"(\w+\%)", Options::Caseless).FindAll(expression);
  if (tests.empty()) {
    stem = R"(F1\(\w+\,xxdm\,\w+\)\==)";
    code = GetXxdm;
    tests = regex::CompiledOnce(stem + R"(\w+\%)", Options::Caseless).FindAll(expression);
    if (!tests.empty()) RequireSchool(excel, "the beginning of the school code (xxdm==...%)");
  }
  if (tests.empty()) return expression;
  const std::string code_text = code(excel);
  const regex::Regex& value_pattern = regex::CompiledOnce(R"(\==\b\w+\b\%)");
  for (const regex::Match& test : tests) {
    const std::string value = GetStrBybeginendIndex(value_pattern.Find(test.text)->text, 3, 2);
    const bool begins = code_text.size() >= value.size() && code_text.compare(0, value.size(), value) == 0;
    expression = regex::ReplaceAll(expression, stem + value + "%", Outcome(begins), Options::Caseless);
  }
  return expression;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return win::AnsiUpperCase(text).find(win::AnsiUpperCase(part)) != std::string::npos;
}

}  // namespace

std::string ReplaceOtherKeyWords(std::string_view expression, std::string_view keyword,
                                 const workbook::Application& excel) {
  if (keyword == "%") return ReplacePrefixTests(std::string(expression), excel);
  if (keyword == "$") return ReplaceMiddleTests(std::string(expression), excel);
  for (const KeywordReference& reference : kKeywordReferences)
    if (keyword == reference.keyword) {
      const regex::Regex& pattern = regex::CompiledOnce(reference.pattern, Options::Caseless);
      if (!pattern.IsMatch(expression)) return std::string(expression);
      if (reference.school_own) RequireSchool(excel, reference.school_own);
      return pattern.ReplaceAll(expression, Checked(reference.code(excel), reference));
    }
  return std::string(expression);
}

std::string RewriteKeywords(std::string expression, const workbook::Application& excel) {
  for (const char* keyword : {"%", "$", "xxdm", "xxlbdm", "lsgxdm", "dqdm"})
    if (ContainsIgnoringCase(expression, keyword)) expression = ReplaceOtherKeyWords(expression, keyword, excel);
  return expression;
}

}  // namespace velmora
