/*
 * Parses condition text into a list of terms and checks the error code, the stored terms and the
 * truth value. The fixture's Parse fills the condition and the unread rest of the text, and
 * Evaluate judges that condition against the variables and the fake pins, so a check refers to the
 * latest Parse. Terms are stored with a combining term after its operands. The right side of a
 * comparison is computed while parsing, so variables used there need their values before Parse.
 */
#include "interp/Condition.h"
#include "FormulaParser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvex {
namespace {

using test::Axes;
using test::ErrorOf;
using test::FormulaParser;

// A signal is on when its index is in the matching set. An index that is not listed reads as off
// and is no error.
class FakeInputs : public ConditionInputs {
public:
    bool GetInput(int index) override { return inputs.count(index) > 0; }
    bool GetOutput(int index) override { return outputs.count(index) > 0; }
    bool GetNet(int index) override { return nets.count(index) > 0; }
    double GetPositionTolerance() override { return 0.01; }

    std::set<int> inputs;
    std::set<int> outputs;
    std::set<int> nets;
};

class ConditionTest : public ::testing::Test {
protected:
    ConditionTest()
    {
        // Inputs 4 and 8, output 3 and net 7 are on. Signals such as #I5 and #O2 serve the tests
        // as ones that are off.
        io_.inputs = {4, 8};
        io_.outputs = {3};
        io_.nets = {7};
    }

    // Parses the text; the error code, 0 when it parses.
    int Parse(const std::string& text)
    {
        FormulaParser parser(text, vars_, axes_);
        const int error = ErrorOf([&] { ParseCondition(parser, condition_, axes_); });
        // ParseCondition stops where the condition ends and raises no error for what follows, so
        // code 0 alone does not mean that all the text was read. The rest is copied because the
        // parser dies with this call.
        rest_ = parser.AtLineEnd() ? "" : std::string(parser.GetCurrentText() + parser.GetColumn());
        return error;
    }

    bool Evaluate() { return condition_.Evaluate(VariableView{vars_, "Real"}, io_); }

    // Declared first, so it is built before the other members and destroyed after them.
    test::TempConfigDir dir_;
    Parameters vars_;
    Axes axes_{"XYZ"};
    FakeInputs io_;
    Condition condition_;
    std::string rest_;
};

TEST_F(ConditionTest, PinTermsAndBrackets)
{
    struct Case {
        const char* text;
        bool result;
        int error;
    };
    // Pin terms compare with 0 or 1 only, and need no blanks around "&" and "|". The index may be
    // an expression: 2*2 reads input 4. A second "!" is accepted only inside a bracket.
    const Case cases[] = {
        {"#I4=1 & #I5=0", true, 0},
        {"#I4=1 & #I5=1", false, 0},
        {"#I4=1&#I5=0", true, 0},
        {"#I5=1|#I8=1", true, 0},
        {"!(#O2=1)", true, 0},
        {"! #O3=1", false, 0},
        {"!(!#O3=1)", true, 0},
        {"!!#O3=1", false, kErrInvalidFormulaVariable},
        {"#N7=1", true, 0},
        {"#N7=0", false, 0},
        {"#I[4]=1", true, 0},
        {"#I[2*2]=1", true, 0},
        {"  ( #I4=0 | #I5=0 ) & #N7=1", true, 0},
        {"#I4=0 | #I5=0 & #N7=0", false, 0}, // "&" binds closer than "|"
        {"(#I4=0 | #I5=0) & !(#N7=0 | #O3=0)", true, 0},
        {"#I4=2", false, kErrInputConditionExpected},
        {"#I4", false, kErrInputConditionExpected},
        {"#I4=", false, kErrInputConditionExpected},
        {"#I4=x", false, kErrInputConditionExpected},
        {"#I[1000]=1", false, kErrIndexOutOfRange},
        {"(#I4=1", false, kErrMissingBracket},
        {"(#I4=1 & ", false, kErrInvalidFormulaVariable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.text), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(Evaluate(), c.result) << c.text;
            EXPECT_EQ(rest_, "") << c.text;
        }
    }
}

