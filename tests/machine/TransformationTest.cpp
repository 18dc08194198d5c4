/*
 * Checks how coordinate levels convert program positions to machine positions and back, alone and
 * linked in a chain. A level keeps an ordered list of matrix operations, an offset of its own and
 * a link to an outer level whose conversion is applied as well. Total offsets are set after
 * linking, because a level stores its difference from the outer one. The surface map is shared by
 * the levels, so switching it on one shows on others. Refused calls are observed through collected
 * assertion reports, and bad file entries through the log.
 */
#include "core/Assert.h"
#include "machine/SurfaceMapping.h"
#include "machine/Transformation.h"
#include "ParaFileFixture.h"
#include "support/AxisValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Axes;
using test::ExpectNear;

class TransformationTest : public test::ParaFileFixture {
protected:
    // The surface map outlives a single test. Without the reset, its grid and active state would
    // carry over into the next one.
    void TearDown() override { GetSurfaceMapping().Reset(); }

    std::vector<std::string> reports_;
    // Declared after reports_ so that it is destroyed first; the lambda appends to that vector and
    // must not outlive it. Assertions become entries to count instead of ending the test.
    ScopedAssertionHandler handler_{[this](const AssertionReport& r) { reports_.emplace_back(r.message); }};
};

TEST_F(TransformationTest, FreshLevelIsTheIdentity)
{
    Transformation t;
    const AxisVector p = Axes({1, -2, 3, 4, 5, 6, 7, 8, 9});
    // Compared without a tolerance: a level without operations and offset must return the values
    // bit for bit.
    EXPECT_EQ(t.ToMachine(p), p);
    EXPECT_EQ(t.FromMachine(p), p);
    EXPECT_EQ(t.TransformAngle(33.0), 33.0);
    EXPECT_EQ(t.GetScale(), 1.0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.GetTag(), -1);
}

TEST_F(TransformationTest, RotationAboutAFixPoint)
{
    Transformation t;
    t.SetTag(1);
    t.SetOffset(Axes({1, 2, 3, 4}));
    t.AddRotation(2, 90.0, {10, 0, 0});
    EXPECT_TRUE(t.IsRotated());
    EXPECT_FALSE(t.IsTilted());
    EXPECT_TRUE(t.IsActive());
    const AxisVector m = t.ToMachine(AxisVector{});
    // The origin lies at (-10, 0) from the fix point; turned by 90 degrees that is (0, -10), so it
    // lands at (10, -10). The offset is added after the rotation and gives (11, -8).
    ExpectNear(m, Axes({11, -8, 3, 4}), 1e-12);
    ExpectNear(t.FromMachine(m), AxisVector{}, 1e-12);
    EXPECT_DOUBLE_EQ(t.TransformAngle(10.0), 100.0);
    // The fix point stays where it is.
    ExpectNear(t.ToMachine(Axes({10, 0, 0})), Axes({11, 2, 3, 4}), 1e-12);
}

TEST_F(TransformationTest, NewRotationReplacesTheOldOneAndMovesBehind)
{
    Transformation t;
    t.AddRotation(2, 30.0, {});
    t.AddRotation(2, 45.0, {});
    ASSERT_EQ(t.Operations().size(), 1u);
    // 45, not 75: a second rotation about the same axis does not add to the first.
    EXPECT_EQ(t.GetZAngle(), 45.0);

    Transformation u;
    u.AddRotation(0, 10.0, {});
    u.AddRotation(2, 20.0, {});
    u.SetScale(2, 2, 2, {});
    // The list was X, Z, scaling. The old X rotation is taken out and the new one appended, which
    // leaves Z, scaling, X. The order matters because the matrices do not commute.
    u.AddRotation(0, 15.0, {});
    ASSERT_EQ(u.Operations().size(), 3u);
    EXPECT_EQ(u.Operations()[0].axis, 2);
    EXPECT_EQ(u.Operations()[1].type, kTransScaling);
    EXPECT_EQ(u.Operations()[2].axis, 0);
    EXPECT_TRUE(u.IsTilted());

    u.AddRotation(3, 50.0, {}); // no such axis: unchanged
    EXPECT_EQ(u.Operations().size(), 3u);

    u.RemoveRotations();
    ASSERT_EQ(u.Operations().size(), 1u);
    EXPECT_FALSE(u.IsRotated());
    EXPECT_EQ(u.TransformAngle(30.0), 30.0);
    u.RemoveScale();
    EXPECT_FALSE(u.IsActive());
}

