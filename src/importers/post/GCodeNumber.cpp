#include "importers/post/GCodeNumber.h"

#include "core/TextDecoding.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace talvex {
namespace {

[[noreturn]] void ThrowNotFinite(const char* word)
{
    throw GCodeWordError(std::string(word && *word ? word : "a") + " word is not a finite number");
}

// Drops the sign of a text that reads as zero.
std::string Signed(bool negative, std::string digits)
{
    if (!negative || digits == "0")
        return digits;
    return "-" + digits;
}

} // namespace

std::string FormatGCodeNumber(double value, const char* word)
{
    if (!std::isfinite(value))
        ThrowNotFinite(word);
    double a = std::fabs(value);
    // A fifth decimal of exactly 5 sits on an odd multiple of 1/32 (0.03125); to_chars rounds such
    // ties to even, so move them a hair up to round away from zero.
    const double t = a * 32.0;
    if (t < 9007199254740992.0 && t == std::floor(t) && std::fmod(t, 2.0) == 1.0)
        a = std::nextafter(a, std::numeric_limits<double>::infinity());
    char buf[400]; // the largest double has 309 digits before the point
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return Signed(value < 0.0, std::move(s));
}

std::string FormatGCodeFixed(double value, int decimals, const char* word)
{
    if (!std::isfinite(value))
        ThrowNotFinite(word);
    decimals = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    std::string digits(buf, r.ptr);
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return value < 0.0 && !zero ? "-" + digits : digits;
}

std::string CommentSafeName(std::string_view name)
{
    std::string text = DecodeText(name).text;
    for (char& c : text) {
        if (c == '(')
            c = '[';
        else if (c == ')')
            c = ']';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

std::string FormatGCodeWhole(double value, const char* word)
{
    if (!std::isfinite(value))
        ThrowNotFinite(word);
    const double r = std::round(std::fabs(value));
    char buf[400];
    const auto end = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
    return Signed(value < 0.0, std::string(buf, end.ptr));
}

} // namespace talvex
