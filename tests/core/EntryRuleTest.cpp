/*
 * Checks the rules of a numeric entry field at its three stages: which key may be typed, what text
 * stands after leaving the field, and which value counts as an answer. Typing is the most lenient,
 * since an unfinished number may still lie outside the range; TextOnLeave then moves it to the
 * nearest limit, while ReadAccepted refuses it. IsCharOk judges one character at a position, and
 * AcceptsKey does so with the selected text taken out.
 */
#include "core/EntryRule.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace talvex {
namespace {

// Types the characters one by one at the end of the text, as an operator would; stops at the
// first refused one and returns the text so far.
std::string Type(const EntryRule& rule, std::u32string keys, std::string text = {})
{
    for (char32_t key : keys) {
        // Insertion point and both ends of the selection are the same position, which means
        // nothing is selected.
        if (!rule.AcceptsKey(text, text.size(), text.size(), text.size(), key))
            break;
        // The cast is enough because the keys typed in these tests are ASCII.
        text += static_cast<char>(key);
    }
    return text;
}

TEST(EntryRule, PositiveRangeLetsTheFirstDigitsOfANumberStand)
{
    // With 5 to 100, "1" is below the minimum but can still grow to 10, so it stands. "101" is
    // beyond the maximum and more digits cannot repair it, so its last digit is refused.
    for (const EntryRule& rule : {EntryRule::Int(5, 100), EntryRule::Float(5, 100)}) {
        EXPECT_EQ(Type(rule, U"1"), "1");
        EXPECT_EQ(Type(rule, U"05"), "05");
        EXPECT_EQ(rule.ReadStrict("05"), 5.0);
        EXPECT_EQ(Type(rule, U"101"), "10");
        EXPECT_FALSE(rule.ReadStrict("101"));
    }
    EXPECT_EQ(EntryRule::Int(5, 100).TextOnLeave("1"), "5");
    EXPECT_EQ(EntryRule::Float(5, 100).TextOnLeave("1"), "5.0");
}

TEST(EntryRule, MinusSignOnlyFirstOnceAndForNegativeMinimum)
{
    const EntryRule both = EntryRule::Float(-10, 10);
    EXPECT_TRUE(both.IsCharOk("", 0, U'-'));
    EXPECT_TRUE(both.IsCharOk("5", 0, U'-'));
    EXPECT_FALSE(both.IsCharOk("-", 1, U'-'));
    EXPECT_FALSE(both.IsCharOk("-5", 0, U'-'));
    EXPECT_FALSE(both.IsCharOk("5", 1, U'-'));
    EXPECT_FALSE(EntryRule::Float(0, 10).IsCharOk("", 0, U'-'));
    EXPECT_FALSE(EntryRule::Int(0, 10).IsCharOk("", 0, U'-'));

    // A negative range: -1 is the start of a number in it; leaving the field limits it.
    const EntryRule negative = EntryRule::Float(-10, -2);
    // The same rule mirrored: -1 is above the maximum of -2 but can still become -10, whereas -15
    // is below the minimum, so the 5 is refused.
    EXPECT_EQ(Type(negative, U"-15"), "-1");
    EXPECT_EQ(negative.TextOnLeave("-1"), "-2.0");
    EXPECT_EQ(EntryRule::Int(-10, -2).TextOnLeave("-1"), "-2");
}

TEST(EntryRule, DecimalPointOnceAndNotBeforeTheSign)
{
    const EntryRule rule = EntryRule::Float(-10, 10);
    EXPECT_EQ(Type(rule, U"1.5.2"), "1.5");
    EXPECT_FALSE(rule.IsCharOk("1.5", 1, U'.'));
    EXPECT_TRUE(rule.IsCharOk("", 0, U'.'));  // a lone point may stand while typing
    EXPECT_TRUE(rule.IsCharOk("-", 1, U'.')); // so may "-."
    EXPECT_EQ(Type(rule, U"5", "-."), "-.5");
    // The point would land in front of the sign and give ".-5".
    EXPECT_FALSE(rule.IsCharOk("-5", 0, U'.'));
    EXPECT_FALSE(rule.IsCharOk("15", 1, U',')); // not this locale's separator
    EXPECT_FALSE(EntryRule::Int(0, 10).IsCharOk("1", 1, U'.'));
}

TEST(EntryRule, CommaLocaleTakesBothSeparatorsButOnlyOne)
{
    // Copied at once, because the next setlocale call may overwrite the text behind the pointer.
    // If the German locale is missing, that call changes nothing, so the skip has nothing to
    // restore.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const EntryRule rule = EntryRule::Float(0, 10);
    EXPECT_TRUE(rule.IsCharOk("1", 1, U','));
    EXPECT_TRUE(rule.IsCharOk("1", 1, U'.'));
    EXPECT_FALSE(rule.IsCharOk("1.5", 3, U','));
    EXPECT_FALSE(rule.IsCharOk("1,5", 3, U'.'));
    EXPECT_EQ(rule.ReadStrict("1.5"), 1.5);
    EXPECT_EQ(rule.ReadStrict("1,5"), 1.5);
    // Writing uses the point even in a comma locale; only reading takes both.
    EXPECT_EQ(rule.Format(1.5), "1.5");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(EntryRule, TypingReplacesTheSelection)
{
    const EntryRule rule = EntryRule::Int(0, 10);
    EXPECT_FALSE(rule.AcceptsKey("99", 2, 2, 2, U'5'));
    EXPECT_TRUE(rule.AcceptsKey("99", 2, 0, 2, U'5')); // all selected: the check sees "5"
    EXPECT_TRUE(rule.AcceptsKey("19", 2, 1, 2, U'0')); // "1" then "0"

    struct Case {
        std::size_t insertion, from, to;
        std::string text;
        std::size_t point;
    };
    // Removing 1 to 3 from "a123" takes out "12". An insertion point behind the selection moves
    // back by its length, 4 to 2; one inside it or at its end goes to its start; one before it
    // stays.
    for (const Case& c : {Case{4, 1, 3, "a3", 2}, Case{2, 1, 3, "a3", 1}, Case{3, 1, 3, "a3", 1},
                          Case{0, 1, 3, "a3", 0}, Case{2, 2, 2, "a123", 2}}) {
        const EntryEdit edit = RemoveSelection("a123", c.insertion, c.from, c.to);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.insertionPoint, c.point) << c.insertion << " " << c.from << " " << c.to;
    }
}

TEST(EntryRule, KeysWithoutGlyphPassAndOtherCharactersAreRefused)
{
    const EntryRule rule = EntryRule::Float(-10, 10);
    // Control characters pass even where "99" is already out of range, or Backspace could not
    // correct the text. Ctrl+V (0x16) passes too, so pasted text can get in without a key check,
    // and leaving the field has to limit it.
    for (char32_t key : {U'\0', U'\b', U'\t', U'\r', U'\x1b', U'\x03', U'\x16', U'\x7f'})
        EXPECT_TRUE(rule.AcceptsKey("99", 2, 2, 2, key)) << static_cast<int>(key);
    for (char32_t key : {U' ', U'+', U'e', U'E', U'x', U'\u00e9'})
        EXPECT_FALSE(rule.AcceptsKey("1", 1, 1, 1, key)) << static_cast<int>(key);
}

TEST(EntryRule, IntFieldRefusesDigitsBeyondTheMaximumButLeavingLimitsPastedText)
{
    const EntryRule rule = EntryRule::Int(0, 255);
    EXPECT_EQ(Type(rule, U"256"), "25");
    // A readable number is moved to the limit, so 999 gives 255. "12abc" is not read as 12 but
    // counts as unreadable.
    EXPECT_EQ(rule.TextOnLeave("999"), "255");
    EXPECT_EQ(rule.TextOnLeave("12abc"), "0");
    EXPECT_EQ(rule.TextOnLeave("99999999999"), "0"); // beyond int reads as 0, like any unreadable text
    EXPECT_FALSE(rule.ReadStrict("99999999999"));
}

TEST(EntryRule, HexDigitsFollowTheMaximum)
{
    struct Case {
        int maximum;
        int digits;
        std::string shown;
    };
    // The width follows the maximum: 2 digits up to 0xFF, 4 up to 0xFFFF and 8 above. Shorter
    // numbers are filled with zeros, as 256 is to "0100".
    for (const Case& c : {Case{255, 2, "FF"}, Case{256, 4, "0100"}, Case{4095, 4, "0FFF"},
                          Case{65535, 4, "FFFF"}, Case{65536, 8, "00010000"}}) {
        EntryRule rule = EntryRule::Hex(0, c.maximum);
        EXPECT_EQ(rule.Digits(), c.digits) << c.maximum;
        EXPECT_EQ(rule.Format(c.maximum), c.shown);
    }
    const EntryRule rule = EntryRule::Hex(0, 255);
    EXPECT_EQ(Type(rule, U"FF"), "FF");
    EXPECT_TRUE(rule.IsCharOk("", 0, U'f'));
    EXPECT_FALSE(rule.IsCharOk("", 0, U'g'));
    EXPECT_FALSE(rule.IsCharOk("FF", 2, U'F')); // 0xFFF is beyond 255
    EXPECT_EQ(rule.ReadStrict("A0"), 160.0);
    EXPECT_EQ(rule.TextOnLeave("zz"), "00");
    // Lower-case digits count as well and are shown upper-case on leaving.
    const EntryRule wide = EntryRule::Hex(0, 65535);
    EXPECT_EQ(Type(wide, U"12c"), "12c");
    EXPECT_EQ(wide.ReadStrict("12c"), 0x12C);
    EXPECT_EQ(wide.TextOnLeave("12c"), "012C");

    EntryRule changed = EntryRule::Hex();
    EXPECT_EQ(changed.Digits(), 8);
    // A new range sets the width anew: 200 is 0xC8, so 8 digits become 2.
    changed.SetRange(1, 200);
    EXPECT_EQ(changed.Digits(), 2);
    EXPECT_EQ(changed.Minimum(), 1);
}

TEST(EntryRule, LeavingAFloatFieldWritesTheNumberFormOrItsLimits)
{
    // Unreadable text counts as 0 and is then limited, which gives 1.0 for a range from 1 and 0.0
    // for a range from 0.
    EXPECT_EQ(EntryRule::Float(1, 10).TextOnLeave("abc"), "1.0");
    EXPECT_EQ(EntryRule::Float(0, 10).TextOnLeave("abc"), "0.0");
    EXPECT_EQ(EntryRule::Float(0, 10).TextOnLeave("2.50000"), "2.5");
    EXPECT_EQ(EntryRule::Float(0, 10).TextOnLeave("."), "0.0");

    // Beyond what the field can write: OVFL, which then is not accepted.
    const EntryRule wide = EntryRule::Float(0, 1e12);
    EXPECT_EQ(wide.TextOnLeave("5000000000"), "OVFL");
    EXPECT_FALSE(wide.ReadStrict("OVFL"));

    // A minimum above the maximum: the maximum wins.
    EXPECT_EQ(EntryRule::Float(10, 5).ReadClamped("1"), 5.0);
    // The maximum is applied last: 1 would be raised to 10 and then lowered to 5, and 20 is
    // lowered to 5 as well.
    EXPECT_EQ(EntryRule::Float(10, 5).ReadClamped("20"), 5.0);
}

TEST(EntryRule, AcceptedValuesLieInsideTheRangeItself)
{
    const EntryRule rule = EntryRule::Int(5, 100);
    EXPECT_TRUE(rule.ReadStrict("1"));    // may stand while typing
    EXPECT_FALSE(rule.ReadAccepted("1")); // but is no answer
    EXPECT_EQ(rule.ReadAccepted("5"), 5.0);
    EXPECT_EQ(rule.ReadAccepted("100"), 100.0);
    EXPECT_FALSE(rule.ReadAccepted(""));
    EXPECT_FALSE(rule.ReadAccepted("7x"));
    EXPECT_FALSE(EntryRule::Float(-10, -2).ReadAccepted("-1"));
    // With the limits reversed, only the maximum is accepted, so a field that was just limited
    // still holds a valid answer.
    EXPECT_EQ(EntryRule::Float(10, 5).ReadAccepted("5"), 5.0); // what the clamp gives
    EXPECT_FALSE(EntryRule::Float(10, 5).ReadAccepted("10"));
    EXPECT_EQ(rule.RejectionText("1"), "\"1\" cannot be used here. Please enter a number from 5 to 100.");
    // The typed text must appear unchanged in the message, so it cannot serve as a format string.
    EXPECT_EQ(EntryRule::Float(-0.5, 1).RejectionText("%s"),
              "\"%s\" cannot be used here. Please enter a number from -0.5 to 1.0.");
}

TEST(EntryRule, LimitsAreNamedInTheFieldsForm)
{
    const EntryRule rule = EntryRule::Float();
    EXPECT_EQ(rule.LimitText(rule.Minimum()), "0.0");
    // The default maximum is the largest double; written out it would take 309 digits, so the
    // limit is named in exponent form.
    EXPECT_EQ(rule.LimitText(rule.Maximum()), "1.79769e+308");
    EXPECT_EQ(EntryRule::Float(-0.5, 1).LimitText(-0.5), "-0.5");
    EXPECT_EQ(EntryRule::Hex(0, 255).LimitText(255), "FF");
}

} // namespace
} // namespace talvex
