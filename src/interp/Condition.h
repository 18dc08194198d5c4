#pragma once
// The test of IF lines and of the UNTIL clause of G1 moves and G4 dwells: input, output and
// logic-net terms and comparisons of variables with expressions, combined with "&", "|", "!"
// and brackets. Parsed once when the line is read, into a postfix list of terms; evaluated
// later, for UNTIL by the back end while the move or dwell runs. A Condition is a plain value:
// whoever evaluates it after the interpreter has moved on keeps a copy.
#include "interp/Expression.h"

#include <cstdint>
#include <vector>

namespace talvex {

enum ConditionKind : std::int32_t {
    kInputTerm = 0,
    kOutputTerm = 1,
    kNetTerm = 2,
    kCompareTerm = 3,
    kCombineTerm = 4,
};

// Operators of comparison terms.
enum CompareOp : std::int16_t {
    kCompareLess = 0,           // "<"
    kCompareLessOrEqual = 1,    // "<="
    kCompareEqual = 2,          // "="
    kCompareGreaterOrEqual = 3, // ">="
    kCompareGreater = 4,        // ">"
    kCompareNotEqual = 5,       // "<>"
    kCompareCommonBit = 6,      // "&"
};

// Operators of combination terms.
enum CombineOp : std::int16_t {
    kCombineAnd = 0,
    kCombineOr = 1,
    kCombineNot = 2,
};

struct ConditionTerm {
    std::int32_t kind = 0;  // ConditionKind
    std::int32_t index = 0; // signal, net or variable number
    double value = 0;       // compared value
    bool expected = false;  // state the signal or net must have
    std::int16_t op = 0;    // CompareOp or CombineOp
};

// What evaluating a condition reads besides the variables: the machine's inputs and outputs
// (the active back end), the logic-array nets, and the tolerance of "=" and its kin (the
// position tolerance of the axis parameters). The back end that evaluates UNTIL supplies it.
class ConditionInputs {
public:
    virtual ~ConditionInputs() = default;
    virtual bool GetInput(int index) = 0;
    virtual bool GetOutput(int index) = 0;
    virtual bool GetNet(int index) = 0;
    virtual double GetPositionTolerance() = 0;
};

class Condition {
public:
    // Truth values pending at once during an evaluation; longer conditions are refused (-1044).
    static constexpr int kMaxPending = 32;

    void Clear() { terms_.clear(); }
    // Kinds 0..2; any other kind appends nothing.
    void AddPinTerm(int kind, int index, bool expected);
    void AddCompareTerm(int variable, double value, int op);
    void AddCombineTerm(int op);

    bool Evaluate(const VariableView& view, ConditionInputs& inputs) const;
    static bool EvaluateComp(const ConditionTerm& term, const VariableView& view, double tolerance);

    // True when the condition is exactly one input term: the back end then stops the move in
    // the module on that input.
    bool GetSinglePinTerm(int& signal, bool& expected) const;

    const std::vector<ConditionTerm>& GetTerms() const { return terms_; }
    bool IsEmpty() const { return terms_.empty(); }
    // Most truth values pending at once when the terms are evaluated.
    int PendingDepth() const;

private:
    std::vector<ConditionTerm> terms_;
};

// Clears the condition and reads one at the read position:
//   condition: and-list { "|" and-list }; and-list: factor { "&" factor };
//   factor: ["!"] ( "(" condition ")" | term );
//   term: "#I" | "#O" | "#N" index "=" 0|1, or a variable, an operator (<= <> < = >= > &) and
//   an expression.
// Blanks may stand before each factor, around "!" and before "|" and "&". After a comparison a
// "&" or "|" without a blank belongs to its expression.
void ParseCondition(FileParser& parser, Condition& condition, const AxisLetterMap& axes);

} // namespace talvex
