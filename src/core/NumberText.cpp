/*
 * Turns numbers into text and back with results that do not depend on the locale. Writing builds
 * the digits by integer arithmetic and puts the point in itself; reading first swaps "." for the
 * locale's separator, because strtod expects that one. The readers check the form of the whole
 * text before they accept a value, and the variants ending in Or0 turn a failure into 0.
 */
#include "core/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace talvex {
namespace {

constexpr int kMinDecimals = 1;
constexpr int kMaxDecimals = 9;
// The largest 32-bit unsigned value: FormatFixed casts the integer part to that type, so anything
// larger has to be caught first.
constexpr double kLargestFormatted = 4294967295.0;

// Half a unit of the last decimal, and ten to the decimal count; indexed by the count.
constexpr double kRounding[] = {0.5, 0.05, 0.005, 0.0005, 5e-05, 5e-06, 5e-07, 5e-08, 5e-09, 5e-10};
constexpr std::uint64_t kScale[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The C library would also read "inf", "nan" and hexadecimal fractions; only plain decimal numbers
// are numbers here.
bool LooksDecimal(const std::string& text, const std::string& separator)
{
    // Without a digit before it, the separator must have one behind it: ".5" passes, while "." and
    // "-" fail.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i < text.size() && IsDigit(text[i]))
        return !(text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'));
    return text.compare(i, separator.size(), separator) == 0 && i + separator.size() < text.size() &&
           IsDigit(text[i + separator.size()]);
}

// The whole text as one integer of the base (leading blanks, sign and for base 16 "0x" allowed);
// false when it is no number or beyond the range of long long.
bool ParseWholeInteger(const std::string& text, int base, long long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a failure.
    errno = 0;
    value = std::strtoll(begin, &end, base);
    return end != begin && *end == '\0' && errno != ERANGE;
}

} // namespace

std::string LocaleDecimalSeparator()
{
    const std::lconv* conv = std::localeconv();
    if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0')
        return ".";
    return conv->decimal_point;
}

std::string FormatFixed(double value, int decimals, bool trim)
{
    decimals = std::clamp(decimals, kMinDecimals, kMaxDecimals);
    std::string text;
    if (value < 0) {
        text = "-";
        value = -value;
    }
    // An infinity is caught here; a NaN fails both comparisons and reaches the test below.
    if (value > kLargestFormatted)
        return text + "OVFL";
    if (std::isnan(value))
        return "NAN";

    // Adding half a unit and cutting off does the rounding, carry included: 1.999 with 2 decimals
    // becomes 2.004, so integer is 2 and fraction is 0, giving "2.00", or "2.0" when trimmed.
    const double sum = value + kRounding[decimals];
    const double integer = std::floor(sum);
    const auto fraction = static_cast<std::uint64_t>(std::floor((sum - integer) * kScale[decimals]));
    std::string digits = std::to_string(fraction);
    // Keeps the unsigned subtraction in the next step from wrapping round.
    if (digits.size() > static_cast<std::size_t>(decimals))
        return "NAN";
    digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
    if (trim) {
        // "250" is cut to "25"; "000" has no other digit and keeps one zero.
        const std::size_t last = digits.find_last_not_of('0');
        digits.resize(last == std::string::npos ? 1 : last + 1);
    }
    text += std::to_string(static_cast<std::uint32_t>(integer));
    text += '.';
    text += digits;
    return text;
}

std::string FormatInt(int value)
{
    return std::to_string(value);
}

std::string FormatHex(int value, int width)
{
    if (width <= 0)
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(width), '0');
    // As unsigned, the shift brings in zeros, so a negative value ends the loop too: -1 with width
    // 4 gives "FFFF".
    auto bits = static_cast<std::uint32_t>(value);
    for (auto it = text.rbegin(); it != text.rend() && bits != 0; ++it, bits >>= 4)
        *it = kDigits[bits & 0xF];
    return text;
}

bool TextToDouble(std::string text, double& out)
{
    const std::string separator = LocaleDecimalSeparator();
    if (separator != ".") {
        // The search goes on behind the inserted separator, so its own characters are not replaced
        // again.
        for (std::size_t at = text.find('.'); at != std::string::npos;
             at = text.find('.', at + separator.size()))
            text.replace(at, 1, separator);
    }
    // Has to follow the replacement, as it looks for the locale's separator.
    if (!LooksDecimal(text, separator))
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    out = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        return false;
    // Overflow fails; an underflow reads as the nearest representable value.
    return !(errno == ERANGE && std::isinf(out));
}

double TextToDoubleOr0(const std::string& text)
{
    double value = 0.0;
    // TextToDouble may have written to value before failing, so its result decides.
    return TextToDouble(text, value) ? value : 0.0;
}

bool TextToIntClamped(const std::string& text, int& out)
{
    long long value = 0;
    if (!ParseWholeInteger(text, 10, value))
        return false;
    // "3000000000" stores 2147483647 and still fails, which is why TextToIntOr0 gives 0 for it.
    if (value > INT_MAX) {
        out = INT_MAX;
        return false;
    }
    if (value < INT_MIN) {
        out = INT_MIN;
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

int TextToIntOr0(const std::string& text)
{
    int value = 0;
    return TextToIntClamped(text, value) ? value : 0;
}

bool TextToHex(const std::string& text, int& out)
{
    long long value = 0;
    // The value is read as signed: "-1" passes, but "FFFFFFFF" is 4294967295 and fails.
    if (!ParseWholeInteger(text, 16, value) || value > INT_MAX || value < INT_MIN)
        return false;
    out = static_cast<int>(value);
    return true;
}

int HexTextToIntOr0(const std::string& text)
{
    int value = 0;
    return TextToHex(text, value) ? value : 0;
}

} // namespace talvex
