#pragma once
// A parser over one text line whose variables come from a Parameters view, on a machine with
// the given axis letters: the interpreter's variable reading without the interpreter.
#include "interp/Expression.h"

#include <functional>
#include <string>
#include <string_view>

namespace talvex::test {

class Axes : public AxisLetterMap {
public:
    explicit Axes(std::string letters) : letters_(std::move(letters)) {}
    int IndexOfLetter(char letter) const override
    {
        const auto at = letters_.find(letter);
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }

private:
    std::string letters_;
};

class FormulaParser : public FileParser {
public:
    FormulaParser(std::string_view text, const Parameters& variables, const AxisLetterMap& axes)
        : FileParser(kMdiText, text), variables_(variables), axes_(axes)
    {
    }
    double ReadVariable() override
    {
        return ReadVariableValue(*this, axes_, VariableView{variables_, "Test.parser"});
    }

private:
    const Parameters& variables_;
    const AxisLetterMap& axes_;
};

// The code of the error the action throws, 0 when it throws none.
inline int ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error_t& e) {
        return e.code;
    }
    return 0;
}

} // namespace talvex::test