TEST_F(TransformationTest, ScalingFactorAndDistortion)
{
    struct Case {
        double x, y, z;
        bool distorted;
    };
    // The factors are compared with each other, not with 1: 2, 2, 2 is undistorted. A spread of
    // 0.005 is tolerated, one of 0.02 is not, in either direction and on Z as well.
    for (const Case c : {Case{1.0, 1.005, 1.0, false}, {1.0, 1.02, 1.0, true}, {2, 2, 2, false},
                         {1.0, 1.0, 0.98, true}}) {
        Transformation t;
        t.SetScale(c.x, c.y, c.z, {});
        EXPECT_EQ(t.IsDistorted(), c.distorted) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(t.IsDistortedOrMapped(), c.distorted);
        EXPECT_TRUE(t.IsScaled());
    }
    Transformation outer, inner;
    outer.SetScale(2, 2, 2, {});
    inner.SetScale(2, 2, 2, {});
    EXPECT_EQ(inner.GetScale(), 2.0);
    inner.SetOuter(&outer);
    // Factors multiply along the chain: 2 * 2 = 4. Replacing the inner 2 by 3 below gives 3 * 2 =
    // 6, and the refused zero leaves that 3 in place.
    EXPECT_EQ(inner.GetScale(), 4.0);

    // Only one scaling per level; a zero factor would make the level uninvertible.
    inner.SetScale(3, 3, 3, {});
    EXPECT_EQ(inner.GetScale(), 6.0);
    inner.SetScale(0, 1, 1, {});
    EXPECT_EQ(inner.GetScale(), 6.0);
    EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(TransformationTest, OffsetsAlongTheChain)
{
    Transformation outer, own;
    outer.SetTag(1);
    own.SetTag(7);
    outer.SetOffset(Axes({4}));
    own.SetOuter(&outer);
    // SetOffset takes the total for the whole chain. With 4 already on the outer level, 10 leaves
    // 6 as the own share.
    own.SetOffset(Axes({10}));
    EXPECT_EQ(own.GetOwnOffset(), Axes({6}));
    EXPECT_EQ(own.GetTotalOffset(), Axes({10}));
    ExpectNear(own.ToMachine(AxisVector{}), Axes({10}), 0);

    // Operations keep the own offset.
    own.AddRotation(2, 90, {});
    own.ClearOperations();
    EXPECT_EQ(own.GetOwnOffset(), Axes({6}));
}

TEST_F(TransformationTest, G53NeverShifts)
{
    Transformation g53;
    // Tag 0 marks the level as G53, which refuses a shift or a mapping with a report and stays as
    // it was.
    g53.SetTag(0);
    g53.SetOffset(Axes({0, 0, 5}));
    EXPECT_EQ(g53.GetTotalOffset(), AxisVector{});
    EXPECT_EQ(g53.ToMachine(Axes({1, 2, 3})), Axes({1, 2, 3}));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "G53 offset modified");

    g53.SetOffset(AxisVector{}); // zero is what it holds anyway
    EXPECT_EQ(reports_.size(), 1u);

    SurfaceMapping& map = GetSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 3, 3));
    map.SetValue(1, 1, 2.0);
    g53.SetMapping(true);
    EXPECT_FALSE(g53.IsMappingActive());
    EXPECT_FALSE(map.IsActive());
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1], "G53 Surface mapping activated");

    // Switching off on G53 is the normal path and switches the map off.
    Transformation g54;
    g54.SetTag(1);
    g54.SetMapping(true);
    EXPECT_TRUE(map.IsActive());
    // The map was switched on through g54, yet switching off through g53 ends it, since both act
    // on the same map.
    g53.SetMapping(false);
    EXPECT_FALSE(map.IsActive());
    EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(TransformationTest, ChainedLevelsConvertThereAndBack)
{
    SurfaceMapping& map = GetSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(-50, -20, 150, 80, 4, 3));
    // The product term twists the grid, so that it is no plane and the slope changes from cell to
    // cell.
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            map.SetValue(ix, iy, 0.3 * ix - 0.7 * iy + 0.1 * ix * iy);

    Transformation outer, own;
    outer.SetTag(1);
    own.SetTag(7);
    outer.AddRotation(2, 17.5, {20, 30, 0});
    outer.SetScale(1.5, 0.8, 1.2, {5, 5, 5});
    outer.SetOffset(Axes({100, -40, 12.5, 90, 0, -45, 10, 20, 30}));
    own.SetOuter(&outer);
    own.AddRotation(0, 8.0, {0, 0, 10});
    own.AddRotation(1, -5.0, {3, 0, 0});
    own.SetScale(0.5, 0.5, 0.5, {});
    own.SetOffset(Axes({110, -35, 10, 95, 5, -40}));

    // The 1e3 point lies far outside the grid, so the way back must also undo the mapping beyond
    // its edges. The last point checks that small values survive the large offsets.
    const std::vector<AxisVector> points = {
        AxisVector{}, Axes({12.25, -7.5, 3, 1, 2, 3, 4, 5, 6}), Axes({-300, 400, -50, 720, -720}),
        Axes({1e3, 1e3, 1e3, 0, 0, 0, -1e3, -1e3, -1e3}), Axes({0.001, -0.002, 0.003})};
    for (bool mapped : {false, true}) {
        own.SetMapping(mapped);
        EXPECT_EQ(own.IsMappingActive(), mapped);
        EXPECT_EQ(outer.IsMappingActive(), mapped);
        for (const AxisVector& p : points)
            ExpectNear(own.FromMachine(own.ToMachine(p)), p, 1e-9, mapped ? "mapped" : "plain");
    }
    // The own level converts through the outer level's operations and offset.
    own.SetMapping(false);
    own.ClearOperations();
    // Taking the outer total as its own total leaves the own level a share of zero, so both levels
    // must now convert alike.
    own.SetOffset(outer.GetTotalOffset());
    const AxisVector p = Axes({7, 8, 9});
    ExpectNear(own.ToMachine(p), outer.ToMachine(p), 1e-12);
}

