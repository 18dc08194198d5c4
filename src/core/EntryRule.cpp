/*
 * Decides which keys a numeric field takes and turns its text into a number and back. A typed key
 * goes through AcceptsKey, which removes the selection and lets IsCharOk try the character in a
 * copy of the text. Reading has a strict side, which returns no value for a text it refuses, and a
 * clamping side, which always yields a number. Both rest on the kind, the limits and, for
 * hexadecimal output, the digit count held in the rule.
 */
#include "core/EntryRule.h"

#include "core/NumberText.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace talvex {
namespace {

std::string Utf8(char32_t c)
{
    std::string out;
    AppendUtf8(out, c);
    return out;
}

bool IsDecimalDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

} // namespace

// Works on a copy with the positions cut to the text's length. With "12345", selection [1, 3) and
// insertion point 4, the result is "145" with the point at 2. An empty or reversed selection
// leaves the text as it is.
EntryEdit RemoveSelection(const std::string& text, std::size_t insertionPoint, std::size_t from,
                          std::size_t to)
{
    EntryEdit edit{text, std::min(insertionPoint, text.size())};
    to = std::min(to, text.size());
    if (from >= to)
        return edit;
    edit.text.erase(from, to - from);
    if (edit.insertionPoint > from)
        edit.insertionPoint = edit.insertionPoint < to ? from : edit.insertionPoint - (to - from);
    return edit;
}

EntryRule::EntryRule(EntryKind kind, double minimum, double maximum)
    : kind(kind), minimum(minimum), maximum(maximum)
{
}

EntryRule EntryRule::Float(double minimum, double maximum)
{
    return EntryRule(EntryKind::Float, minimum, maximum);
}

EntryRule EntryRule::Int(int minimum, int maximum)
{
    return EntryRule(EntryKind::Int, minimum, maximum);
}

EntryRule EntryRule::Hex(int minimum, int maximum)
{
    // The 0 is only a placeholder: SetMaxValue sets the real maximum together with the digit
    // count, which the constructor leaves at 8.
    EntryRule rule(EntryKind::Hex, minimum, 0);
    rule.SetMaxValue(maximum);
    return rule;
}

void EntryRule::SetRange(double low, double high)
{
    minimum = low;
    SetMaxValue(high);
}

// The digit count changes at the byte and word borders: 255 gives 2, 256 and 65535 give 4, 65536
// gives 8. SetMax leaves the count alone, so a new hexadecimal maximum goes through here or
// SetRange.
void EntryRule::SetMaxValue(double value)
{
    maximum = value;
    if (kind == EntryKind::Hex)
        digits = value >= 65536 ? 8 : value < 256 ? 2 : 4;
}

bool EntryRule::InRange(double value) const
{
    if (minimum <= value && value <= maximum)
        return true;
    // With a range of 10 to 50 the operator must pass through "2" to reach "25", so values from 0
    // up to the minimum count as well. The last line mirrors this for ranges wholly below zero.
    if (minimum > 0 && value >= 0 && value <= maximum)
        return true;
    return maximum < 0 && value >= minimum && value <= 0;
}

bool EntryRule::CanInsertMinus(const std::string& text, std::size_t insertionPoint) const
{
    return minimum < 0 && insertionPoint == 0 && (text.empty() || text.front() != '-');
}

// Compares strings rather than single bytes, since a locale's separator may take several bytes in
// UTF-8.
bool EntryRule::IsSeparator(const std::string& character) const
{
    return character == "." || character == LocaleDecimalSeparator();
}

bool EntryRule::IsCharOk(const std::string& text, std::size_t insertionPoint, char32_t character) const
{
    insertionPoint = std::min(insertionPoint, text.size());
    // The minus is settled before the trial parse below, because a lone sign is not yet a number
    // and would be refused there.
    if (character == U'-')
        return CanInsertMinus(text, insertionPoint);

    const std::string typed = Utf8(character);
    if (kind == EntryKind::Float && IsSeparator(typed)) {
        // One separator is the limit, whichever of the two forms is already in the text.
        if (text.find('.') != std::string::npos || text.find(LocaleDecimalSeparator()) != std::string::npos)
            return false;
        // A point may stand alone while typing: it is not parsed until a digit follows.
        return !(insertionPoint == 0 && !text.empty() && text.front() == '-');
    }

    const bool hexLetter = (character >= U'A' && character <= U'F') || (character >= U'a' && character <= U'f');
    const bool digit = IsDecimalDigit(character) || (kind == EntryKind::Hex && hexLetter);
    if (!digit)
        return false;
    // The digit is tried at its place in a copy, and the whole result must parse and pass InRange.
    // In an integer field of 10 to 300, "30" may grow to "300" but not to "305".
    std::string next = text;
    next.insert(insertionPoint, typed);
    const auto value = Parse(next);
    return value && InRange(*value);
}

