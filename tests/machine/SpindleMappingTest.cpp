/*
 * Checks the pitch correction of a spindle axis: measured points map a drive position to the true
 * position, with separate values for forward and backward approach. Points are added first,
 * Validate judges them, and Fit builds the tables that Map and InverseMap read; a change to the
 * points drops the fit and both return their input until the next Fit. The later tests use the
 * shared object of each axis, saving to and loading from a parameter file that also carries the
 * surface map. Loading does not fit, so the caller has to do that before a correction applies.
 */
#include "machine/SpindleMapping.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "machine/AxisMap.h"
#include "machine/SurfaceMapping.h"
#include "support/TempConfigDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::TempConfigDir;

// One measurement: the drive position and the true positions found there when approached forward
// and backward.
struct Point {
    double drive, forward, backward;
};

// Returns the points unfitted, so the caller chooses between Validate and Fit. With backlash off,
// the backward values have no effect and are often left at 0 below.
SpindleMapping Table(const std::vector<Point>& points, bool backlash)
{
    SpindleMapping m;
    m.SetBacklashEnabled(backlash);
    for (const Point& p : points)
        m.AddPoint(p.drive, p.forward, p.backward);
    return m;
}

// A lead screw whose pitch error waves along the stroke, with 0.05 of backlash.
std::vector<Point> WavyScrew()
{
    std::vector<Point> points;
    // Gives 11 points. The forward error swings between about -0.29 and +0.29, and the backward
    // value lies a constant 0.05 above the forward one.
    for (double d = 0; d <= 500; d += 50) {
        const double f = d + 0.3 * std::sin(d / 80);
        points.push_back({d, f, f + 0.05});
    }
    return points;
}

TEST(SpindleMappingValidate, StatusCodes)
{
    // The status and position belong to the last failure found, not the first. Failures of the
    // range as a whole, such as a single point or a reversed range, report position 0.
    struct Case {
        const char* what;
        std::vector<Point> points;
        bool backlash;
        double start, end;
        int status;
        double errorPosition;
    };
    // clang-format off
    const Case cases[] = {
        {"good", {{0, 0, 0}, {50, 50.25, 50.25}, {100, 100.5, 100.5}}, true, 0, 100, kPitchGood, 0},
        {"deviation above 1 %", {{0, 0, 0}, {100, 102, 0}}, false, 0, 100, kPitchDeviation, 100},
        {"backward deviation", {{0, 0, 0}, {100, 100.6, 101.1}}, true, 0, 100, kPitchDeviation, 100},
        {"deviation, then backlash", {{0, 0, 0}, {100, 100, 101.5}}, true, 0, 100, kPitchBacklash, 100},
        {"first point too far in", {{15, 15, 15}, {100, 100, 100}}, false, 0, 100, kPitchRange, 15},
        {"last point too far in", {{0, 0, 0}, {80, 80, 80}}, false, 0, 100, kPitchRange, 80},
        {"backward below forward", {{0, 0, 0}, {50, 50.2, 50.1}, {100, 100, 100}}, true, 0, 100, kPitchBacklash, 50},
        {"not ascending", {{0, 0, 0}, {50, 50.6, 0}, {51, 50.5, 0}, {100, 100, 0}}, false, 0, 100, kPitchNotAscending, 51},
        {"equal drives", {{0, 0, 0}, {50, 50, 0}, {50, 50.1, 0}, {100, 100, 0}}, false, 0, 100, kPitchNotAscending, 50},
        {"slope out of range", {{0, 0, 0}, {10, 10.8, 0}, {100, 100, 0}}, false, 0, 100, kPitchSlope, 10},
        {"a later failure wins", {{0, 0, 0}, {10, 11.5, 0}, {20, 20.9, 0}, {100, 100, 0}}, false, 0, 100, kPitchSlope, 20},
        {"one point", {{0, 0, 0}}, false, 0, 100, kPitchRange, 0},
        {"reversed range", {{0, 0, 0}, {100, 100, 100}}, false, 100, 0, kPitchRange, 0},
        {"empty range", {{0, 0, 0}, {100, 100, 100}}, false, 50, 50, kPitchRange, 0},
        {"not a number", {{0, 0, 0}, {50, NAN, 0}, {100, 100, 0}}, false, 0, 100, kPitchNotAscending, 100},
    };
    // clang-format on
    for (const Case& c : cases) {
        // In "slope out of range" the error of 0.8 is within 1 % of the 100 range, but 10.8 over
        // 10 is a slope of 1.08. In "not a number" the bad value sits at 50, yet the point at 100
        // cannot be above it either and, being later, sets the position.
        SCOPED_TRACE(c.what);
        SpindleMapping m = Table(c.points, c.backlash);
        EXPECT_EQ(m.Validate(c.start, c.end), c.status == kPitchGood);
        EXPECT_EQ(m.GetStatus(), c.status);
        EXPECT_EQ(m.GetErrorPosition(), c.errorPosition);
        EXPECT_FALSE(m.IsValid()); // Validate alone does not make the tables current
    }
    EXPECT_EQ(PitchStatusText(kPitchDeviation), "position deviation too high (>1%)");
    EXPECT_EQ(PitchStatusText(kPitchGood), "");
}

