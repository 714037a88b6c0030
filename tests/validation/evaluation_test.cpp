// The rewriting and evaluation of one expression: keyword tests, cell
// references, the whole-number step and the script engine, over a workbook
// opened in the spreadsheet stand-in.
#include "validation/expression_evaluation.h"
#include "validation/keyword_rewriting.h"
#include "validation/result_list.h"
#include "validation/rule_budget.h"
#include "validation/school_codes.h"
#include "validation/script_engine.h"
#include "validation_fixture.h"

namespace velmora::testing {
namespace {

class Evaluation : public ValidationTest {
 protected:
  void SetUp() override {
    ValidationTest::SetUp();
    WriteFile("d1.txt", {"J1_1|A01|10,3", "J1_1|A02|11,3", "J1_1|A03|12,3", "J1_1|A04|13,3", "J1_2|B01|8,4"});
  }
  // The rows an action adds, as "type|message|cell list".
  std::vector<std::string> Failures(const std::string& action, const char* kind = "1") {
    auto results = CreateResultDataSet();
    thenstringCalc(*results, G(action), kind, G("消息"), "1", Context());
    std::vector<std::string> rows;
    for (results->First(); !results->Eof(); results->Next())
      rows.push_back(U(results->FieldByName(TypeField()).AsString()) + "|" +
                     U(results->FieldByName(MessageField()).AsString()) + "|" +
                     results->FieldByName(kCellInfoField).AsString());
    return rows;
  }
  std::string Result(const std::string& expression) { return U(Evaluate(G(expression), "1", Context()).result); }
};

TEST_F(Evaluation, CellReferencesBecomeTheirNumbers) {
  Input(1, 10, 3, 5);
  Input(1, 11, 3, 7);
  Input(1, 12, 3, 12);
  Input(1, 13, 3, 13);
  Open();
  const auto passing = Evaluate("F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==F1(JB1_1,A03,1)", "1", Context());
  EXPECT_EQ(passing.rewritten, "5+7=12");
  EXPECT_EQ(passing.result, "True");
  EXPECT_TRUE(Failures("F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==F1(JB1_1,A03,1)").empty());

  EXPECT_EQ(Failures("F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==F1(JB1_1,A04,1)"),
            std::vector<std::string>{"强制|消息|1,10,3|1,11,3|1,13,3"});
  EXPECT_EQ(Failures("F1(JB1_1,A01,1)+F1(JB1_1,A02,1)==F1(JB1_1,A04,1)", "0"),
            std::vector<std::string>{"提示|消息|1,10,3|1,11,3|1,13,3"});
  // The same reference twice is looked up twice and listed twice.
  EXPECT_EQ(Failures("F1(JB1_1,A01,1)+F1(JB1_1,A01,1)==F1(JB1_1,A04,1)"),
            std::vector<std::string>{"强制|消息|1,10,3|1,10,3|1,13,3"});
  // An empty cell counts as 0; a row shift reaches the cells below.
  EXPECT_EQ(Evaluate("F1(JB1_2,B01,1)+F1(JB1_1,A01,4)", "1", Context()).rewritten, "0+13");
  // "!=" and a former "-" (now "_") become VBScript's "<>" and "-".
  EXPECT_EQ(Evaluate("F1(JB1_1,A04,1)_F1(JB1_1,A01,1)!=8", "1", Context()).rewritten, "13-5<>8");
  // No references: the engine alone decides.
  EXPECT_EQ(Result("2>1"), "True");
  EXPECT_EQ(Result("7*6"), "42");
}

TEST_F(Evaluation, FailuresOfTheFinalEvaluationPassQuietly) {
  Input(1, 10, 3, 5);
  Open();
  for (const char* action : {"F1(JB1_1,A01,1)==(5", "F1(JB1_1,A01,1)/0=1", "f1(JB1_1,A01,1)=5", "\"a\"*2=0"}) {
    EXPECT_EQ(Result(action), "") << action;
    EXPECT_TRUE(Failures(action).empty()) << action;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Evaluation, CellsThatAreNoPositiveNumbersStopWithTheirRowAndColumn) {
  Input(1, 10, 3, -3);
  Input(1, 11, 3, "abc");
  Input(1, 12, 3, "６６４３２.５");  // full-width digits: a text
  Input(1, 13, 3, "  ");
  Open();
  const std::string message = "填报数据只能为正整数,请检查填报的数据！";
  struct Case {
    int sheet, row, column;
    const char* error;  // empty: no error
    double value;
  } cases[] = {
      {1, 10, 3, "10,3", 0}, {1, 11, 3, "11,3", 0}, {1, 12, 3, "12,3", 0},
      {1, 13, 3, "", 0},      // blanks only: 0
      {1, 14, 3, "", 0},      // empty
      {9, 14, 3, "14,3", 0},  // a sheet the workbook does not have
  };
  for (const Case& c : cases) {
    if (!*c.error) {
      EXPECT_EQ(GetCellInfo(Excel(), c.sheet, c.row, c.column), c.value);
      continue;
    }
    try {
      GetCellInfo(Excel(), c.sheet, c.row, c.column);
      ADD_FAILURE() << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(U(e.what()), message + c.error);
    }
  }
  // The error leaves the evaluation.
  EXPECT_THROW(Failures("F1(JB1_1,A01,1)==5"), std::runtime_error);
  // A reference without a position-file line: the empty position has no items.
  EXPECT_THROW(Failures("F1(JB1_1,NONE,1)==5"), std::out_of_range);
}

TEST_F(Evaluation, DecimalNumbersAndWholeNumbers) {
  Input(1, 10, 3, 12.5);
  Input(1, 11, 3, 12.4);
  Open();
  // 12.5 goes to the even 12: the two compare equal.
  EXPECT_EQ(Evaluate("F1(JB1_1,A01,1)==F1(JB1_1,A02,1)", "1", Context()).rewritten, "12=12");
  EXPECT_TRUE(Failures("F1(JB1_1,A01,1)==F1(JB1_1,A02,1)").empty());
  // ">=" is never reduced; in parentheses or with a further comparison the
  // equation is left whole to the final evaluation, which fails it.
  EXPECT_EQ(Failures("F1(JB1_1,A02,1)>=F1(JB1_1,A01,1)").size(), 1u);
  EXPECT_EQ(Failures("(F1(JB1_1,A01,1)==F1(JB1_1,A02,1))").size(), 1u);
  EXPECT_EQ(Failures("F1(JB1_1,A01,1)==F1(JB1_1,A02,1) And 3==3").size(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Evaluation, ParseIntReducesOnlyPlainEquations) {
  struct Case {
    const char *expression, *result;
  } cases[] = {
      {"12.4+3.3=15.7", "16=16"},
      {"12.5=12.4", "12=12"},
      {"2.5=3.5", "2=4"},
      {"0.5=1", "0=1"},
      {"12=12", "12=12"},  // no decimal number: unchanged
      {"12.5>=12.4", "12.5>=12.4"},
      {"12.5<=12.4", "12.5<=12.4"},
      {"12.5<>12.4", "12.5<>12.4"},
      {"12.5>12.4", "12.5>12.4"},  // no "="
      {"(12.5=12.4)", "(12.5=12.4)"},
      {"12.5=12.4 And 3=3", "12.5=12.4 And 3=3"},
      {"12.5=(1", "12.5=(1"},
      {"12.5=\"x\"", "12.5=\"x\""},
      {"=12.5", "=12.5"},
      {"12.5=2>1", "12.5=2>1"},  // "2>1" gives True, no number
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.expression), c.result) << c.expression;
}

TEST_F(Evaluation, SchoolCodesAndKeywordReferences) {
  Open();
  EXPECT_EQ(GetDqDm(Excel()), "41010200");
  EXPECT_EQ(GetLsgxDm(Excel()), "21");
  EXPECT_EQ(GetXxlbDm(Excel()), "112");
  EXPECT_EQ(GetXxdm(Excel()), "11069");
  struct Case {
    const char *expression, *rewritten;
  } cases[] = {
      {"F1(JB1_1,XXDM,1)>=10000", "11069>=10000"},
      {"F1(JB1_1,xxdm,1)>=10000", "11069>=10000"},
      {"f1(JB1_1,Xxdm,1)>=10000", "11069>=10000"},  // keyword references ignore case, even of F1
      {"F1(JB1_1,XXLBDM,1)==115", "112==115"},
      {"F1(JB1_1,LSGXDM,1)>=20 And F1(JB1_1,DQDM,1)<=82000000", "21>=20 And 41010200<=82000000"},
      {"F1(JB1_1,dqdm,1)>=02$", "True"},
      {"F1(JB1_1,dqdm,1)>=01$", "False"},
      {"F1(JB1_1,dqdm,1)>=03$ Or F1(JB1_1,dqdm,1)>=02$", "False Or True"},
      {"F1(JB1_1,dqdm,1)>=02$ Or F1(JB1_1,dqdm,1)>=03$", "True Or False"},
      {"F1(JB1_1,dqdm,1)==4101%", "True"},
      {"F1(JB1_1,dqdm,1)==42%", "False"},
      {"F1(JB1_1,xxdm,1)==1%", "True"},
      {"F1(JB1_1,xxdm,1)==111%", "False"},
      // A region-code prefix test leaves the school-code one to the "xxdm"
      // step, whose leftover "==" and "%" the engine fails on.
      {"F1(JB1_1,dqdm,1)==41% And F1(JB1_1,xxdm,1)==1%", "True And 11069==1%"},
      {"F1(JB1_1,A01,1)==5", "F1(JB1_1,A01,1)==5"},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteKeywords(c.expression, Excel()), c.rewritten) << c.expression;
  EXPECT_EQ(ReplaceOtherKeyWords("F1(JB1_1,XXDM,1)", "lsgxdm", Excel()), "F1(JB1_1,XXDM,1)");
  EXPECT_EQ(Result("F1(JB1_1,dqdm,1)==41% And F1(JB1_1,xxdm,1)==1%"), "");
}

struct SchoolCase {
  const char* info;
  const char* expression;
  const char* rewritten;  // nullptr: the rule is given up, the code named in the reason
};

class SchoolCodes : public ValidationTest, public ::testing::WithParamInterface<SchoolCase> {};

TEST_P(SchoolCodes, TestsOfTheSchoolsCodes) {
  ModelSheet(1).SetValue(40, 1, xlsx::Value::Text(GetParam().info));
  Open();
  if (GetParam().rewritten) {
    EXPECT_EQ(RewriteKeywords(GetParam().expression, Excel()), GetParam().rewritten);
    return;
  }
  try {
    RewriteKeywords(GetParam().expression, Excel());
    ADD_FAILURE() << "pasted";
  } catch (const RuleNotEvaluated& given_up) {
    EXPECT_NE(U(given_up.what()).find("不能代入规则"), std::string::npos) << U(given_up.what());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SchoolCodes,
    ::testing::Values(
        SchoolCase{"2010|41010200|21|112|12345|x", "F1(JB1_1,xxdm,1)==12%", "True"},
        SchoolCase{"2010|41010200|21|112|12345|x", "F1(JB1_1,xxdm,1)==123456%", "False"},
        SchoolCase{"2010|41010200|21|112|12345|x", "F1(JB1_1,xxdm,1)==13%", "False"},
        SchoolCase{"2010|41010200|21|112|12345|x", "F1(JB1_1,xxdm,1)==12345%", "True"},
        // A region code of 5 bytes fails every middle test.
        SchoolCase{"2010|41012|21|112|12345|x", "F1(JB1_1,dqdm,1)>=01$", "False"},
        SchoolCase{"2010|41012|21|112|12345|x", "F1(JB1_1,dqdm,1)>=1$", "False"},
        // A 6-byte region code: its 5th to third-to-last bytes are empty.
        SchoolCase{"2010|410102|21|112|12345|x", "F1(JB1_1,dqdm,1)>=02$", "False"},
        // The codes of their lengths go in as they are (a category code has
        // 2 or 3 digits, leading zeros stay).
        SchoolCase{"2010|00010200|21|91|01234|x", "F1(JB1_1,XXLBDM,1)==91 And F1(JB1_1,DQDM,1)<1 And F1(JB1_1,XXDM,1)",
                   "91==91 And 00010200<1 And 01234"},
        // A code that is no code would change the rule it is pasted into.
        SchoolCase{"2010|41010200|21|112|99999 Or 15000|x", "F1(JB1_1,XXDM,1)>=10000 And F1(JB1_1,XXDM,1)<20000",
                   nullptr},
        SchoolCase{"2010|41010200|21|112|99999-88000|x", "F1(JB1_1,XXDM,1)<20000", nullptr},
        SchoolCase{"2010|99010200-88000000|21|112|12345|x", "F1(JB1_1,DQDM,1)<=82000000", nullptr},
        SchoolCase{"2010|4101.200|21|112|12345|x", "F1(JB1_1,DQDM,1)<=82000000", nullptr},
        SchoolCase{"2010|41010200|2|112|12345|x", "F1(JB1_1,LSGXDM,1)>=20", nullptr},
        SchoolCase{"2010|41010200|21|1121|12345|x", "F1(JB1_1,XXLBDM,1)==115", nullptr},
        SchoolCase{"2010|41010200|21|112|1234|x", "F1(JB1_1,XXDM,1)>=10000", nullptr},
        // An empty field: the items shift, the codes come from the wrong
        // items, and such a code is not pasted either.
        SchoolCase{"2010||21|112|12345|x", "F1(JB1_1,DQDM,1)", nullptr},
        SchoolCase{"2010||21|112|12345|x", "F1(JB1_1,XXDM,1)", nullptr},
        // An empty A40: no codes at all.
        SchoolCase{"", "F1(JB1_1,XXDM,1)==1", nullptr},
        // A reading of a code that is not pasted is no paste: only a
        // reference of its keyword is refused.
        SchoolCase{"2010|41010200|21|112|99999 Or 15000|x", "F1(JB1_1,LSGXDM,1)>=20", "21>=20"}));

TEST_F(Evaluation, SchoolCodesCannotCreateObjects) {
  // A40 is the school's to write: a "code" pasted into a rule must not create
  // an object (and load its library). Such a code is no code and is not
  // pasted; were it pasted, the engine runs in the safe subset, where the
  // creation fails.
  ModelSheet(1).SetValue(
      40, 1, xlsx::Value::Text("2010|41010200|21|112|TypeName(CreateObject(\"MSScriptControl.ScriptControl\"))|x"));
  Open();
  EXPECT_THROW(Result("F1(JB1_1,xxdm,1)"), RuleNotEvaluated);
  EXPECT_EQ(Result("TypeName(CreateObject(\"MSScriptControl.ScriptControl\"))"), "");
  EXPECT_EQ(Result("1+1=2"), "True");
}

TEST_F(Evaluation, ARuleOverItsTimeIsGivenUp) {
  Open();
  // Long enough to take far more than a millisecond, in the engine and in the
  // rewriting alike.
  std::string sum = "1";
  for (int i = 0; i < 200000; ++i) sum += "+1";
  ValidationContext context = Context();
  context.budget = std::make_shared<RuleBudget>(std::chrono::milliseconds(1));
  context.engines = std::make_shared<ScriptEngines>(context.budget);
  context.budget->Start();
  try {
    Evaluate(G(sum + "=200001"), "1", context);
    ADD_FAILURE() << "evaluated";
  } catch (const RuleNotEvaluated& given_up) {
    EXPECT_EQ(U(given_up.what()), "规则的计算超过了0.001秒的时限，未能校验");
  }
  // Without a rule running there is no budget; with time enough, the same
  // rule is evaluated.
  context.budget->Stop();
  EXPECT_EQ(Evaluate(G(sum + "=200001"), "1", context).result, "True");
  context.budget = std::make_shared<RuleBudget>(std::chrono::seconds(60));
  context.engines = std::make_shared<ScriptEngines>(context.budget);
  context.budget->Start();
  EXPECT_EQ(Evaluate(G(sum + "=200001"), "1", context).result, "True");
}

TEST_F(Evaluation, TooShortAnInformationStringStops) {
  ModelSheet(1).SetValue(40, 1, xlsx::Value::Text("2010|41010200|21"));
  Open();
  EXPECT_EQ(GetLsgxDm(Excel()), "21");
  EXPECT_THROW(GetXxdm(Excel()), std::out_of_range);
  EXPECT_THROW(Failures("F1(JB1_1,XXDM,1)>=10000"), std::out_of_range);
}

TEST_F(Evaluation, AnEngineThatCannotBeCreatedStops) {
  ASSERT_EQ(CallExport("velscript.dll", "DllUnregisterServer"), com::S_OK);
  Open();
  EXPECT_THROW(ScriptEngine{}, com::ComError);
  EXPECT_THROW(Failures("1=1"), com::ComError);
}

}  // namespace
}  // namespace velmora::testing
