// The Gerber dispenser dialog without its window: the texts it starts with and what its OK takes
// into the filter or refuses.
#include "importers/gerber/GerberImportModel.h"
#include "importers/gerber/Gerber_RS274X.h"

#include <gtest/gtest.h>

#include <clocale>

namespace talvex::test {
namespace {

// These are the texts of a fresh filter. They serve as the expected display and as the valid
// starting point in which another test spoils one field.
GerberTexts Defaults()
{
    Gerber_RS274X filter("board.gbr");
    filter.SetDefaults();
    return GerberImportModel::Texts(filter);
}

TEST(GerberImportModel, TheDefaultsShowWithAPointInEveryLocale)
{
    // The texts stand in the order of GerberField: PCB height, needle diameter, dispensing height,
    // travel height, dot size, dot retract, dot speed, approach and retract.
    const GerberTexts expected{"1.600", "0.30", "0.210", "2.000", "20", "0", "3000", "100", "0"};
    EXPECT_EQ(Defaults(), expected);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null where the German locale is not installed; the comma check is then
    // left out.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(Defaults(), expected);
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    EXPECT_STREQ(GerberImportModel::Label(GerberField::ZDispense), "Z-Height G1");
}

TEST(GerberImportModel, OkAddsThePcbHeightToBothHeights)
{
    Gerber_RS274X filter("board.gbr");
    filter.SetDefaults();
    // The heights are entered above the board: 0.21 + 1.6 = 1.81 and 2.0 + 1.6 = 3.6.
    ASSERT_EQ(GerberImportModel::Accept(Defaults(), filter), "");
    EXPECT_NEAR(filter.zDispense, 1.81, 1e-9);
    EXPECT_NEAR(filter.zTravel, 3.6, 1e-9);

    // With a PCB height of 0 the heights are taken as typed. Using the same filter again shows
    // that Accept sets them from the texts and does not add to the 1.81 and 3.6 of the first call.
    GerberTexts texts{"0", "0.4", "0.5", "3", "25", "5", "2000", "80", "10"};
    ASSERT_EQ(GerberImportModel::Accept(texts, filter), "");
    EXPECT_EQ(filter.zDispense, 0.5);
    EXPECT_EQ(filter.zTravel, 3);
    EXPECT_EQ(filter.needleDiameter, 0.4);
    EXPECT_EQ(filter.dotSize, 25);
    EXPECT_EQ(filter.dotRetract, 5);
    EXPECT_EQ(filter.dotSpeed, 2000);
    EXPECT_EQ(filter.approach, 80);
    EXPECT_EQ(filter.retract, 10);
}

TEST(GerberImportModel, OkIsRefusedNamingTheFieldAndTheFilterKeepsItsSettings)
{
    struct Case {
        GerberField field;
        const char* text;
        const char* refusal;
    };
    for (const Case& c : {Case{GerberField::DotSize, "20.5", "\"Dispenser Dot Size\" needs a whole number."},
                          Case{GerberField::Retract, "", "\"Retract\" needs a whole number."},
                          Case{GerberField::PcbHeight, "1,6x", "\"PCB Height\" needs a number."},
                          Case{GerberField::NeedleDiameter, "0", "\"Needle Diameter\" must be above 0."},
                          Case{GerberField::DotSpeed, "0", "\"Dot Speed\" must be above 0."},
                          Case{GerberField::DotSpeed, "-10", "\"Dot Speed\" must be above 0."}}) {
        SCOPED_TRACE(c.text);
        Gerber_RS274X filter("board.gbr");
        filter.SetDefaults();
        GerberTexts texts = Defaults();
        // Only one field is spoiled, so the refusal has to name exactly that one.
        texts[static_cast<std::size_t>(c.field)] = c.text;
        EXPECT_EQ(GerberImportModel::Accept(texts, filter), c.refusal);
        // The other texts are valid, so a partial takeover would show here as a travel height of
        // 3.6 instead of the default 2.0.
        EXPECT_EQ(filter.zTravel, 2.0);
        EXPECT_EQ(filter.dotSize, 20);
    }
}

} // namespace
} // namespace talvex::test
