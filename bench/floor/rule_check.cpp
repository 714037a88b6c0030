/*
 * Checks a return against the rule files for its kind. CheckReturn reads the codes and the kind
 * from row 40 of the first sheet and loads the position file d<kind>.txt into Rules. It then goes
 * through the rule lines of <kind>.txt. Each quoted expression is tokenized by Rules, its cells'
 * numbers are fetched from the ReturnWorkbook, and it is evaluated by Evaluator with VBScript's
 * precedence and True as -1. A definite false records a failure. An evaluation error or a result
 * that is no comparison lets the rule pass. A Stop ends the run and marks the verdict incomplete.
 */
#include "rule_check.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace floor_bench {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits on LF, CR or CRLF. A final line break adds no empty line, but blank lines in the middle
// are kept: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Empty fields are kept: "a||b" split on '|' gives "a", "" and "b", and the empty text gives one
// empty item.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    items.push_back(text.substr(start, at - start));
  items.push_back(text.substr(start));
  return items;
}

// Changes ASCII a to z only; every other byte, including those of multibyte characters, passes
// through unchanged.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  // A two-byte GBK character takes at most three bytes in UTF-8, so twice the input size leaves
  // room. The resize keeps only what iconv wrote.
  std::string out(gbk.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  char* to = out.data();
  std::size_t in_left = gbk.size(), out_left = out.size();
  iconv(cd, &in, &in_left, &to, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

struct Value {
  double number = 0;
  // Arithmetic results leave this false, so the sum of two comparisons is a plain number.
  bool boolean = false;  // a comparison's result: number -1 (True) or 0 (False)
};

struct EvaluationError {};  // what the script engine fails on: the rule passes

// Cell tokens carry sheet, row and column. Bool tokens carry -1 or 0 in number. Operator and Word
// tokens carry their text.
enum class Kind { Number, Cell, Bool, Operator, Open, Close, Word };
struct Token {
  Kind kind;
  std::string text = {};  // the operator or word
  double number = 0;
  int sheet = 0, row = 0, column = 0;
};

// Thrown for conditions that end the whole run rather than decide one rule; CheckReturn catches it
// and records why.
struct Stop {
  std::string why;
};

// The codes in A40: region, affiliation, school category, school.
struct Codes {
  std::string dqdm, lsgxdm, xxlbdm, xxdm;
};

class Rules {
 public:
  // Each line of d<table>.txt is split on '|'. The key is the first item without its first
  // character, plus '|', plus the second item, all uppercased. The value is the third item, a
  // "row,column" pair that Cell reads. Lines with fewer than three items, or with a first item
  // shorter than two characters, are skipped. For a duplicate key, emplace keeps the first.
  Rules(const std::string& directory, int table) {
    for (const std::string& line :
         Lines(ReadFile(directory + "d" + std::to_string(table) + ".txt"))) {
      const std::vector<std::string> items = Split(line, '|');
      if (items.size() < 3 || items[0].size() < 2) continue;
      positions_.emplace(Upper(items[0].substr(1)) + "|" + Upper(items[1]), items[2]);
    }
  }

  // The tokens of an expression, the cells resolved through the position
  // file and the keyword references replaced by codes and test outcomes.
  // (The rule line's minus signs are read as "_", as the add-in reads them.)
  std::vector<Token> Tokens(const std::string& text, const Codes& codes, bool& decimal) const {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == ' ') {
        ++i;
      } else if (text.compare(i, 3, "F1(") == 0) {
        const std::size_t close = text.find(')', i);
        const std::vector<std::string> args = Split(text.substr(i + 3, close - i - 3), ',');
        i = close + 1;
        if (args.size() != 3) throw EvaluationError{};
        const std::string id = Upper(args[1]);
        if (id == "DQDM" || id == "XXDM" || id == "XXLBDM" || id == "LSGXDM") {
          tokens.push_back(Keyword(text, i, id, codes));
        } else {
          tokens.push_back(Cell(args));
        }
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        char* end = nullptr;
        const double number = std::strtod(text.c_str() + i, &end);
        const std::size_t length = static_cast<std::size_t>(end - (text.c_str() + i));
        decimal |= text.substr(i, length).find('.') != std::string::npos;
        tokens.push_back({Kind::Number, {}, number});
        i += length;
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        std::size_t end = i;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        tokens.push_back({Kind::Word, Upper(text.substr(i, end - i))});
        i = end;
      } else if (c == '(' || c == ')') {
        tokens.push_back({c == '(' ? Kind::Open : Kind::Close});
        ++i;
      } else {
        // '_' becomes '-'. "==" is normalized to "=" and "!=" to "<>". The advance checks "=="
        // explicitly because by then it has shrunk to the one-character "=".
        std::string op(1, c == '_' ? '-' : c);
        for (const char* two : {"==", "!=", "<=", ">=", "<>"})
          if (text.compare(i, 2, two) == 0) op = two;
        if (op == "==") op = "=";
        if (op == "!=") op = "<>";
        i += text.compare(i, 2, "==") == 0 || op.size() == 2 ? 2 : 1;
        tokens.push_back({Kind::Operator, op});
      }
    }
    return tokens;
  }

 private:
  Token Cell(const std::vector<std::string>& args) const {
    // The key is the first argument without its first two characters. The sheet number is read
    // from the key after two more characters, and the third argument is a row offset counting from
    // 1. For example, position "10,4" with offset "3" gives row 10 + 3 - 1 = 12 and column 4.
    const std::string key = args[0].size() > 2 ? args[0].substr(2) : std::string();
    const auto found = positions_.find(Upper(key) + "|" + Upper(args[1]));
    if (found == positions_.end()) throw Stop{"no position for " + args[1]};
    const std::vector<std::string> cell = Split(found->second, ',');
    Token token{Kind::Cell};
    token.sheet = std::atoi(key.size() > 2 ? key.c_str() + 2 : "");
    token.row = std::atoi(cell.at(0).c_str()) + std::atoi(args[2].c_str()) - 1;
    token.column = std::atoi(cell.at(1).c_str());
    return token;
  }

  // F1(…,dqdm,…)>=NN$ (the region's 5th and 6th digits), F1(…,dqdm|xxdm,…)==N%
  // (the code begins with N), or the code itself.
  static Token Keyword(const std::string& text, std::size_t& i, const std::string& id,
                       const Codes& codes) {
    // LSGXDM is the fallback branch of this choice. The special forms apply only when the '$' or
    // '%' directly follows an alphanumeric run. For example, a DQDM of "110105" with ">=05$"
    // compares "05" with "05", which gives a Bool token of -1. Otherwise the code itself must
    // parse fully as a number; an empty or non-numeric code throws EvaluationError.
    const std::string& code = id == "DQDM"     ? codes.dqdm
                              : id == "XXDM"   ? codes.xxdm
                              : id == "XXLBDM" ? codes.xxlbdm
                                               : codes.lsgxdm;
    const bool middle = id == "DQDM" && text.compare(i, 2, ">=") == 0;
    const bool prefix = (id == "DQDM" || id == "XXDM") && text.compare(i, 2, "==") == 0;
    if (middle || prefix) {
      std::size_t end = i + 2;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      if (end < text.size() && text[end] == (middle ? '$' : '%')) {
        const std::string value = text.substr(i + 2, end - i - 2);
        i = end + 1;
        const bool outcome =
            middle ? code.size() >= 6 && code.substr(4, 2) == value : code.rfind(value, 0) == 0;
        return {Kind::Bool, {}, outcome ? -1.0 : 0.0};
      }
    }
    char* end = nullptr;
    const double number = std::strtod(code.c_str(), &end);
    if (code.empty() || *end) throw EvaluationError{};
    return {Kind::Number, {}, number};
  }

  std::unordered_map<std::string, std::string> positions_;
};