TEST(SpindleMappingValidate, PointCodesSayWhichPointFailed)
{
    SpindleMapping m = Table({{0, 0, 0}, {10, 11.5, 0}, {20, 20.9, 0}, {100, 100, 0}}, false);
    EXPECT_FALSE(m.Validate(0, 100));
    EXPECT_EQ(m.GetPointStatus(0), kPitchGood);
    // The error of 1.5 exceeds 1 % of the range, and the slope of 11.5 / 10 = 1.15 is too steep. A
    // point keeps one code, so the later test decides.
    EXPECT_EQ(m.GetPointStatus(1), kPitchSlope); // deviation first, overwritten by the slope
    // This point's own error of 0.9 is acceptable; it fails because the step from its neighbour is
    // too flat, (20.9 - 11.5) / 10 = 0.94.
    EXPECT_EQ(m.GetPointStatus(2), kPitchSlope);
    EXPECT_EQ(m.GetPointStatus(3), kPitchGood);
    // Correcting one point clears two codes: the slopes become 1.05 and 1.04. It also shows that
    // the deviation is measured against the range, since 0.5 at position 10 would be 5 % of the
    // position itself.
    m.SetPoint(1, 10, 10.5, 0);
    EXPECT_TRUE(m.Validate(0, 100));
    for (int i = 0; i < m.GetPointCount(); ++i)
        EXPECT_EQ(m.GetPointStatus(i), kPitchGood) << i;
}

TEST(SpindleMappingFit, ThreePointsWithBacklash)
{
    // The true position is 1.005 times the drive position throughout, and both directions agree.
    // So 50 maps to 50.25, the correction runs from 0 to 0.5, and the largest backlash is 0.
    SpindleMapping m = Table({{0, 0, 0}, {50, 50.25, 50.25}, {100, 100.5, 100.5}}, true);
    ASSERT_TRUE(m.Fit(0, 100));
    EXPECT_TRUE(m.IsValid());
    EXPECT_NEAR(m.Map(50, true), 50.25, 1e-9);
    EXPECT_NEAR(m.InverseMap(50.25, true), 50, 1e-9);
    EXPECT_NEAR(m.Map(50, false), 50.25, 1e-9);
    EXPECT_EQ(m.GetRangeStart(), 0);
    EXPECT_EQ(m.GetRangeEnd(), 100);
    EXPECT_NEAR(m.GetMinCorrection(), 0, 1e-12);
    EXPECT_NEAR(m.GetMaxCorrection(), 0.5, 1e-9);
    EXPECT_NEAR(m.GetMaxBacklash(), 0, 1e-9);

    // Beyond the range the end segments go on.
    EXPECT_NEAR(m.Map(-10, true), -10.05, 1e-9);
    // The end slope of 1.005 is carried on: 150 * 1.005 = 150.75. Positions outside the range are
    // neither clamped nor left uncorrected.
    EXPECT_NEAR(m.Map(150, true), 150.75, 1e-9);
    EXPECT_NEAR(m.InverseMap(-10.05, true), -10, 1e-9);
    EXPECT_NEAR(m.InverseMap(150.75, true), 150, 1e-9);
}