TEST_F(TransformationTest, TiltedLevelTurnsAnglesThroughItsMatrix)
{
    Transformation t;
    t.AddRotation(2, 30.0, {});
    EXPECT_DOUBLE_EQ(t.TransformAngle(350.0), 380.0); // not normalised on the plain path
    t.AddRotation(0, 180.0, {});                     // flips the plane
    // 10 + 30 = 40 degrees, then the half turn about X mirrors Y: -40, given as 320. Applying X
    // first would yield 20, so this also fixes the order of the operations.
    EXPECT_NEAR(t.TransformAngle(10.0), 320.0, 1e-9);
}

TEST_F(TransformationTest, SaveAndLoadGiveTheSameConversions)
{
    Transformation t;
    t.SetTag(1);
    t.AddRotation(2, 33.0, {1, 2, 3});
    t.AddRotation(1, 7.0, {0, 5, 0});
    t.SetScale(1.0, 1.02, 1.0, {4, 4, 4});
    t.SetOffset(Axes({10, 20, 30, 40}));
    auto file = FileWith("");
    t.Save("G54", *file);
    int count = 0;
    ASSERT_TRUE(file->GetInt("G54TransNumOps", count));
    EXPECT_EQ(count, 3);
    double entry = 0;
    // The digits after the underscore are the operation and the entry, both from 0: 21 is Y of the
    // scaling's fix point, 24 the middle of its matrix diagonal.
    ASSERT_TRUE(file->GetDouble("G54TransOpFix_21", entry));
    EXPECT_EQ(entry, 4.0);
    ASSERT_TRUE(file->GetDouble("G54TransOpMatrix_24", entry));
    EXPECT_EQ(entry, 1.02);

    Transformation back;
    back.SetTag(1);
    back.Load("G54", *file);
    ASSERT_EQ(back.Operations().size(), 3u);
    EXPECT_TRUE(back.IsDistorted());
    // For unequal factors GetScale answers their mean: (1 + 1.02 + 1) / 3.
    EXPECT_NEAR(back.GetScale(), 3.02 / 3.0, 1e-12);
    EXPECT_NEAR(back.GetZAngle(), 33.0, 1e-6);
    EXPECT_TRUE(back.IsTilted());
    EXPECT_EQ(back.GetOwnOffset(), Axes({10, 20, 30}));
    // Loading brought back three axes of the offset only. The fourth has to be set again before
    // the conversions can be compared.
    back.SetOffset(Axes({10, 20, 30, 40}));
    for (const AxisVector& p : {AxisVector{}, Axes({100, -50, 20, 1})}) {
        ExpectNear(back.ToMachine(p), t.ToMachine(p), 1e-6);
        EXPECT_NEAR(back.TransformAngle(15.0), t.TransformAngle(15.0), 1e-6);
    }
    EXPECT_FALSE(LogHas("unreadable"));
}