// Or > And > Not > comparison > + - > * / > unary minus, as VBScript has them.
class Evaluator {
 public:
  // cells: the values of the cells among the tokens from begin, in order.
  Evaluator(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
            const double* cells)
      : tokens_(tokens), at_(begin), end_(end), cells_(cells) {}

  // Parses one Or-expression over the token range and requires every token in that range to be
  // used. Leftovers, such as a stray ')', throw EvaluationError.
  Value Whole() {
    const Value value = OrExpr();
    if (at_ != end_) throw EvaluationError{};
    return value;
  }

 private:
  // Matches Operator and Word tokens by their text alike, and never looks past end_.
  bool Is(const char* op) const {
    return at_ < end_ && (tokens_[at_].kind == Kind::Operator || tokens_[at_].kind == Kind::Word) &&
           tokens_[at_].text == op;
  }
  static Value Bool(bool b) { return {b ? -1.0 : 0.0, true}; }

  // Two booleans combine logically into -1 or 0. Otherwise both operands are rounded and combined
  // bitwise, as VBScript does: 6 Or 3 gives 7, 6 And 3 gives 2, and Not 0 gives -1.
  Value OrExpr() {
    Value left = AndExpr();
    while (Is("OR")) {
      ++at_;
      const Value right = AndExpr();
      left = left.boolean && right.boolean
                 ? Bool(left.number || right.number)
                 : Value{double(std::llround(left.number) | std::llround(right.number))};
    }
    return left;
  }
  Value AndExpr() {
    Value left = NotExpr();
    while (Is("AND")) {
      ++at_;
      const Value right = NotExpr();
      left = left.boolean && right.boolean
                 ? Bool(left.number && right.number)
                 : Value{double(std::llround(left.number) & std::llround(right.number))};
    }
    return left;
  }
  Value NotExpr() {
    if (!Is("NOT")) return Comparison();
    ++at_;
    const Value value = NotExpr();
    return value.boolean ? Bool(!value.number) : Value{double(~std::llround(value.number))};
  }
  // Comparisons chain from left to right, each result's -1 or 0 feeding the next. For example, 3 >
  // 2 > 1 becomes -1 > 1, which is false.
  Value Comparison() {
    Value left = Sum();
    for (;;) {
      for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
        if (Is(op)) {
          ++at_;
          const double a = left.number, b = Sum().number;
          const std::string o = op;
          left = Bool(o == "="    ? a == b
                      : o == "<>" ? a != b
                      : o == "<"  ? a < b
                      : o == ">"  ? a > b
                      : o == "<=" ? a <= b
                                  : a >= b);
          goto next;
        }
      return left;
    next:;
    }
  }
  // Sums and products drop the boolean flag, so True + 0 is the plain number -1.
  Value Sum() {
    Value left = Product();
    while (Is("+") || Is("-")) {
      const bool plus = tokens_[at_++].text == "+";
      const double right = Product().number;
      left = {plus ? left.number + right : left.number - right};
    }
    return left;
  }
  Value Product() {
    Value left = Unary();
    while (Is("*") || Is("/")) {
      const bool times = tokens_[at_++].text == "*";
      const double right = Unary().number;
      // Division by zero gives no result, so the rule passes rather than fails.
      if (!times && right == 0) throw EvaluationError{};  // division by zero
      left = {times ? left.number * right : left.number / right};
    }
    return left;
  }
  Value Unary() {
    if (Is("-")) {
      ++at_;
      return {-Unary().number};
    }
    if (Is("+")) {
      ++at_;
      return Unary();
    }
    return Primary();
  }
  Value Primary() {
    if (at_ >= end_) throw EvaluationError{};
    const Token& token = tokens_[at_++];
    switch (token.kind) {
      case Kind::Number:
        return {token.number};
      case Kind::Cell:
        // Cell tokens take the next value from cells_ in order. That is why Evaluate starts the
        // right side of '=' after the left side's cells.
        return {cells_[cell_++]};
      case Kind::Bool:
        return Bool(token.number != 0);
      case Kind::Word:
        if (token.text == "TRUE" || token.text == "FALSE") return Bool(token.text == "TRUE");
        throw EvaluationError{};
      case Kind::Open: {
        const Value value = OrExpr();
        if (at_ >= end_ || tokens_[at_++].kind != Kind::Close) throw EvaluationError{};
        return value;
      }
      default:
        throw EvaluationError{};
    }
  }