bool EntryRule::AcceptsKey(const std::string& text, std::size_t insertionPoint, std::size_t from,
                           std::size_t to, char32_t character) const
{
    if (character < 32 || character == 127)
        return true;
    // The selection goes first, because the key replaces it: with "12" fully selected and a
    // maximum of 20, typing "5" is judged as "5", not as "125".
    const EntryEdit edit = RemoveSelection(text, insertionPoint, from, to);
    return IsCharOk(edit.text, edit.insertionPoint, character);
}

// Keeps "no number" apart from the number 0, which the lenient readers cannot do.
std::optional<double> EntryRule::Parse(const std::string& text) const
{
    switch (kind) {
    case EntryKind::Float: {
        double value = 0;
        if (TextToDouble(text, value))
            return value;
        return std::nullopt;
    }
    case EntryKind::Int: {
        int value = 0;
        if (TextToIntClamped(text, value))
            return value;
        return std::nullopt;
    }
    case EntryKind::Hex: {
        int value = 0;
        if (TextToHex(text, value))
            return value;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<double> EntryRule::ReadStrict(const std::string& text) const
{
    const auto value = Parse(text);
    if (value && InRange(*value))
        return value;
    return std::nullopt;
}

std::optional<double> EntryRule::ReadAccepted(const std::string& text) const
{
    const auto value = Parse(text);
    // A value counts only when limiting leaves it unchanged, so 5 is refused for 10 to 50 although
    // InRange lets it pass. The maximum is applied last, which decides the outcome when the limits
    // are crossed.
    if (value && std::min(std::max(*value, minimum), maximum) == *value)
        return value;
    return std::nullopt;
}

double EntryRule::ReadClamped(const std::string& text) const
{
    double value = 0;
    switch (kind) {
    case EntryKind::Float:
        value = TextToDoubleOr0(text);
        break;
    case EntryKind::Int:
        value = TextToIntOr0(text);
        break;
    case EntryKind::Hex:
        value = HexTextToIntOr0(text);
        break;
    }
    return Limited(value);
}

// Parse only tells whether the text holds a number; the value itself comes from ReadClamped. The
// kept value is limited too, as the range may have changed since: 70 becomes 50 in a range of 10
// to 50.
double EntryRule::ReadClampedOr(const std::string& text, double kept) const
{
    return Parse(text) ? ReadClamped(text) : Limited(kept);
}

double EntryRule::Limited(double value) const
{
    if (value < minimum)
        value = minimum;
    // Tested after the minimum, so the maximum wins when the limits are crossed.
    if (value > maximum)
        value = maximum;
    return value;
}

std::string EntryRule::Format(double value) const
{
    switch (kind) {
    case EntryKind::Float:
        return FormatFixed(value, 9, true);
    case EntryKind::Int:
        // Rounds to the nearest integer, halves away from zero, where a bare cast would cut the
        // fraction off.
        return FormatInt(static_cast<int>(std::lround(value)));
    case EntryKind::Hex:
        return FormatHex(static_cast<int>(std::lround(value)), digits);
    }
    return {};
}

std::string EntryRule::RejectionText(const std::string& text) const
{
    // Placeholders are filled in order after translation, so a catalog may move the words
    // around them but never makes the fill read past its arguments.
    const std::string fills[] = {text, LimitText(minimum), LimitText(maximum)};
    std::string message = Translate("\"%s\" cannot be used here. Please enter a number from %s to %s.");
    std::size_t at = 0;
    for (const std::string& fill : fills) {
        at = message.find("%s", at);
        if (at == std::string::npos)
            break;
        message.replace(at, 2, fill);
        // The search resumes behind the inserted text, so a "%s" typed by the operator is shown as
        // it is and not taken for the next placeholder.
        at += fill.size();
    }
    return message;
}

std::string EntryRule::LimitText(double value) const
{
    // The float defaults reach beyond what the field can write; those go in exponent form.
    if (kind == EntryKind::Float && !(std::fabs(value) <= 4294967295.0)) {
        // "%g" writes at most six significant digits, so 32 bytes hold even the largest double,
        // "1.79769e+308".
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    return Format(value);
}

} // namespace talvex
