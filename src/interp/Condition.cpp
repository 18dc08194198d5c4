/*
 * Translates a condition's text into a list of terms in postfix order and evaluates that list on a
 * stack of bits. ConditionReader descends from OR through AND to single factors and appends each
 * operator after its operands, so that Evaluate needs neither brackets nor precedence.
 * ParseCondition finally checks how many results can be pending at once, because the stack is a
 * single 32-bit word. Evaluation has no short cut: every term is read, even when the result is
 * already certain.
 */
#include "interp/Condition.h"

#include "core/Geometry.h"
#include "core/Logging.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

namespace talvex {
namespace {

constexpr int kLogConditionVariables = 0x24;

class ConditionReader {
public:
    ConditionReader(FileParser& parser, Condition& condition, const AxisLetterMap& axes)
        : parser_(parser), condition_(condition), axes_(axes)
    {
    }

    // OR binds weakest: a | b & c is stored as a, b, c, AND, OR. Reading stops at the first other
    // character, which is left to the caller.
    void OrList()
    {
        AndList();
        for (;;) {
            parser_.SkipBlanks();
            if (parser_.CurrentChar() != '|')
                return;
            parser_.Advance();
            AndList();
            // Added after each right operand, which groups from the left: a | b | c becomes a, b,
            // OR, c, OR and never needs more than two pending results.
            condition_.AddCombineTerm(kCombineOr);
        }
    }

private:
    void AndList()
    {
        Factor();
        for (;;) {
            parser_.SkipBlanks();
            if (parser_.CurrentChar() != '&')
                return;
            parser_.Advance();
            Factor();
            condition_.AddCombineTerm(kCombineAnd);
        }
    }

    // A '!' covers just the factor behind it: !a & b is stored as a, NOT, b, AND. Before a bracket
    // it negates the whole bracket, as NOT is added after its content.
    void Factor()
    {
        parser_.SkipBlanks();
        const bool negate = parser_.CurrentChar() == '!';
        if (negate) {
            parser_.Advance();
            parser_.SkipBlanks();
        }
        if (parser_.CurrentChar() == '(') {
            // Lives until the closing bracket has been read and so spans the recursion through
            // OrList.
            const FileParser::Nesting level(parser_);
            parser_.Advance();
            OrList();
            // OrList returns only after skipping blanks, so the bracket is already the current
            // character.
            if (parser_.CurrentChar() != ')')
                RaiseParserError(parser_, kErrMissingBracket);
            parser_.Advance();
        } else {
            Term();
        }
        if (negate)
            condition_.AddCombineTerm(kCombineNot);
    }

    void Term()
    {
        int kind = -1;
        if (parser_.MatchWord("#I"))
            kind = kInputTerm;
        else if (parser_.MatchWord("#O"))
            kind = kOutputTerm;
        else if (parser_.MatchWord("#N"))
            kind = kNetTerm;
        if (kind >= 0) {
            PinTerm(kind);
            return;
        }
        const int variable = ReadVariableNumber(parser_, axes_);
        parser_.SkipBlanks();
        // The first match wins, so "<=" and "<>" must stand before "<", and ">=" before ">";
        // otherwise "<=5" would match "<" and leave "=5". An '&' directly after the variable is
        // the bit test; AndList looks for its own only after a complete term.
        static constexpr std::pair<std::string_view, CompareOp> kOperators[] = {
            {"<=", kCompareLessOrEqual}, {"<>", kCompareNotEqual},       {"<", kCompareLess},
            {"=", kCompareEqual},        {">=", kCompareGreaterOrEqual}, {">", kCompareGreater},
            {"&", kCompareCommonBit},
        };
        int op = -1;
        for (const auto& [text, code] : kOperators) {
            if (parser_.MatchWord(text)) {
                op = code;
                break;
            }
        }
        if (op < 0)
            RaiseParserError(parser_, kErrComparisonExpected);
        parser_.SkipBlanks();
        // The right side becomes a fixed number here, while the variable is kept by its number and
        // read anew at each evaluation.
        const double value = ReadExpression(parser_);
        if (op == kCompareCommonBit && !FitsInt(value))
            RaiseParserError(parser_, kErrNumberOutOfRange);
        condition_.AddCompareTerm(variable, value, op);
    }

    void PinTerm(int kind)
    {
        int index = 0;
        if (parser_.CurrentChar() == '[') {
            index = ReadBracketIndex(parser_);
        } else {
            const double n = parser_.ReadUnsignedInt();
            // Checked while still a double, because converting a value beyond the int range is
            // undefined.
            if (n > INT_MAX)
                RaiseParserError(parser_, kErrIndexOutOfRange);
            index = static_cast<int>(n);
        }
        if (parser_.CurrentChar() != '=')
            RaiseParserError(parser_, kErrInputConditionExpected);
        parser_.Advance();
        // Requiring a digit rules out signs and expressions; the state must be written as 0 or 1.
        if (!IsAsciiDigit(parser_.CurrentChar()))
            RaiseParserError(parser_, kErrInputConditionExpected);
        const double state = parser_.ReadUnsignedInt();
        if (state != 0 && state != 1)
            RaiseParserError(parser_, kErrInputConditionExpected);
        condition_.AddPinTerm(kind, index, state != 0);
    }