  // A reference only, so the token vector must outlive the Evaluator. cell_ counts the cells used
  // so far.
  const std::vector<Token>& tokens_;
  std::size_t at_, end_;
  const double* cells_;
  std::size_t cell_ = 0;
};

// The number in a cell: 0 when blank; a text that is no number, or a number
// below 0, stops the run.
double CellNumber(const ReturnWorkbook& book, const Token& cell) {
  // Leading spaces are skipped, and blank or all-space text gives 0. The number must start with a
  // digit and may be followed only by spaces. For example, "  12.5 " gives 12.5, while "12a", "-1"
  // and ".5" all stop the run.
  const std::string& text = book.Text(cell.sheet, cell.row, cell.column);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  char* end = nullptr;
  const double number = std::strtod(text.c_str() + first, &end);
  while (*end == ' ') ++end;
  if (end == text.c_str() + first || *end || number < 0 ||
      !std::isdigit(static_cast<unsigned char>(text[first])))
    throw Stop{"not a number in " + std::to_string(cell.row) + "," + std::to_string(cell.column)};
  return number;
}

// The result of an expression: true, false, or nothing (an evaluation error
// or a result that is no comparison). A plain equation holding a decimal
// compares both sides rounded to whole numbers.
std::optional<bool> Evaluate(const std::string& expression, const Rules& rules, const Codes& codes,
                             const ReturnWorkbook& book) {
  // Every cell is fetched before any evaluation, so a cell that is not a number stops the run even
  // when the expression would not parse. A cell value that is not whole also sets decimal.
  try {
    bool decimal = false;
    const std::vector<Token> tokens = rules.Tokens(expression, codes, decimal);
    std::vector<double> cells;
    std::size_t equals = 0, at = 0, others = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind == Kind::Cell) {
        cells.push_back(CellNumber(book, tokens[i]));
        decimal |= cells.back() != std::floor(cells.back());
      }
      if (tokens[i].kind == Kind::Operator && tokens[i].text == "=") ++equals, at = i;
      if (tokens[i].kind == Kind::Operator &&
          (tokens[i].text == "<>" || tokens[i].text == "<=" || tokens[i].text == ">="))
        ++others;
    }
    // Taken only with exactly one "=" and no "<>", "<=" or ">=". Each side is evaluated on its own
    // and, when both are numbers, rounded to a whole number. For example, a cell holding 10.4 = 10
    // gives 10 == 10, true, where the plain comparison is false. A boolean side or an evaluation
    // error falls back to the full evaluation.
    if (decimal && equals == 1 && others == 0) {
      try {
        const auto left_cells =
            std::count_if(tokens.begin(), tokens.begin() + static_cast<long>(at),
                          [](const Token& t) { return t.kind == Kind::Cell; });
        const Value left = Evaluator(tokens, 0, at, cells.data()).Whole();
        const Value right =
            Evaluator(tokens, at + 1, tokens.size(), cells.data() + left_cells).Whole();
        if (!left.boolean && !right.boolean)
          return std::nearbyint(left.number) == std::nearbyint(right.number);
      } catch (const EvaluationError&) {
      }
    }
    // A result that is no comparison, such as a bare sum, gives no result; otherwise any nonzero
    // number counts as true.
    const Value value = Evaluator(tokens, 0, tokens.size(), cells.data()).Whole();
    if (!value.boolean) return std::nullopt;
    return value.number != 0;
  } catch (const EvaluationError&) {
    return std::nullopt;
  }
}

