#pragma once
// The one number form of the post-processor's G-code words, independent of the process locale
// (under GTK the C library takes the user's locale, where "%f" may write a comma).
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvex {

// A word would carry a value that is not a finite number: the program must not be written.
class GCodeWordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Four decimals, rounded half away from zero, trailing zeros and a bare point dropped, "." as the
// point, and "0" (never "-0") for a value that rounds to zero: 10, 10.5, 1234.5679. Never an
// exponent. Throws GCodeWordError for a value that is not finite; word names the word in the
// message ("X").
std::string FormatGCodeNumber(double value, const char* word = "");

// Rounded half away from zero to a whole number, never "-0" (S values). Throws like
// FormatGCodeNumber.
std::string FormatGCodeWhole(double value, const char* word = "");

// Exactly `decimals` decimals (up to 9), "." as the point in every locale, never "-0.000"; the
// form of "%.3f" in comments and the dispenser program. Throws like FormatGCodeNumber.
std::string FormatGCodeFixed(double value, int decimals, const char* word = "");

// A name as a comment shows it: UTF-8, no bracket that would end the comment early (parentheses
// become square brackets), no control character that would break the line ("?" instead).
std::string CommentSafeName(std::string_view name);

} // namespace talvex