TEST_F(TransformationTest, LoadSkipsWhatCannotBeALevel)
{
    // Five operations are announced and two survive, the first and the fourth. Matrix entries that
    // are absent or unreadable keep the identity's value, so a single entry of 0 on the diagonal
    // is enough to make the last one singular.
    auto file = FileWith("G55TransNumOps=5\n"
                         "G55TransOpType_00=2\nG55TransOpMatrix_00=2\nG55TransOpMatrix_04=2\nG55TransOpMatrix_08=2\n"
                         "G55TransOpType_01=3\nG55TransOpMatrix_10=5\n"  // a general matrix only comes first
                         "G55TransOpType_02=7\n"                         // no such type
                         "G55TransOpType_03=1\nG55TransOpAxis_03=2\nG55TransOpMatrix_30=abc\n"
                         "G55TransOpType_04=2\nG55TransOpMatrix_40=0\n" // singular
                         "G55TransOffs_00=1.5\n");
    Transformation t;
    t.SetTag(2);
    t.Load("G55", *file);
    ASSERT_EQ(t.Operations().size(), 2u);
    EXPECT_EQ(t.Operations()[0].type, kTransScaling);
    EXPECT_EQ(t.GetScale(), 2.0);
    EXPECT_EQ(t.Operations()[1].type, kTransRotation); // its unreadable entry stayed the identity's
    EXPECT_EQ(t.Operations()[1].matrix.GetEntry(0), 1.0);
    EXPECT_EQ(t.GetOwnOffset(), Axes({1.5}));
    EXPECT_TRUE(LogHas("unreadable value \"7\" of G55TransOpType_02"));
    EXPECT_TRUE(LogHas("unreadable value \"abc\" of G55TransOpMatrix_30"));
    EXPECT_TRUE(LogHas("unreadable value \"singular matrix\" of G55TransOpMatrix_40"));

    // Saving skips nothing of what was loaded and writes two operations.
    auto out = FileWith("", "out.txt");
    t.Save("G55", *out);
    int count = 0;
    ASSERT_TRUE(out->GetInt("G55TransNumOps", count));
    EXPECT_EQ(count, 2);

    // An absurd count must not drive the loading loop. The level ends up empty; the two operations
    // loaded before are not kept.
    auto huge = FileWith("G56TransNumOps=1000000000\n", "huge.txt");
    t.Load("G56", *huge);
    EXPECT_TRUE(t.Operations().empty());
    EXPECT_TRUE(LogHas("G56TransNumOps"));
}

TEST_F(TransformationTest, GeneralMatrixOfTheMachineGeometry)
{
    Transformation geometry;
    Matrix3x3 skew;
    skew.SetEntry(1, 0.001); // X depends a little on Y
    // The general matrix takes the first place in the list. Entry 1 is row X, column Y, so Y 100
    // moves X by 100 * 0.001 = 0.1.
    PlaneToMachine(geometry, skew);
    EXPECT_EQ(GetPlaneMatrix(geometry).GetEntry(1), 0.001);
    ExpectNear(geometry.ToMachine(Axes({0, 100})), Axes({0.1, 100}), 1e-12);
    geometry.AddRotation(2, 10, {});
    skew.SetEntry(1, 0.002);
    PlaneToMachine(geometry, skew); // replaces the first operation
    ASSERT_EQ(geometry.Operations().size(), 2u);
    EXPECT_EQ(geometry.Operations()[0].matrix.GetEntry(1), 0.002);

    Matrix3x3 flat;
    // A zero on the diagonal flattens Z and cannot be inverted. The call is reported and the
    // matrix with 0.002 stays.
    flat.Diagonal(1, 1, 0);
    PlaneToMachine(geometry, flat);
    EXPECT_EQ(GetPlaneMatrix(geometry).GetEntry(1), 0.002);
    EXPECT_EQ(reports_.size(), 1u);
    // A level without a general matrix answers the identity.
    EXPECT_EQ(GetPlaneMatrix(Transformation{}).GetEntry(1), 0.0);
}

TEST_F(TransformationTest, CopiesKeepTheLevel)
{
    SurfaceMapping& map = GetSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 2, 2));
    Transformation outer;
    outer.SetTag(1);
    outer.SetMapping(true);
    outer.AddRotation(2, 45, {});
    Transformation copy = outer;
    EXPECT_EQ(copy.GetTag(), 1);
    EXPECT_TRUE(copy.IsMappingActive());
    EXPECT_TRUE(copy.IsRotated());

    Transformation own;
    own.SetOuter(&outer);
    Transformation ownCopy(own);
    // The copy points to the same outer level instead of duplicating it, so that level has to
    // outlive both. Mapping was never set on own; it is seen through the chain.
    EXPECT_EQ(ownCopy.GetOuter(), &outer);
    EXPECT_TRUE(ownCopy.IsMappingActive());

    // own already points to outer. A link back would make every walk along the chain, such as the
    // product in GetScale, run without end, so it is refused and the outer link stays null.
    outer.SetOuter(&own); // would close the chain
    EXPECT_EQ(outer.GetOuter(), nullptr);
    EXPECT_EQ(reports_.size(), 1u);
}

} // namespace
} // namespace talvex
