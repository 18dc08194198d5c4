// The ConstruCAM options without their window: what OK gives for each choice, and the values a
// field cannot pass on.
#include "importers/prefilters/ConstruCamModel.h"

#include <gtest/gtest.h>

#include <tuple>

namespace talvex::test {
namespace {

using Feed = ConstruCamOptions::Feed;

ConstruCamModel Model()
{
    ConstruCamOptions initial;
    initial.feedValue = 1000;
    initial.speedValue = 12000;
    // Feeds from 1 to 6000 mm/min, speeds from 0 to 24000.
    return ConstruCamModel(initial, 100, 0, 24000);
}

TEST(ConstruCamModel, StartsConvertingFWithTheDefaultsAsTheFieldsShowThem)
{
    const ConstruCamModel model = Model();
    EXPECT_EQ(model.feed, Feed::kMmPerSecond);
    EXPECT_FALSE(model.constantSpeed);
    EXPECT_EQ(model.FeedText(), "1000.0");
    EXPECT_EQ(model.SpeedText(), "12000.0");
    EXPECT_EQ(model.FeedRule().Minimum(), 1);
    EXPECT_EQ(model.FeedRule().Maximum(), 6000);
}

TEST(ConstruCamModel, EachChoiceGivesItsOptions)
{
    for (const auto& [feed, constantSpeed] :
         {std::tuple{Feed::kLeave, false}, std::tuple{Feed::kMmPerSecond, false},
          std::tuple{Feed::kConstant, false}, std::tuple{Feed::kLeave, true},
          std::tuple{Feed::kMmPerSecond, true}, std::tuple{Feed::kConstant, true}}) {
        SCOPED_TRACE(static_cast<int>(feed) * 10 + constantSpeed);
        ConstruCamModel model = Model();
        model.feed = feed;
        model.constantSpeed = constantSpeed;
        const ConstruCamModel::Answer answer = model.Accept("800", "9000");
        ASSERT_TRUE(answer.options);
        EXPECT_TRUE(answer.refusal.empty());
        EXPECT_EQ(answer.options->feed, feed);
        EXPECT_EQ(answer.options->feedValue, 800);
        EXPECT_EQ(answer.options->constantSpeed, constantSpeed);
        EXPECT_EQ(answer.options->speedValue, 9000);
    }
}

TEST(ConstruCamModel, FieldsAreReadClampedAndAConstantSpeedOfZeroIsRefused)
{
    ConstruCamModel model = Model();
    model.feed = Feed::kConstant;
    // Below the range, above it, and no number at all.
    EXPECT_EQ(model.Accept("0", "0").options->feedValue, 1);
    EXPECT_EQ(model.Accept("99999", "0").options->feedValue, 6000);
    EXPECT_EQ(model.Accept("800", "99999").options->speedValue, 24000);
    // A speed of 0 only matters when it is to be written.
    EXPECT_TRUE(model.Accept("800", "0").options);
    model.constantSpeed = true;
    for (const char* speed : {"0", "", "abc", "-5"}) {
        SCOPED_TRACE(speed);
        const ConstruCamModel::Answer answer = model.Accept("800", speed);
        EXPECT_FALSE(answer.options);
        EXPECT_EQ(answer.refusal, "The constant speed must be above 0.");
    }
}

} // namespace
} // namespace talvex::test