TEST(SpindleMappingFit, MapAndInverseMapRoundTripWithinTheTableResolution)
{
    SpindleMapping m = Table(WavyScrew(), true);
    ASSERT_TRUE(m.Fit(0, 500)) << m.GetStatus() << " at " << m.GetErrorPosition();
    // Width of one table segment, needed below to work out the slope of the first and last
    // segment.
    const double step = 500.0 / SpindleMapping::kTableSteps;
    // The curve passes the measured points.
    for (const Point& p : WavyScrew()) {
        // The points need not fall on table positions, hence the looser tolerance than for the
        // round trip below.
        EXPECT_NEAR(m.Map(p.drive, true), p.forward, 1e-5) << p.drive;
        EXPECT_NEAR(m.Map(p.drive, false), p.backward, 1e-5) << p.drive;
    }
    // The odd step samples many places within the segments, and the limits reach 20 beyond both
    // ends, so the extended segments are covered too.
    for (double x = -20; x <= 520; x += 0.37) {
        for (bool forward : {true, false}) {
            const double y = m.Map(x, forward);
            // The round trip has to hold to 1e-9 although the points are met only to 1e-5.
            // InverseMap must therefore undo what Map really returns, not the ideal curve through
            // the points.
            EXPECT_NEAR(m.InverseMap(y, forward), x, 1e-9) << x;
            // A true position goes to the drive position that reaches it.
            EXPECT_NEAR(m.Map(m.InverseMap(x, forward), forward), x, 1e-9) << x;
        }
        // Inside the range the two curves have the same shape, shifted by the 0.05 of backlash.
        // The tolerance leaves room for the fit.
        if (x >= 0 && x <= 500) {
            EXPECT_NEAR(m.Map(x, false) - m.Map(x, true), 0.05, 1e-3) << x;
        }
    }
    EXPECT_NEAR(m.GetMaxBacklash(), 0.05, 1e-3);
    // The lowest measured error is about -0.288, at 400, and the highest backward one about 0.336,
    // at 150. Both limits are passed only because the fitted curve bends beyond the points between
    // them; straight lines would fail here.
    EXPECT_LT(m.GetMinCorrection(), -0.29);
    EXPECT_GT(m.GetMaxCorrection(), 0.34); // backward table: 0.3 + 0.05

    // Outside the range the first and last table segments are extended.
    const double first = m.Map(0, true), second = m.Map(step, true);
    // The slope per unit is (second - first) / step, and -10 / step is the distance in segments.
    // At the upper end the same is done with the last segment.
    EXPECT_NEAR(m.Map(-10, true), first + (second - first) * (-10 / step), 1e-9);
    const double last = m.Map(500, true), beforeLast = m.Map(500 - step, true);
    EXPECT_NEAR(m.Map(550, true), last + (last - beforeLast) * (50 / step), 1e-9);
}

TEST(SpindleMappingFit, ChangesOfThePointsSwitchTheCorrectionOff)
{
    SpindleMapping m = Table({{0, 0, 0}, {50, 50.25, 50.25}, {100, 100.5, 100.5}}, false);
    ASSERT_TRUE(m.Fit(0, 100));
    // From here until the next Fit the object must act as the identity. Going on with the old
    // table would give 50.25 for a point that is now 50.2.
    m.SetPoint(1, 50, 50.2, 50.2);
    EXPECT_FALSE(m.IsValid());
    EXPECT_EQ(m.Map(50, true), 50);
    EXPECT_EQ(m.InverseMap(50.25, false), 50.25);
    ASSERT_TRUE(m.Fit(0, 100));
    EXPECT_NEAR(m.Map(50, true), 50.2, 1e-3);
    // Without backlash both directions use the forward table.
    EXPECT_EQ(m.Map(33, false), m.Map(33, true));

    // Two points are left, at 0 and 100, which is still enough for a fit.
    m.RemovePoint(1);
    EXPECT_FALSE(m.IsValid());
    ASSERT_TRUE(m.Fit(0, 100));
    m.AddPoint(75, 75, 75);
    EXPECT_FALSE(m.IsValid());
    // A failed fit leaves the identity.
    m.AddPoint(60, 70, 70);
    // The point at 60 is off by 10, far above 1 % of the range. The identity returns 60, neither
    // the measured 70 nor a value from the previous tables.
    EXPECT_FALSE(m.Fit(0, 100));
    EXPECT_EQ(m.Map(60, true), 60);
}

