/*
 * Checks the conversions between numbers and text, mostly through tables of inputs and expected
 * results. The writing side covers rounding, trimming, overflow and fixed-width hex; the reading
 * side covers which texts count as a number and what the out value holds after a failure. The
 * CommaLocale cases repeat part of this with a decimal comma set in the C library, which must not
 * affect what is written but does widen what can be read. A last test feeds written numbers back
 * to the reader.
 */
#include "core/NumberText.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace talvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FormatFixed, RoundingAndFormTable)
{
    struct Case {
        double value;
        int decimals;
        // Trimming drops trailing zeros but keeps one digit after the point, so 2.0 becomes "2.0"
        // and not "2".
        bool trim;
        const char* text;
    };
    // Rounding can carry into the whole part: 99.9999999996 at nine decimals becomes 100.000000000
    // and is trimmed to "100.0". From 4294967296 on, the result is OVFL with the sign kept, while
    // 4294967294.96 still fits after rounding up.
    const Case cases[] = {
        {2.0, 9, true, "2.0"},
        {2.0, 9, false, "2.000000000"},
        {7.0, 4, false, "7.0000"},
        {0.0005, 3, false, "0.001"},
        {0.0004, 3, true, "0.0"},
        {12.3456, 2, false, "12.35"},
        {99.9999999996, 9, true, "100.0"},
        {1.25, 1, false, "1.3"}, // half away from zero
        {-1.25, 1, false, "-1.3"},
        {100.05, 1, false, "100.0"}, // the stored double lies just below the half
        {0.1, 9, false, "0.100000000"},
        {-3.14159, 4, true, "-3.1416"},
        {1.5, 5, true, "1.5"},
        {0.0, 1, false, "0.0"},
        {-1e-10, 9, true, "-0.0"}, // the sign is decided before rounding
        {-0.0, 3, true, "0.0"},
        {-0.0, 3, false, "0.000"},
        {4294967295.0, 1, true, "4294967295.0"},
        {4294967295.0, 9, true, "4294967295.0"},
        {4294967294.96, 1, false, "4294967295.0"},
        {4294967296.0, 3, true, "OVFL"},
        {-5e9, 3, true, "-OVFL"},
        {kInf, 3, true, "OVFL"},
        {-kInf, 3, true, "-OVFL"},
        {kNaN, 3, true, "NAN"},
        {-kNaN, 9, false, "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.trim), c.text)
            << c.value << " with " << c.decimals << (c.trim ? " trimmed" : "");
}

TEST(FormatFixed, DecimalCountsOutsideOneToNineAreClamped)
{
    // 0 and -4 both count as one decimal, so 2.56 gives "2.6"; 10 and INT_MAX count as nine.
    EXPECT_EQ(FormatFixed(2.56, 0, false), "2.6");
    EXPECT_EQ(FormatFixed(2.56, -4, false), "2.6");
    EXPECT_EQ(FormatFixed(1.0 / 3.0, 10, false), "0.333333333");
    EXPECT_EQ(FormatFixed(1.0 / 3.0, INT_MAX, false), "0.333333333");
    EXPECT_EQ(FormatFixed(7.0, INT_MIN, true), "7.0");
}

// Runs a test body with the comma as the decimal separator of the C library.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null locale only asks for the current one. The result belongs to the C library and a
        // later call may overwrite it, hence the copy before the next setlocale.
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        // Null means the locale was refused and the old one still holds. The skip leaves out the
        // test body, but TearDown still runs.
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // The locale applies to the whole process, so later tests would otherwise inherit the comma.
    void TearDown() override { std::setlocale(LC_NUMERIC, previous_.c_str()); }

private:
    std::string previous_;
};

TEST_F(CommaLocale, FormatFixedAlwaysWritesAPoint)
{
    EXPECT_EQ(FormatFixed(1.5, 3, false), "1.500");
    EXPECT_EQ(FormatFixed(-1234.5678, 2, true), "-1234.57");
}

TEST_F(CommaLocale, ReadsPointAndCommaButNoGrouping)
{
    double value = 0;
    EXPECT_TRUE(TextToDouble("1.5", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(TextToDouble("1,5", value));
    EXPECT_EQ(value, 1.5);
    // A leading blank and an exponent are accepted along with the comma: -2.5 times 10 is -25.
    EXPECT_TRUE(TextToDouble(" -2,5e1", value));
    EXPECT_EQ(value, -25.0);
    // One separator at most: a point for thousands followed by a comma fails, and so does a second
    // comma.
    EXPECT_FALSE(TextToDouble("1.000,5", value));
    EXPECT_FALSE(TextToDouble("1,5,", value));
    EXPECT_EQ(TextToDoubleOr0("0.25"), 0.25);
}

TEST(TextToDouble, WholeTextMustBeOneNumber)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks are accepted and trailing ones are not. Too large a number fails, but one too
    // small to represent, 1e-400, reads as 0. "1,5" fails here because the comma counts only under
    // a locale that uses it.
    const Case cases[] = {
        {"", false, 0},          {"   ", false, 0},   {"1.5 ", false, 0},    {"1e999", false, 0},
        {"-1e999", false, 0},    {" 1.5", true, 1.5}, {"-2e3", true, -2000}, {"+3", true, 3},
        {".5", true, 0.5},       {"-.5", true, -0.5}, {"5.", true, 5},       {"1,5", false, 0},
        {"1.000,5", false, 0},   {"1.2.3", false, 0}, {"abc", false, 0},     {"inf", false, 0},
        {"-infinity", false, 0}, {"nan", false, 0},   {"0x10", false, 0},    {"1e", false, 0},
        {"- 1", false, 0},       {".", false, 0},     {"1e-400", true, 0},   {"007", true, 7},
    };
    for (const Case& c : cases) {
        // No row expects -99, so a success that stores nothing is noticed.
        double value = -99;
        EXPECT_EQ(TextToDouble(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
        EXPECT_EQ(TextToDoubleOr0(c.text), c.ok ? c.value : 0.0) << '"' << c.text << '"';
    }
}

TEST(TextToIntClamped, ClampsOutOfRangeAndLeavesNonNumbersAlone)
{
    struct Case {
        const char* text;
        bool ok;
        int out; // the out value afterwards, starting from 42
        // Differs from out when a number is clamped: "2147483648" stores INT_MAX but reports
        // failure, so this form gives 0.
        int or0;
    };
    // One step beyond the int range fails yet stores the nearest limit. The twenty nines, too
    // large even for 64 bits, leave the 42 in place.
    const Case cases[] = {
        {"12", true, 12, 12},
        {" -7", true, -7, -7},
        {"+0", true, 0, 0},
        {"7 ", false, 42, 0},
        {"12abc", false, 42, 0},
        {"", false, 42, 0},
        {"  ", false, 42, 0},
        {"1.0", false, 42, 0},
        {"0x10", false, 42, 0},
        {"2147483647", true, INT_MAX, INT_MAX},
        {"-2147483648", true, INT_MIN, INT_MIN},
        {"2147483648", false, INT_MAX, 0},
        {"-2147483649", false, INT_MIN, 0},
        {"99999999999999999999", false, 42, 0},
    };
    for (const Case& c : cases) {
        int out = 42;
        EXPECT_EQ(TextToIntClamped(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.out) << '"' << c.text << '"';
        EXPECT_EQ(TextToIntOr0(c.text), c.or0) << '"' << c.text << '"';
    }
}

TEST(TextToHex, SignedThirtyTwoBitRangeOnly)
{
    struct Case {
        const char* text;
        bool ok;
        int out;
    };
    // The sign is written out and never taken from the top bit: "FFFFFFFF" is 4294967295 and is
    // refused, while "-80000000" is exactly INT_MIN. A prefix without digits is no number.
    const Case cases[] = {
        {"FF", true, 255},
        {"0xff", true, 255},
        {"0XfF", true, 255},
        {" 1a", true, 26},
        {"7FFFFFFF", true, INT_MAX},
        {"-80000000", true, INT_MIN},
        {"-1", true, -1},
        {"FFFFFFFF", false, 42},
        {"100000000", false, 42},
        {"G", false, 42},
        {"", false, 42},
        {"0x", false, 42},
        {"FF ", false, 42},
    };
    for (const Case& c : cases) {
        int out = 42;
        EXPECT_EQ(TextToHex(c.text, out), c.ok) << '"' << c.text << '"';
        // Unlike the clamped decimal form, a value out of range leaves out at 42.
        EXPECT_EQ(out, c.out) << '"' << c.text << '"';
        EXPECT_EQ(HexTextToIntOr0(c.text), c.ok ? c.out : 0) << '"' << c.text << '"';
    }
}

TEST(FormatIntAndHex, Forms)
{
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-5), "-5");
    // INT_MIN has no positive counterpart in an int, so merely negating it before writing the
    // digits would overflow.
    EXPECT_EQ(FormatInt(INT_MIN), "-2147483648");
    EXPECT_EQ(FormatInt(INT_MAX), "2147483647");

    // The second argument is the exact number of digits. Too few keep the low end, so 0x1234 at 2
    // gives "34"; more than eight are filled with zeros, even for a short value. Negative numbers
    // appear as their 32-bit pattern, and a count of zero or less gives empty text.
    EXPECT_EQ(FormatHex(255, 8), "000000FF");
    EXPECT_EQ(FormatHex(0x1234, 2), "34");
    EXPECT_EQ(FormatHex(-1, 4), "FFFF");
    EXPECT_EQ(FormatHex(INT_MIN, 8), "80000000");
    EXPECT_EQ(FormatHex(0xABC, 1), "C");
    EXPECT_EQ(FormatHex(0, 3), "000");
    EXPECT_EQ(FormatHex(255, 10), "00000000FF");
    EXPECT_EQ(FormatHex(255, 0), "");
    EXPECT_EQ(FormatHex(255, -2), "");
}

TEST(NumberText, WrittenNumbersReadBack)
{
    // Nine decimals are off by at most half a unit in the last place, which is the 5e-10 allowed
    // here.
    for (const double value : {0.0, 1.0, -1.5, 123.456789, -0.000000001, 4294967295.0, 0.1})
        EXPECT_NEAR(TextToDoubleOr0(FormatFixed(value, 9, true)), value, 5e-10) << value;
}

} // namespace
} // namespace talvex
