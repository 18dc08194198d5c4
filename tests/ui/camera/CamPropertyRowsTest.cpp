// The camera setup dialog's property rows without their controls.
#include "ui/camera/CamPropertyRows.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

TEST(CamPropertyRowsTest, KindsOneAndThreeSlideTwoChecksOthersGetNoRow)
{
    const std::pair<int, CamRowKind> cases[] = {{1, CamRowKind::Slider}, {2, CamRowKind::Check},
                                                {3, CamRowKind::Slider}, {0, CamRowKind::None},
                                                {4, CamRowKind::None},   {-1, CamRowKind::None}};
    for (const auto& [kind, row] : cases) {
        EXPECT_EQ(CamPropertyRows::KindFor(kind), row) << "kind " << kind;
    }
    CamPropertyRows rows;
    EXPECT_FALSE(rows.Add({7, 1, CamRowKind::None, 100, 101}));
    EXPECT_TRUE(rows.Rows().empty());
}

TEST(CamPropertyRowsTest, EitherControlOfARowFindsTheFirstRowWithIt)
{
    CamPropertyRows rows;
    ASSERT_TRUE(rows.Add({10, 128, CamRowKind::Slider, 200, 201}));
    ASSERT_TRUE(rows.Add({11, 0, CamRowKind::Check, 202, 203}));
    // A stale id shared with an earlier row: the search from the start takes the earlier one.
    ASSERT_TRUE(rows.Add({12, 5, CamRowKind::Slider, 200, 204}));
    EXPECT_EQ(rows.Find(201), 0);
    EXPECT_EQ(rows.Find(202), 1);
    EXPECT_EQ(rows.Find(203), 1);
    EXPECT_EQ(rows.Find(200), 0);
    EXPECT_EQ(rows.Find(204), 2);
    EXPECT_EQ(rows.Find(999), -1);
    rows.Clear();
    EXPECT_EQ(rows.Find(201), -1);
}

} // namespace
} // namespace talvex
