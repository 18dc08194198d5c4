// The compensation matrix's fields: their ranges, the text of stored entries, and the matrix read
// back with every entry inside its range.
#include "ui/operation/MatrixFields.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

TEST(MatrixFields, EntriesAreShownWithNineDecimalsTrimmed)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0005, "1.0005"}, {0.001, "0.001"}, {1, "1.0"}, {-0.0025, "-0.0025"}, {0, "0.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(MatrixEntryText(c.value), c.text) << c.value;
    const auto identity = MatrixEntryTexts(Matrix3x3{});
    EXPECT_EQ(identity[0], "1.0");
    EXPECT_EQ(identity[1], "0.0");
    EXPECT_EQ(identity[8], "1.0");
}

TEST(MatrixFields, TheDiagonalAndTheCouplingsHaveTheirOwnRanges)
{
    for (int ix = 0; ix < kMatrixEntryCount; ++ix) {
        const EntryRule rule = MatrixEntryRule(ix);
        const bool diagonal = ix == 0 || ix == 4 || ix == 8;
        EXPECT_DOUBLE_EQ(rule.Minimum(), diagonal ? 0.99 : -0.01) << ix;
        EXPECT_DOUBLE_EQ(rule.Maximum(), diagonal ? 1.01 : 0.01) << ix;
    }
}

// An emptied or out-of-range text can make no axis collapse.
TEST(MatrixFields, EveryEntryIsReadInsideItsRange)
{
    std::array<std::string, kMatrixEntryCount> texts = {"0.5", "0.5",  "-0.004", "", "1.0005",
                                                        "abc", "0.01", "-1",     ""};
    const Matrix3x3 matrix = MatrixFromEntryTexts(texts);
    const double expected[kMatrixEntryCount] = {0.99, 0.01, -0.004, 0, 1.0005, 0, 0.01, -0.01, 0.99};
    for (int ix = 0; ix < kMatrixEntryCount; ++ix)
        EXPECT_DOUBLE_EQ(matrix.GetEntry(ix), expected[ix]) << ix;
}

} // namespace
} // namespace talvex