TEST_F(ConditionTest, ComparisonsUseThePositionTolerance)
{
    struct Case {
        double value; // of #1
        const char* text;
        bool result;
    };
    // The tolerance of 0.01 widens "=", "<=" and ">=": 2.005 equals 2 and 1.995 is ">= 2", but
    // 1.98 is not. "<>" is the opposite of "=". "<" and ">" are exact, so 2.001 is already "> 2".
    // "&" tests for common bits: 5 & 4 is 4 and true, 3 & 4 is 0 and false.
    const Case cases[] = {
        {2.005, "#1=2", true},    {2.02, "#1=2", false},   {1.995, "#1<2", true}, {1.995, "#1<=2", true},
        {2.005, "#1<=2", true},   {1.995, "#1<>2", false}, {2.02, "#1<>2", true}, {1.995, "#1>=2", true},
        {1.98, "#1>=2", false},   {2.0, "#1>2", false},    {2.001, "#1>2", true}, {2.0, "#1<2", false},
        {5, "#1&4", true},        {3, "#1&4", false},      {4.6, "#1&5", true},   {1e12, "#1&4", false},
        {3, "#1 = 1+2", true},    {3, "#1=#[1]", true},    {3, "X < #1", true},   {7, "P3 <> P4", false},
        {3, "#1>1 & #1<4", true},
    };
    for (const auto& c : cases) {
        // Set before parsing, because a right side such as #[1] is worked out there.
        vars_.SetVar(1, c.value);
        EXPECT_EQ(Parse(c.text), 0) << c.text;
        EXPECT_EQ(Evaluate(), c.result) << c.value << " " << c.text;
    }
}

TEST_F(ConditionTest, LogicalOperatorsNeedABlankAfterAComparison)
{
    vars_.SetVar(1, 1);
    vars_.SetVar(2, 2);
    // "#1=1&#2=2" compares #1 with 1&#2 and leaves "=2" for the caller to reject.
    ASSERT_EQ(Parse("#1=1&#2=2"), 0);
    ASSERT_EQ(condition_.GetTerms().size(), 1u);
    // The "&" joined the numbers bit by bit, and 1 and 2 share no bit.
    EXPECT_EQ(condition_.GetTerms()[0].value, 0); // 1 & 2
    EXPECT_EQ(rest_, "=2");
    ASSERT_EQ(Parse("#1=1 & #2=2"), 0);
    // Two comparisons and the term that combines them.
    EXPECT_EQ(condition_.GetTerms().size(), 3u);
    EXPECT_TRUE(Evaluate());
    EXPECT_EQ(rest_, "");
}

