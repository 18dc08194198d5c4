#pragma once
// The one text form of numbers for people and parameter files, and reading them back.
// Stateless; any thread.
#include <string>

namespace talvex {

// Writes value with a fixed count of decimals, rounded half away from zero on the stored double,
// always with "." as the point. With trim, trailing zeros go down to one decimal ("2.0").
// A magnitude above 4294967295 (and an infinity) gives "OVFL" ("-OVFL" below zero); a NaN gives
// "NAN". A decimal count outside 1..9 is clamped into that range: 0 or less writes one decimal,
// more than 9 writes nine.
std::string FormatFixed(double value, int decimals, bool trim);

// "%d" form.
std::string FormatInt(int value);

// Exactly width upper-case hexadecimal digits of the value taken as unsigned; higher digits are cut
// off (0x1234 with width 2 gives "34"). A width of 0 or less gives an empty text.
std::string FormatHex(int value, int width);

// True when the whole text is one number: optional leading blanks, an optional sign, digits with
// one decimal separator ("." or the locale's) and an optional exponent. No digit grouping, no
// trailing blanks, no "inf", "nan" or hexadecimal forms; a value beyond the double range fails.
// The out value is only meaningful on success.
bool TextToDouble(std::string text, double& out);
// The locale's decimal separator as TextToDouble reads it ("." when the locale names none).
std::string LocaleDecimalSeparator();
double TextToDoubleOr0(const std::string& text);

// True when the whole text is a decimal integer within the int range. A number outside that range
// stores the nearest limit and gives false; text that is no number leaves out unchanged.
bool TextToIntClamped(const std::string& text, int& out);
int TextToIntOr0(const std::string& text);

// True when the whole text is a hexadecimal integer (optional sign and "0x") within the signed
// 32-bit range; otherwise false with out unchanged.
bool TextToHex(const std::string& text, int& out);
int HexTextToIntOr0(const std::string& text);

} // namespace talvex
