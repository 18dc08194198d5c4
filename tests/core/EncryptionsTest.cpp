/*
 * Checks the text scrambling together with the CRC-32 and Base64 functions, using known values,
 * round trips and deliberate damage. Decode reports a failure through its return value, as the
 * text "LEN-Error" or "CRC-Error", so a caller has to compare the result with these.
 */
#include "core/Encryptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

TEST(Encryptions, Crc32OfTheCheckString)
{
    const std::string s = "123456789";
    EXPECT_EQ(encryptions::Crc32(0, s.data(), s.size()), 0xCBF43926u);
    EXPECT_EQ(encryptions::Crc32(0, nullptr, 0), 0u);
    // Continuing from a partial checksum gives the checksum of the whole.
    const std::uint32_t head = encryptions::Crc32(0, s.data(), 4);
    EXPECT_EQ(encryptions::Crc32(head, s.data() + 4, 5), 0xCBF43926u);
}

TEST(Encryptions, RoundTripsAnyText)
{
    // The explicit length 5 keeps the leading null character, at which the string would otherwise
    // end.
    for (const std::string& t : std::vector<std::string>{"a", "secret", "Default User", "Grüße, 测试 ✓ 🙂", "line\nbreak=and=equals",
                                std::string(300, 'x'), std::string("\0zero", 5)}) {
        const std::string enc = encryptions::Encode(t);
        for (char c : enc)
            EXPECT_TRUE(IsBase64Char(c) || c == '=') << enc;
        EXPECT_EQ(encryptions::Decode(enc), t);
    }
    // The same input always gives the same output (passwords are compared scrambled).
    EXPECT_EQ(encryptions::Encode("pw"), encryptions::Encode("pw"));
}

TEST(Encryptions, LengthsAndDamage)
{
    EXPECT_EQ(encryptions::Encode(""), "AAAAAA==");
    EXPECT_EQ(encryptions::Decode("AAAAAA=="), "LEN-Error");
    EXPECT_EQ(encryptions::Decode(""), "LEN-Error");
    EXPECT_EQ(encryptions::Decode("not base64 at all!"), "LEN-Error");

    const std::string one = encryptions::Encode("Q");
    // Eight characters with one "=" hold 5 bytes, 4 more than the text itself.
    EXPECT_EQ(one.size(), 8u);
    EXPECT_EQ(one.substr(7), "=");

    const std::string enc = encryptions::Encode("operator password");
    // Four characters carry only 3 bytes, too few for those 4.
    EXPECT_EQ(encryptions::Decode(enc.substr(0, 4)), "LEN-Error");
    // The 17 characters plus 4 bytes make 21, which fill 28 Base64 characters without padding. So
    // no character has unused bits, and a change at any position must be noticed.
    for (std::size_t i = 0; i < enc.size() && enc[i] != '='; ++i) {
        std::string damaged = enc;
        damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(encryptions::Decode(damaged), "CRC-Error") << "position " << i;
    }
    // Whatever follows the first "=" is ignored.
    EXPECT_EQ(encryptions::Decode(one + "garbage"), "Q");
}

TEST(Base64, StandardAlphabetAndPadding)
{
    const std::string s = "any carnal pleas";
    EXPECT_EQ(Base64Encode(s.data(), s.size()), "YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_EQ(Base64Encode(s.data(), 15), "YW55IGNhcm5hbCBwbGVh");
    EXPECT_EQ(Base64Encode("\xfb\xff", 2), "+/8=");
    const auto bytes = Base64Decode("YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), s);
    const auto partial = Base64Decode("YW55IGNhcm5hbCBwbGVhcw"); // no padding: still two groups
    EXPECT_EQ(std::string(partial.begin(), partial.end()), s);
    // The blank ends the decoding instead of being skipped: only "YW55", which is "any", is read.
    const auto stopped = Base64Decode("YW55 IGNh");
    EXPECT_EQ(std::string(stopped.begin(), stopped.end()), "any");
}

} // namespace
} // namespace talvex