TEST(SpindleMappingPoints, InsertedInDriveOrderAndIndexesChecked)
{
    SpindleMapping m;
    // AddPoint returns the index at which the point ended up. Later insertions shift the points
    // behind it, so the index does not stay valid: 50 starts at 0 and is at 1 once 10 has been
    // added.
    EXPECT_EQ(m.AddPoint(50, 50.1, 50.2), 0);
    EXPECT_EQ(m.AddPoint(10, 10.1, 10.2), 0);
    EXPECT_EQ(m.AddPoint(90, 90.1, 90.2), 2);
    EXPECT_EQ(m.AddPoint(60, 60.1, 60.2), 2);
    double d = -1, f = -1, b = -1;
    ASSERT_TRUE(m.GetPoint(1, d, f, b));
    EXPECT_EQ(d, 50);
    EXPECT_EQ(f, 50.1);
    EXPECT_EQ(b, 50.2);
    EXPECT_FALSE(m.GetPoint(4, d, f, b));
    EXPECT_FALSE(m.GetPoint(-1, d, f, b));
    // Writes and removals with an index outside the list are ignored, so the four points stay.
    m.SetPoint(4, 1, 1, 1);
    m.RemovePoint(-1);
    m.RemovePoint(4);
    EXPECT_EQ(m.GetPointCount(), 4);
    m.RemovePoint(0);
    ASSERT_TRUE(m.GetPoint(0, d, f, b));
    EXPECT_EQ(d, 50);

    // Switched on so that Reset has a flag to clear. Reset also sets the range end back to 1.
    m.SetMappingEnabled(true);
    m.Reset();
    EXPECT_EQ(m.GetPointCount(), 0);
    EXPECT_FALSE(m.IsMappingEnabled());
    EXPECT_EQ(m.GetRangeEnd(), 1);
}

TEST(SpindleMappingKeys, AxisKeysAndWhichKeysArePitchKeys)
{
    // The template key carries the digit of axis 0, which is replaced by the wanted axis;
    // IndexedKey then adds the point number with at least two digits.
    EXPECT_EQ(SpindleMapping::MakeAxisKey("Axis0DispPosBack", 2), "Axis2DispPosBack");
    EXPECT_EQ(ParaFile::IndexedKey(SpindleMapping::MakeAxisKey("Axis0DispPosBack", 2), 5),
              "Axis2DispPosBack_05");
    // Axis digits run from 0 to 8. Point keys need a numeric suffix, which may be longer than two
    // digits, while the count and the switches take none.
    for (const char* key : {"Axis0EnableMapping", "Axis8EnableBacklash", "Axis3NumPoints", "Axis2DrivePos_05",
                            "Axis1DispPosForw_123", "Axis0DispPosBack_00"})
        EXPECT_TRUE(SpindleMapping::IsPitchKey(key)) << key;
    // The surface keys matter most here: they share the file, and a pitch save removes the keys
    // this function accepts.
    for (const char* key :
         {"SurfaceMinX", "SurfaceValueZ_03", "SurfaceEnable", "Axis9NumPoints", "AxisXNumPoints",
          "Axis0DrivePos", "Axis0DrivePos_", "Axis0DrivePos_1a", "Axis0NumPointsX", "Axis#0", ""})
        EXPECT_FALSE(SpindleMapping::IsPitchKey(key)) << key;
}