    FileParser& parser_;
    Condition& condition_;
    const AxisLetterMap& axes_;
};

} // namespace

void Condition::AddPinTerm(int kind, int index, bool expected)
{
    if (kind < kInputTerm || kind > kNetTerm)
        return;
    ConditionTerm term;
    term.kind = kind;
    term.index = index;
    term.expected = expected;
    terms_.push_back(term);
}

void Condition::AddCompareTerm(int variable, double value, int op)
{
    ConditionTerm term;
    term.kind = kCompareTerm;
    term.index = variable;
    term.value = value;
    term.op = static_cast<std::int16_t>(op);
    terms_.push_back(term);
}

// An operator works on the results before it, so its operands must already have been added.
void Condition::AddCombineTerm(int op)
{
    ConditionTerm term;
    term.kind = kCombineTerm;
    term.op = static_cast<std::int16_t>(op);
    terms_.push_back(term);
}

bool Condition::Evaluate(const VariableView& view, ConditionInputs& inputs) const
{
    // A stack of truth bits, bit 0 on top.
    std::uint32_t stack = 0;
    const auto push = [&stack](bool value) { stack = (stack << 1) | (value ? 1u : 0u); };
    const auto pop = [&stack] {
        const bool value = (stack & 1u) != 0;
        stack >>= 1;
        return value;
    };
    // The tolerance is fetched at the first comparison and then shared by the others; a condition
    // of pins alone does not ask for it.
    double tolerance = 0;
    bool haveTolerance = false;
    for (const auto& term : terms_) {
        switch (term.kind) {
        case kInputTerm:
            push(inputs.GetInput(term.index) == term.expected);
            break;
        case kOutputTerm:
            push(inputs.GetOutput(term.index) == term.expected);
            break;
        case kNetTerm:
            push(inputs.GetNet(term.index) == term.expected);
            break;
        case kCompareTerm:
            if (!haveTolerance) {
                tolerance = inputs.GetPositionTolerance();
                haveTolerance = true;
            }
            push(EvaluateComp(term, view, tolerance));
            break;
        case kCombineTerm:
            if (term.op == kCombineNot) {
                push(!pop());
            } else if (term.op == kCombineAnd || term.op == kCombineOr) {
                // The right operand is on top. Both are popped before they are combined, since a
                // short-circuited pop would leave a bit behind. For 1 AND 0 the stack goes from
                // binary 10 to empty and then to 0.
                const bool right = pop();
                const bool left = pop();
                push(term.op == kCombineAnd ? left && right : left || right);
            } else {
                push(false);
            }
            break;
        default:
            push(false);
            break;
        }
    }
    // A parsed condition leaves exactly one bit, so the whole word is the result. Without terms
    // the result is false.
    return stack != 0;
}

bool Condition::EvaluateComp(const ConditionTerm& term, const VariableView& view, double tolerance)
{
    const double v = view.variables.GetVar(term.index);
    const double x = term.value;
    LogMessage(kLogConditionVariables, "EvaluateComp() actState=%.*s num=%d var=%f val=%f",
               static_cast<int>(view.name.size()), view.name.data(), term.index, v, x);
    switch (term.op) {
    case kCompareLess:
        return v - x < 0;
    case kCompareLessOrEqual:
        return v - x < tolerance;
    case kCompareEqual:
        return std::fabs(v - x) < tolerance;
    case kCompareGreaterOrEqual:
        return v - x > -tolerance;
    case kCompareGreater:
        return v - x > 0;
    case kCompareNotEqual:
        return std::fabs(v - x) > tolerance;
    // 6 and 3 share the bit of value 2 and give true; 4 and 3 share none.
    case kCompareCommonBit:
        // A variable beyond the int range has no bits to compare.
        return FitsInt(v) && FitsInt(x) && (RoundToInt(v) & RoundToInt(x)) != 0;
    default:
        return false;
    }
}

// A negated input does not qualify, because its NOT is a second term. On false the outputs stay
// unchanged.
bool Condition::GetSinglePinTerm(int& signal, bool& expected) const
{
    if (terms_.size() != 1 || terms_[0].kind != kInputTerm)
        return false;
    signal = terms_[0].index;
    expected = terms_[0].expected;
    return true;
}

// Follows the stack height of Evaluate without values: an operand adds one, AND and OR turn two
// into one, NOT changes nothing. For a, b, c, AND, OR the heights are 1, 2, 3, 2, 1, so the result
// is 3.
int Condition::PendingDepth() const
{
    int depth = 0;
    int most = 0;
    for (const auto& term : terms_) {
        if (term.kind != kCombineTerm)
            ++depth;
        else if (term.op != kCombineNot)
            --depth;
        most = std::max(most, depth);
    }
    return most;
}

void ParseCondition(FileParser& parser, Condition& condition, const AxisLetterMap& axes)
{
    // The old terms go first, so an error in the text does not leave the former condition in
    // place.
    condition.Clear();
    ConditionReader(parser, condition, axes).OrList();
    // Pending bits beyond the width of the stack word would be shifted out and lost in Evaluate.
    if (condition.PendingDepth() > Condition::kMaxPending)
        RaiseParserError(parser, kErrFormulaTooComplex);
}

} // namespace talvex