// "<prefix>(text)<suffix>" -> "text".
std::string Inside(const std::string& text, std::size_t prefix, std::size_t suffix) {
  // Strips the given counts of characters from each end; "abcXYZd" with 3 and 1 gives "XYZ". Text
  // shorter than both counts together gives the empty text, which then evaluates to no result.
  return text.size() >= prefix + suffix ? text.substr(prefix, text.size() - prefix - suffix)
                                        : std::string();
}

}  // namespace

// A stopped run never passes. Hints alone do not make a return fail, only mandatory failures do.
bool Verdict::passed() const {
  if (!completed) return false;
  for (const Failure& failure : failures)
    if (failure.mandatory) return false;
  return true;
}

Verdict CheckReturn(const ReturnWorkbook& book, const std::string& directory) {
  // A40 must begin with "2010", and its '|' fields 1 to 4 give the codes; fields that are missing
  // give empty codes. E40 must name kind 1, 2 or 3. Each of these checks throws a runtime_error,
  // not a Stop.
  const std::string& information = book.Text(1, 40, 1);
  if (information.compare(0, 4, "2010") != 0) throw std::runtime_error("no 2010 return in A40");
  const std::string& name = book.Text(1, 40, 5);  // "基表N.xls"
  int table = 0;
  for (int kind : {1, 2, 3})
    if (name == "\xe5\x9f\xba\xe8\xa1\xa8" + std::to_string(kind) + ".xls") table = kind;
  if (!table) throw std::runtime_error("no known kind in E40");
  const std::vector<std::string> items = Split(information, '|');
  const auto item = [&](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
  const Codes codes{item(1), item(2), item(3), item(4)};

  const Rules rules(directory, table);
  Verdict verdict;
  std::vector<Failure> hints;
  try {
    // In each non-blank line, the text before the first '"' must split on ',' into at least three
    // items. The first item is the GBK message, and the third is "1" for mandatory or anything
    // else for a hint. The expression lies between the first and last '"'. A line that breaks this
    // shape stops the run.
    for (const std::string& line : Lines(ReadFile(directory + std::to_string(table) + ".txt"))) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      const std::vector<std::string> items = Split(line.substr(0, line.find('"')), ',');
      const std::size_t open = line.find('"'), close = line.rfind('"');
      if (items.size() < 3 || open == std::string::npos || close <= open)
        throw Stop{"a rule line without four items"};
      std::string expression = line.substr(open + 1, close - open - 1);
      std::replace(expression.begin(), expression.end(), '-', '_');
      const std::size_t bar = expression.find('|');
      bool failed;
      // With a '|', the part before it, stripped of 5 leading characters and 1 trailing, is the
      // condition, and the part after it, stripped of 2 and 2, is the check. The rule fails only
      // when the condition is definitely true and the check definitely false; no result on either
      // side lets it pass.
      if (bar != std::string::npos) {
        const std::optional<bool> condition =
            Evaluate(Inside(expression.substr(0, bar), 5, 1), rules, codes, book);
        failed = condition == true &&
                 Evaluate(Inside(expression.substr(bar + 1), 2, 2), rules, codes, book) == false;
      } else {
        failed = Evaluate(Inside(expression, 2, 1), rules, codes, book) == false;
      }
      // Mandatory failures go straight into the verdict, while hints are held back.
      if (failed)
        (items[2] == "1" ? verdict.failures : hints)
            .push_back({items[2] == "1", GbkToUtf8(items[0])});
    }
  } catch (const Stop& stop) {
    verdict.completed = false;
    verdict.stop = stop.why;
  }
  // The hints are appended after the mandatory failures, even after a Stop, so mandatory failures
  // are always listed first.
  verdict.failures.insert(verdict.failures.end(), hints.begin(), hints.end());
  return verdict;
}

}  // namespace floor_bench