// Works on the axis objects that GetSpindleMapping shares between tests, so they are reset before
// and after each one. The file lies in a private folder.
class SpindleMappingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int a = 0; a < kPitchAxisCount; ++a)
            GetSpindleMapping(a).Reset();
    }
    void TearDown() override { SetUp(); }
    std::filesystem::path Path() const { return dir_.Config() / "SpindleMapping.txt"; }
    std::string OnDisk() const { return *TempConfigDir::Read(Path()); }
    void OpenWith(ParaFile& file, const std::string& text)
    {
        dir_.Write("config/SpindleMapping.txt", text);
        ASSERT_TRUE(file.Open(Path()));
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempConfigDir dir_;
    std::vector<std::string> log_;
    // Declared after log_ so that it is destroyed first and never writes to a list that is gone.
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(SpindleMappingFile, SaveKeepsTheSurfaceMapAndDropsStalePoints)
{
    const std::string surface =
        "SurfaceMinX=0.0\r\nSurfaceDimX=2\r\nSurfaceValueZ_00=0.25\r\nSurfaceEnable=1\r\n";
    ParaFile file(ParaFile::kUpdate);
    // The old file announces three points, and its pitch keys stand on both sides of the surface
    // block. Point 02 has no successor in the new data and has to vanish, or it would be left as a
    // stale entry.
    OpenWith(file,
             "; measured 2023\r\nAxis2NumPoints=3\r\nAxis2DrivePos_00=0.0\r\nAxis2DrivePos_02=100.0\r\n" +
                 surface + "Axis2DispPosBack_02=100.4\r\n");
    SpindleMapping& z = GetSpindleMapping(2);
    // The switch can be set without a fit: it is stored as a wish, while IsValid tells whether
    // tables exist.
    z.SetMappingEnabled(true);
    z.SetBacklashEnabled(true);
    z.AddPoint(0, 0.01, 0.05);
    z.AddPoint(100, 100.2, 100.25);
    GetSpindleMapping(0).AddPoint(5, 5, 5);
    ASSERT_TRUE(SpindleMappingSaveAll(file));

    const std::string text = OnDisk();
    // The old pitch keys are taken out and the new ones follow at the end, so the comment and the
    // surface block move together with their order kept.
    EXPECT_TRUE(text.starts_with("; measured 2023\r\n" + surface)) << text;
    EXPECT_EQ(text.find("Axis2DrivePos_02"), std::string::npos);
    EXPECT_EQ(text.find("Axis2DispPosBack_02"), std::string::npos);
    EXPECT_NE(text.find("Axis2EnableMapping=1\r\nAxis2EnableBacklash=1\r\nAxis2NumPoints=2\r\n"
                        "Axis2DrivePos_00=0.0\r\nAxis2DispPosForw_00=0.01\r\nAxis2DispPosBack_00=0.05\r\n"),
              std::string::npos)
        << text;
    // Axes without points are written too, with a count of 0.
    EXPECT_NE(text.find("Axis8NumPoints=0\r\n"), std::string::npos);

    // Read back into fresh objects.
    for (int a = 0; a < kPitchAxisCount; ++a)
        GetSpindleMapping(a).Reset();
    // The objects were reset above, so whatever is found below must come from the file.
    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(Path()));
    EXPECT_TRUE(SpindleMappingLoadAll(again));
    // z refers to the shared object of axis 2, which the load has just filled, so it needs no new
    // lookup.
    EXPECT_TRUE(z.IsMappingEnabled());
    EXPECT_TRUE(z.IsBacklashEnabled());
    EXPECT_FALSE(z.IsValid()); // loading does not fit
    ASSERT_EQ(z.GetPointCount(), 2);
    double d, f, b;
    ASSERT_TRUE(z.GetPoint(1, d, f, b));
    EXPECT_EQ(d, 100);
    EXPECT_EQ(f, 100.2);
    EXPECT_EQ(b, 100.25);
    EXPECT_EQ(GetSpindleMapping(0).GetPointCount(), 1);
    EXPECT_FALSE(GetSpindleMapping(0).IsMappingEnabled());
}

