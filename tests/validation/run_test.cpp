// The run of a rule file: the loop with its error message, the result list
// sorted mandatory first, and the validation flag B40.
#include "addin/text/text_file.h"
#include "validation/county_summary.h"
#include "validation/result_list.h"
#include "validation/rule_run.h"
#include "validation/validation_flag.h"
#include "validation_fixture.h"

namespace velmora::testing {
namespace {

class RuleRun : public ValidationTest {
 protected:
  void SetUp() override {
    ValidationTest::SetUp();
    WriteFile("d1.txt", {"J1_1|A01|10,3", "J1_1|A02|11,3", "J1_1|A03|12,3"});
    Input(1, 10, 3, 5);
    Input(1, 11, 3, 7);
    Input(1, 12, 3, -1);
  }
  // The rows as "type|message|cell list", in the list's order.
  static std::vector<std::string> Rows(forms::ClientDataSet& results) {
    std::vector<std::string> rows;
    for (results.First(); !results.Eof(); results.Next())
      rows.push_back(U(results.FieldByName(TypeField()).AsString()) + "|" +
                     U(results.FieldByName(MessageField()).AsString()) + "|" +
                     results.FieldByName(kCellInfoField).AsString());
    return rows;
  }
  std::string B40() { return U(base_table::ReadCell(Book().Sheet(1), base_table::kValidationFlagCell)); }
};

TEST_F(RuleRun, FailuresAreListedMandatoryFirst) {
  WriteFile("1.txt", {
                         "提示一,1-001,0,\"=(F1(JB1_1,A01,1)>5)\"",
                         "强制一,1-002,1,\"=(F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==13)\"",
                         "通过,1-003,1,\"=(F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==12)\"",
                         // Conditional: the action only when the condition is "True".
                         "条件不成立,1-004,1,\"WHEN(F1(JB1_1,A01,1)>9)|=(1==2);\"",
                         "条件成立,1-005,1,\"WHEN(F1(JB1_1,A01,1)<9)|=(F1(JB1_1,A02,1)==8);\"",
                         // A condition the engine fails on gives the empty text: no action.
                         "条件出错,1-006,1,\"WHEN(1/0)|=(1==2);\"",
                         "提示二,1-007,0,\"=(1==2)\"",
                     });
  Open();
  RunResult run = JiaoYan("1", Context());
  EXPECT_TRUE(run.outcome.completed);
  EXPECT_EQ(Rows(*run.results), (std::vector<std::string>{"强制|强制一|1,10,3|1,11,3", "强制|条件成立|1,11,3",
                                                          "提示|提示一|1,10,3", "提示|提示二|"}));
  EXPECT_FALSE(CheckIsValidated(*run.results));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RuleRun, AnErrorStopsTheRunWithTheExpressionAndTheErrorText) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;  // empty: the run completes
    std::size_t rows;
  } cases[] = {
      // The third line has three items: the second rule's expression is shown.
      {{"a,1,1,\"=(1==2)\"", "b,2,1,\"=(2==3)\"", "c,3,1", "d,4,1,\"=(1==2)\""},
       "=(2==3)||List index out of bounds (3)", 2},
      // A short first line: "||" and the message alone.
      {{"a,1", "b,2,1,\"=(2==3)\""}, "||List index out of bounds (3)", 0},
      // A negative cell.
      {{"a,1,1,\"=(1==2)\"", "b,2,1,\"=(F1(JB1_1,A03,1)>0)\"", "c,3,1,\"=(1==2)\""},
       "=(F1(JB1_1,A03,1)>0)||填报数据只能为正整数,请检查填报的数据！12,3", 1},
      // A reference without a position-file line.
      {{"b,2,1,\"=(F1(JB1_1,NONE,1)>0)\""}, "=(F1(JB1_1,NONE,1)>0)||List index out of bounds (0)", 0},
      // Blank lines, among the rules and at the end, are skipped.
      {{"a,1,1,\"=(1==2)\"", "", "   ", "b,2,1,\"=(2==3)\"", ""}, "", 2},
  };
  for (const Case& c : cases) {
    WriteFile("1.txt", c.lines);
    if (!book_) Open();
    ui_->Clear();
    RunResult run = JiaoYan("1", Context());
    EXPECT_EQ(run.outcome.completed, c.message.empty()) << c.message;
    EXPECT_EQ(U(run.outcome.message), c.message);
    EXPECT_EQ(Boxes(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(run.results->RecordCount(), static_cast<int>(c.rows)) << c.message;
  }
}

TEST_F(RuleRun, RulesTheEngineCannotEvaluatePassAndAreReported) {
  const std::string deep = std::string(2000, '(') + "1" + std::string(2000, ')');
  WriteFile("1.txt", {
                         "好,1-001,1,\"=(1==2)\"",
                         "条件出错,1-002,1,\"WHEN(1/0)|=(1==2);\"",
                         "杂字节,1-003,1,\"=(F1(JB1_1,A01,1)==5\x01)\"",
                         "太深,1-004,0,\"=(" + deep + "==1)\"",
                         "动作出错,1-005,1,\"WHEN(1==1)|=(1/0==2);\"",
                     });
  Open();
  RunResult run = JiaoYan("1", Context());
  EXPECT_TRUE(run.outcome.completed);
  EXPECT_EQ(run.outcome.rules, 5u);
  EXPECT_EQ(run.results->RecordCount(), 1);
  std::vector<std::string> numbers;
  for (const UnevaluatedRule& rule : run.outcome.not_evaluated) {
    numbers.push_back(rule.number);
    EXPECT_FALSE(rule.error.empty()) << rule.number;
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1-002", "1-003", "1-004", "1-005"}));

  // An empty rule file: a complete run of no rule.
  WriteFile("1.txt", {"", "  "});
  run = JiaoYan("1", Context());
  EXPECT_TRUE(run.outcome.completed);
  EXPECT_EQ(run.outcome.rules, 0u);
  EXPECT_TRUE(run.outcome.not_evaluated.empty());
}

// A county's summary carries "汇总" where a school's codes stand: the rules
// about a school's own codes do not apply to it, and are filed apart; the
// rules on the figures and on the region code run as on any return.
TEST_F(RuleRun, RulesAboutASchoolsOwnCodesDoNotApplyToACountysSummary) {
  WriteFile("1.txt", {
                         "数字,1-001,1,\"=(F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==13)\"",
                         "学校代码,1-002,1,\"=(F1(JB1_1,XXDM,1)>=10000)\"",
                         "类别,1-003,0,\"WHEN(F1(JB1_1,XXLBDM,1)==115)|=(F1(JB1_1,A01,1)>0);\"",
                         "隶属,1-004,1,\"WHEN(F1(JB1_1,lsgxdm,1)>=20)|=(F1(JB1_1,A02,1)==0);\"",
                         "代码开头,1-005,0,\"WHEN(F1(JB1_1,xxdm,1)==5%)|=(1==2);\"",
                         "本级,1-006,0,\"WHEN(F1(JB1_1,dqdm,1)>=02$)|=(F1(JB1_1,A01,1)>9);\"",
                         "地区开头,1-007,1,\"WHEN(F1(JB1_1,dqdm,1)==4101%)|=(F1(JB1_1,A01,1)>9);\"",
                         "地区代码,1-008,1,\"=(F1(JB1_1,DQDM,1)>=11000000 And F1(JB1_1,DQDM,1)<=82000000)\"",
                         // The word alone, outside a keyword reference, is no code.
                         "说明,1-009,0,\"=(1==1 Or \"xxdm\"==\"\")\"",
                     });
  struct Case {
    const char* name;
    const char* a40;
    std::vector<std::string> rows;                // type|message
    std::vector<std::string> not_applicable;      // rule numbers
  } cases[] = {
      {"a school", kInfoString,
       {"强制|数字", "强制|隶属", "强制|地区开头", "提示|本级"}, {}},
      {"a county", "2010|41010200|汇总|汇总|汇总|郑州市中原区|3所学校|河南省郑州市中原区",
       {"强制|数字", "强制|地区开头"}, {"1-002", "1-003", "1-004", "1-005", "1-006"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSheet(1).SetValue(40, 1, xlsx::Value::Text(c.a40));
    Open();
    ui_->Clear();
    RunResult run = JiaoYan("1", Context());
    EXPECT_TRUE(run.outcome.completed);
    EXPECT_EQ(run.outcome.rules, 9u);
    std::vector<std::string> rows, numbers;
    for (run.results->First(); !run.results->Eof(); run.results->Next())
      rows.push_back(U(run.results->FieldByName(TypeField()).AsString()) + "|" +
                     U(run.results->FieldByName(MessageField()).AsString()));
    for (const NotApplicableRule& rule : run.outcome.not_applicable) {
      numbers.push_back(rule.number);
      EXPECT_NE(rule.reason.find("a school's own"), std::string::npos) << rule.reason;
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(numbers, c.not_applicable);
    EXPECT_TRUE(run.outcome.not_evaluated.empty());
    EXPECT_TRUE(Boxes().empty());
    book_.reset();
    excel_.reset();
  }
}

TEST_F(RuleRun, RulesGivenUpAreListedAndKeepTheReturnFromPassing) {
  // A school code that is no code: the rule is given up with its reason, the
  // run goes on, and the return does not pass (B40 emptied), though no rule
  // failed.
  WriteFile("1.txt", {
                         "学校代码,1-034,1,\"=(F1(JB1_1,XXDM,1)>=10000 And F1(JB1_1,XXDM,1)<20000)\"",
                         "好,1-035,1,\"=(1==2)\"",
                     });
  ModelSheet(1).SetValue(40, 1, xlsx::Value::Text("2010|41010200|21|112|99999 Or 15000|x"));
  ModelSheet(1).SetValue(40, 2, xlsx::Value::Text("ok"));
  Open();
  RunResult run = JiaoYan("1", Context());
  EXPECT_TRUE(run.outcome.completed);
  EXPECT_FALSE(run.outcome.Conclusive());
  EXPECT_EQ(run.outcome.rules, 2u);
  EXPECT_EQ(Rows(*run.results), std::vector<std::string>{"强制|好|"});
  ASSERT_EQ(run.outcome.not_evaluated.size(), 1u);
  EXPECT_EQ(run.outcome.not_evaluated[0].number, "1-034");
  EXPECT_TRUE(run.outcome.not_evaluated[0].given_up);
  SetJiaoYanFlagOnExcel(Excel(), *run.results, run.outcome);
  EXPECT_EQ(B40(), "");

  // A rule longer than its time (VELMORA_RULE_TIME_LIMIT, in seconds).
  std::string long_sum = "1";
  for (int i = 0; i < 200000; ++i) long_sum += "+1";
  WriteFile("1.txt", {"太长,1-036,0,\"=(" + long_sum + "==200001)\""});
  setenv("VELMORA_RULE_TIME_LIMIT", "0.001", 1);
  const ValidationContext hurried = Context();
  unsetenv("VELMORA_RULE_TIME_LIMIT");
  RunResult over = JiaoYan("1", hurried);
  EXPECT_FALSE(over.outcome.Conclusive());
  ASSERT_EQ(over.outcome.not_evaluated.size(), 1u);
  EXPECT_TRUE(over.outcome.not_evaluated[0].given_up);

  run.outcome.not_evaluated.push_back(over.outcome.not_evaluated[0]);
  EXPECT_EQ(U(GivenUpMessage(run.outcome)),
            "以下规则未能校验，本表不能通过校验：\n"
            "1-034 A40中的学校代码“99999 Or 15000”不是5位数字，不能代入规则，未能校验\n"
            "1-036 规则的计算超过了0.001秒的时限，未能校验");
}

TEST_F(RuleRun, MissingFilesStopBeforeAnyRule) {
  Open();
  EXPECT_THROW(JiaoYan("1", Context()), FileError);  // no 1.txt
  WriteFile("2.txt", {"a,1,1,\"=(1==2)\""});
  EXPECT_THROW(JiaoYan("2", Context()), FileError);  // no d2.txt: read, not used
  WriteFile("d2.txt", {});
  EXPECT_EQ(JiaoYan("2", Context()).results->RecordCount(), 1);
  WriteFile("3.txt", {"a,1,1,\"=(1==2)\""});  // table 3 does not read d3.txt first
  EXPECT_EQ(JiaoYan("3", Context()).results->RecordCount(), 1);
}

TEST_F(RuleRun, TheFlagIsOkOnlyAfterACompleteRunWithoutMandatoryFailures) {
  struct Case {
    const char* name;
    const char* b40_before;
    std::vector<std::string> rules;
    const char* b40_after;
    int saves;
  } cases[] = {
      {"all pass, B40 empty", "", {"a,1,1,\"=(1==1)\""}, "ok", 1},
      {"all pass, B40 blank", "  ", {"a,1,1,\"=(1==1)\""}, "ok", 1},
      {"all pass, B40 already ok", "ok", {"a,1,1,\"=(1==1)\""}, "ok", 0},
      {"hints only", "", {"a,1,0,\"=(1==2)\""}, "ok", 1},
      {"a mandatory failure", "ok", {"a,1,1,\"=(1==2)\"", "b,2,0,\"=(1==2)\""}, "", 0},
      // Stopped before any mandatory failure: the rules after the error
      // were never checked, so the return is not flagged.
      {"a stopped run", "ok", {"a,1,0,\"=(1==2)\"", "b,2,1,\"=(F1(JB1_1,A03,1)>0)\"", "c,3,1,\"=(1==1)\""}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSheet(1).SetValue(40, 2, xlsx::Value::Text(c.b40_before));
    WriteFile("1.txt", c.rules);
    Open();
    RunResult run = JiaoYan("1", Context());
    excel::fault::Clear();
    SetJiaoYanFlagOnExcel(Excel(), *run.results, run.outcome);
    EXPECT_EQ(B40(), c.b40_after);
    EXPECT_EQ(excel::fault::Calls("Workbook.Save"), c.saves);
    book_.reset();
    excel_.reset();
  }
}

TEST_F(RuleRun, MessagesAreCutAtACharacterAndCellListsKeptWhole) {
  std::string long_message = "a";
  for (int i = 0; i < 300; ++i) long_message += "表";  // GBK: two bytes each, after one odd byte
  std::string action;
  for (int i = 0; i < 60; ++i) action += (i ? "+" : "") + std::string("F1(JB1_1,A01,1)");
  WriteFile("1.txt", {long_message + ",1,1,\"=(" + action + "==0)\""});
  Open();
  RunResult run = JiaoYan("1", Context());
  ASSERT_EQ(run.results->RecordCount(), 1);
  run.results->First();
  const std::string message = run.results->FieldByName(MessageField()).AsString();
  EXPECT_EQ(message.size(), 499u);  // 500 would end in half a character
  EXPECT_EQ(U(message), long_message.substr(0, 1 + 249 * 3));  // UTF-8 here: three bytes each
  const std::string cells = run.results->FieldByName(kCellInfoField).AsString();
  EXPECT_EQ(cells.size(), 60 * 6 + 59u);
  EXPECT_EQ(cells.substr(cells.size() - 7), "|1,10,3");
}

}  // namespace
}  // namespace velmora::testing
