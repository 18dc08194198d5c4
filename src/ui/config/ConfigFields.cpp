/*
 * Converts between stored numbers and what text fields and choices show, and finds names
 * regardless of case. The functions keep no state; ChoiceEntry and ChoiceValue form a pair in
 * which -1 carries an unshowable number through a load and a store unchanged.
 */
#include "ui/config/ConfigFields.h"

#include "core/NumberText.h"

namespace talvex {

namespace {

// ASCII letters and the Latin-1 letters (two UTF-8 bytes after 0xC3) in lower case.
std::string LowerCase(const std::string& text)
{
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Where char is signed, the byte 0xC3 would be negative and never match.
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            // The pair C3 84 becomes C3 A4. The bound 0x9E leaves out 0x9F, the sharp s, which is
            // already lower case.
            if (next >= 0x80 && next <= 0x9E && next != 0x97) // capital letters, the sign x aside
                out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

} // namespace

std::string FieldText(double value)
{
    return FormatFixed(value, 9, true);
}

int ChoiceEntry(int stored, int count)
{
    return stored >= 0 && stored < count ? stored : -1;
}

int ChoiceValue(int entry, int stored)
{
    return entry >= 0 ? entry : stored;
}

double ReadNumberText(const std::string& text, bool edited, const EntryRule& rule)
{
    return edited ? rule.ReadClamped(text) : TextToDoubleOr0(text);
}

int FindNoCase(const std::vector<std::string>& list, const std::string& name)
{
    const std::string wanted = LowerCase(name);
    // With names that differ only in case, the first one wins.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (LowerCase(list[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

} // namespace talvex