TEST_F(ConditionTest, ComparisonErrors)
{
    // A missing operator and a missing right side have different codes. "A=1" fails because the
    // fixture has only the axes X, Y and Z. An empty text is an error and not an empty condition.
    const std::pair<const char*, int> cases[] = {
        {"#1 2", kErrComparisonExpected},
        {"#1", kErrComparisonExpected},
        {"#1=", kErrNumberExpected},
        {"E=1", kErrInvalidFormulaVariable},
        {"A=1", kErrAxisNotSupported},
        {"#1&10^12", kErrNumberOutOfRange},
        {"#1=SQRT(0-1)", kErrNumberOutOfRange},
        {"", kErrInvalidFormulaVariable},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(Parse(text), error) << text;
}

TEST_F(ConditionTest, SinglePinTerm)
{
    // Start values that differ from the first expected results, so the call has to write both.
    int signal = -1;
    bool expected = false;
    ASSERT_EQ(Parse("#I3=1"), 0);
    EXPECT_TRUE(condition_.GetSinglePinTerm(signal, expected));
    EXPECT_EQ(signal, 3);
    EXPECT_TRUE(expected);
    ASSERT_EQ(Parse("#I3=0"), 0);
    EXPECT_TRUE(condition_.GetSinglePinTerm(signal, expected));
    EXPECT_FALSE(expected);
    // Only a lone input term qualifies. "!#I3=1" is refused too, although it means the same as
    // "#I3=0".
    for (const char* text : {"#I3=1 | #I4=1", "#O3=1", "#N3=1", "#1=1", "!#I3=1"}) {
        ASSERT_EQ(Parse(text), 0) << text;
        EXPECT_FALSE(condition_.GetSinglePinTerm(signal, expected)) << text;
    }
}

TEST_F(ConditionTest, PendingTruthValuesAreBounded)
{
    // Left-nested: two values pending at any time, however long.
    std::string flat = "#I1=1";
    for (int i = 0; i < 100; ++i)
        flat += " | #I1=1";
    EXPECT_EQ(Parse(flat), 0);
    // Each "|" merges its two operands into one value before the next operand comes, so 101
    // operands need no more room than two.
    EXPECT_EQ(condition_.PendingDepth(), 2);

    // Right-nested: every bracket keeps one more value pending.
    const auto nested = [](int levels) {
        // With n levels, n left operands wait while the innermost term is read, which makes n + 1
        // values. One level below kMaxPending therefore just fits, and kMaxPending levels are one
        // too many.
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "#I1=1 | (";
        text += "#I4=1";
        return text + std::string(levels, ')');
    };
    EXPECT_EQ(Parse(nested(Condition::kMaxPending - 1)), 0);
    // Input 1 is off, so the true result comes from the innermost #I4=1 and has passed through all
    // levels.
    EXPECT_TRUE(Evaluate());
    EXPECT_EQ(Parse(nested(Condition::kMaxPending)), kErrFormulaTooComplex);
    // Brackets alone leave no operand waiting, yet their depth is limited as well and gives the
    // same error.
    EXPECT_EQ(Parse(std::string(100000, '(') + "#I4=1" + std::string(100000, ')')), kErrFormulaTooComplex);
}

TEST_F(ConditionTest, ACopyStaysValidWhenTheOriginalIsRefilled)
{
    ASSERT_EQ(Parse("#I4=1 & #O3=1"), 0);
    const Condition kept = condition_;
    ASSERT_EQ(Parse("#I4=0"), 0);
    EXPECT_FALSE(Evaluate());
    // The copy owns its terms: it still holds both after the original was refilled with a
    // condition that is false.
    EXPECT_TRUE(kept.Evaluate(VariableView{vars_, "Real"}, io_));
    condition_.Clear();
    EXPECT_TRUE(condition_.IsEmpty());
    // An empty condition is false, so a caller that treats "no condition" as fulfilled has to ask
    // IsEmpty first.
    EXPECT_FALSE(Evaluate());
}

TEST(ConditionTerms, AddedDirectly)
{
    Condition condition;
    condition.AddPinTerm(3, 1, true); // not a pin kind: nothing appended
    EXPECT_TRUE(condition.IsEmpty());
    condition.AddPinTerm(kNetTerm, 2, false);
    condition.AddCompareTerm(5, 1.5, kCompareGreater);
    condition.AddCombineTerm(kCombineOr);
    // Four calls but three terms, as the one with the bad kind was dropped without an error. The
    // combining term comes last, after the two operands it joins.
    ASSERT_EQ(condition.GetTerms().size(), 3u);
    EXPECT_EQ(condition.GetTerms()[1].kind, kCompareTerm);
    EXPECT_EQ(condition.GetTerms()[1].index, 5);
    EXPECT_EQ(condition.GetTerms()[1].value, 1.5);
    EXPECT_EQ(condition.GetTerms()[1].op, kCompareGreater);
    EXPECT_EQ(condition.GetTerms()[2].op, kCombineOr);
}

} // namespace
} // namespace talvex