TEST_F(SpindleMappingFile, SurfaceMapSurvivesAPitchSave)
{
    ParaFile file(ParaFile::kUpdate);
    OpenWith(file, "");
    SurfaceMapping surface;
    ASSERT_TRUE(surface.SetBoundaries(0, 0, 100, 50, 3, 2));
    // The first index is the column, the second the row; (2, 1) is the last cell of the 3 by 2
    // grid.
    surface.SetValue(1, 0, 0.4);
    surface.SetValue(2, 1, -0.2);
    // Goes into the same ParaFile as the pitch data, so the two saves below have to step around
    // these keys.
    surface.Save(file);
    GetSpindleMapping(2).AddPoint(0, 0, 0);
    ASSERT_TRUE(SpindleMappingSaveAll(file));
    GetSpindleMapping(2).Reset();
    ASSERT_TRUE(SpindleMappingSaveAll(file)); // a second save drops the point again

    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(Path()));
    SurfaceMapping loaded;
    loaded.Load(again);
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.Columns(), 3);
    EXPECT_EQ(loaded.Rows(), 2);
    EXPECT_EQ(loaded.MaxX(), 100);
    EXPECT_EQ(loaded.Value(1, 0), 0.4);
    EXPECT_EQ(loaded.Value(2, 1), -0.2);
    EXPECT_EQ(OnDisk().find("Axis2DrivePos_00"), std::string::npos);
}

TEST_F(SpindleMappingFile, ExportOnlyAddsKeys)
{
    // In this mode existing lines are not searched or removed: the new keys are appended behind
    // the header, and nothing reaches the disk here.
    ParaFile file(ParaFile::kSequentialWrite);
    OpenWith(file, "[PitchCompensation]\r\n");
    GetSpindleMapping(1).AddPoint(1, 2, 3);
    EXPECT_TRUE(SpindleMappingSaveAll(file));
    EXPECT_EQ(file.GetLine(0), "[PitchCompensation]");
    EXPECT_EQ(file.GetLine(1), "Axis0EnableMapping=0");
    EXPECT_FALSE(file.GetLine(file.GetLineCount() - 1).empty());
    EXPECT_EQ(OnDisk(), "[PitchCompensation]\r\n"); // the export writes its file itself
}

TEST_F(SpindleMappingFile, MissingValuesRepeatAndDamageIsReported)
{
    ParaFile file(ParaFile::kUpdate);
    // Each point of axis 4 lacks something different. A missing drive position reads as 0, a
    // missing forward value repeats the drive position, and a missing backward value repeats the
    // forward one.
    const std::string text = "Axis4EnableMapping=1\r\nAxis4NumPoints=3\r\n"
                             "Axis4DrivePos_00=10.0\r\nAxis4DispPosForw_00=10.5\r\n"
                             "Axis4DispPosForw_01=20.0\r\n"
                             "Axis4DrivePos_02=30.0\r\nAxis4DispPosBack_02=31.0\r\n"
                             "Axis5NumPoints=999999999\r\nAxis5DrivePos_00=1.0\r\nAxis5DispPosForw_00=x\r\n";
    OpenWith(file, text);
    // False reports the damage, but what could be read is loaded all the same, so callers must not
    // take it to mean that the axes are empty.
    EXPECT_FALSE(SpindleMappingLoadAll(file));
    const SpindleMapping& a = GetSpindleMapping(4);
    ASSERT_EQ(a.GetPointCount(), 3);
    // The points keep their file order, 10, 0, 30, and are not sorted as AddPoint would do.
    const Point expected[] = {{10, 10.5, 10.5}, {0, 20, 20}, {30, 30, 31}};
    for (int i = 0; i < 3; ++i) {
        double d, f, b;
        ASSERT_TRUE(a.GetPoint(i, d, f, b));
        EXPECT_EQ(d, expected[i].drive) << i;
        EXPECT_EQ(f, expected[i].forward) << i;
        EXPECT_EQ(b, expected[i].backward) << i;
    }
    // A count beyond the file is cut to what the file can hold, and said so.
    EXPECT_LE(GetSpindleMapping(5).GetPointCount(), 10);
    double d, f, b;
    ASSERT_TRUE(GetSpindleMapping(5).GetPoint(0, d, f, b));
    EXPECT_EQ(d, 1);
    EXPECT_EQ(f, 1); // unreadable: repeats the drive position like a missing value, and is named
    EXPECT_TRUE(Logged("announces 999999999 points for axis 5"));
    EXPECT_TRUE(Logged("unreadable value \"x\" of Axis5DispPosForw_00"));
    // Loading must not repair the file: the object stays unmodified and the text on disk is the
    // same as before.
    EXPECT_FALSE(file.IsModified());
    EXPECT_EQ(OnDisk(), text);
}

TEST_F(SpindleMappingFile, LargestBacklash)
{
    // Axis 0 has about 0.05 of backlash and axis 1 a constant 0.02. The overall value is the
    // largest among the axes, not that of the last one fitted.
    SpindleMapping& x = GetSpindleMapping(0);
    x.SetBacklashEnabled(true);
    for (const Point& p : WavyScrew())
        x.AddPoint(p.drive, p.forward, p.backward);
    ASSERT_TRUE(x.Fit(0, 500));
    SpindleMapping& y = GetSpindleMapping(1);
    y.SetBacklashEnabled(true);
    y.AddPoint(0, 0, 0.02);
    y.AddPoint(100, 100, 100.02);
    ASSERT_TRUE(y.Fit(0, 100));
    EXPECT_NEAR(SpindleMappingAxisBacklash(1), 0.02, 1e-9);
    EXPECT_NEAR(SpindleMappingMaxBacklash(), 0.05, 1e-3);
}

TEST_F(SpindleMappingFile, SwitchesForAllAxesFollowTheAxisMapAndTheFits)
{
    // The axis map is shared, so a copy is kept and put back at the end.
    const AxisMap saved = GetAxisMap();
    AxisMap xyz;
    xyz.Build(ChannelLetters{1, 2, 3, 0, 0, 0, 0, 0, 0}); // X Y Z on channels 0..2
    GetAxisMap() = xyz;
    const std::vector<Point> good = {{0, 0, 0.01}, {100, 100.1, 100.11}};
    for (int axis : {0, 2, 3}) { // X, Z and A (not in use) fit
        for (const Point& p : good)
            GetSpindleMapping(axis).AddPoint(p.drive, p.forward, p.backward);
        ASSERT_TRUE(GetSpindleMapping(axis).Fit(0, 100));
    }
    // A single point cannot be fitted, which leaves Y in use but without tables.
    GetSpindleMapping(1).AddPoint(0, 0, 0); // Y does not
    EXPECT_FALSE(GetSpindleMapping(1).Fit(0, 100));

    EXPECT_FALSE(SpindleMappingAnyMapping());
    // A is fitted and switched on, yet it does not count because the axis map has no channel for
    // it. The query needs more than the switch.
    GetSpindleMapping(3).SetMappingEnabled(true);
    GetSpindleMapping(3).SetBacklashEnabled(true);
    EXPECT_FALSE(SpindleMappingAnyMapping()); // A is not in use
    EXPECT_FALSE(SpindleMappingAnyBacklash());

    SpindleMappingEnableAll(true);
    SpindleMappingEnableBacklashAll(true);
    // Switching everything on reaches just the axes that are in use and fitted: X and Z. Y lacks a
    // fit, and A, switched on by hand above, is turned off again.
    const bool expected[kPitchAxisCount] = {true, false, true, false, false, false, false, false, false};
    for (int a = 0; a < kPitchAxisCount; ++a) {
        EXPECT_EQ(GetSpindleMapping(a).IsMappingEnabled(), expected[a]) << a;
        EXPECT_EQ(GetSpindleMapping(a).IsBacklashEnabled(), expected[a]) << a;
    }
    EXPECT_TRUE(SpindleMappingAnyMapping());
    EXPECT_TRUE(SpindleMappingAnyBacklash());

    // Mapping and backlash have separate switches, so turning one off for all axes leaves the
    // other as it was.
    SpindleMappingEnableAll(false);
    EXPECT_FALSE(SpindleMappingAnyMapping());
    EXPECT_TRUE(SpindleMappingAnyBacklash());
    SpindleMappingEnableBacklashAll(false);
    EXPECT_FALSE(SpindleMappingAnyBacklash());
    GetAxisMap() = saved;
}

} // namespace
} // namespace talvex
