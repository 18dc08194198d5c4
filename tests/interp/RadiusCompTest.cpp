// Radius compensation driven as a stage: programmed moves and commands go in at the head of a
// chain, the recording stage behind it shows what reaches the machine.
#include "interp/RadiusComp.h"

#include "core/Error.h"
#include "core/Geometry.h"
#include "interp/Condition.h"
#include "interp/FileParser.h"
#include "machine/MachineStateFixture.h"
#include "support/RecordingFrontEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Axes;
constexpr int kLeft = RadiusComp::kLeft;
constexpr int kRight = RadiusComp::kRight;

// A mill with 400 steps per mm (position tolerance 0.00125) and travel -1000..1000; the stage in
// front of a recording stage.
class RadiusCompTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        AxisParameters& p = GetAxisParameters();
        for (AxisRecord& a : p.Axes) {
            a.Resolution = 400;
            a.MaxVelocity = 100;
            a.MinPosition = -1000;
            a.MaxPosition = 1000;
        }
        p.Validate(kMillingMachine);
        GetMachineSettings().CenterTolerance = 0.01;
        own_ = std::make_unique<MachineState>("Test.parser");
        view_ = std::make_unique<MachineState>("Test");
        recorder_.SetMachineState(view_.get());
        Fresh();
    }

    // A new stage and an empty recording.
    void Fresh()
    {
        comp_ = std::make_unique<RadiusComp>();
        head_ = &recorder_;
        recorder_.Clear();
        line_ = 0;
    }
    void On(int mode, double radius, const AxisVector& start = Axes({0, -10}))
    {
        own_->SetPosition(start);
        comp_->SetCompensation(parser_, *own_, view_.get(), mode, &head_, radius, false);
    }
    void Off(bool force = false)
    {
        comp_->SetCompensation(parser_, *own_, view_.get(), RadiusComp::kOff, &head_, 0, force);
    }
    void Line(double x, double y, double feed = 10, double z = 0)
    {
        head_->SetLineTag(++line_);
        head_->AddLine(Axes({x, y, z}), feed, false, nullptr, false);
    }
    void Arc(double x, double y, double cx, double cy, bool clockwise, double feed = 10)
    {
        head_->SetLineTag(++line_);
        head_->SetArcStart({0, 0, 0}, clockwise);
        head_->AddArc(Axes({x, y}), {cx, cy, 0}, feed, 2, clockwise);
    }
    void Command(char code, int number)
    {
        head_->SetLineTag(++line_);
        head_->AddCmd(MachineCommand(code, number));
    }
    // What reached the machine: moves and commands, one per line.
    std::string Moves() const
    {
        std::string text;
        for (const std::string& line : recorder_.lines)
            if (line.starts_with("AddLine") || line.starts_with("AddArc") || line.starts_with("AddCmd"))
                text += line + "\n";
        return text;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : recorder_.lines)
            n += line.starts_with(prefix) ? 1 : 0;
        return n;
    }
    // The error code the call raises, 0 when none.
    static int ErrorOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const Error_t& e) {
            return e.GetCode();
        }
        return 0;
    }

    FileParser parser_{FileParser::kMdiText, "G41"};
    std::unique_ptr<MachineState> own_;
    std::unique_ptr<MachineState> view_;
    test::RecordingFrontEnd recorder_;
    FrontEnd* head_ = &recorder_;
    std::unique_ptr<RadiusComp> comp_;
    int line_ = 0;
};

TEST_F(RadiusCompTest, SectionPassesTheOffsetPathOneSegmentLateAndTheContourForDisplay)
{
    // A square counter-clockwise under G41: every corner turns left, an inside corner, so the
    // path is the square shrunk by the radius with sharp corners.
    On(kLeft, 5);
    EXPECT_EQ(head_, comp_.get());
    EXPECT_TRUE(own_->TestModalBit(kModalCompLeft));
    Line(0, 0);
    Line(20, 0);
    Line(20, 20);
    Line(0, 20);
    Line(0, 0);
    Off();
    EXPECT_FALSE(own_->TestModalBit(kModalCompLeft));
    EXPECT_EQ(head_, comp_.get()); // until the departure move
    Line(0, -10);
    EXPECT_EQ(head_, &recorder_);
    EXPECT_FALSE(comp_->IsActive());
    EXPECT_EQ(recorder_.Text(), "BeginContour\n"
                                "ContourLine X0.0 Y0.0 Z0.0\n"
                                "ContourLine X20.0 Y0.0 Z0.0\n"
                                "SetLineTag 1\n"
                                "AddLine X0.0 Y5.0 Z0.0 F10.0\n"
                                "ContourLine X20.0 Y20.0 Z0.0\n"
                                "SetLineTag 2\n"
                                "AddLine X15.0 Y5.0 Z0.0 F10.0\n"
                                "ContourLine X0.0 Y20.0 Z0.0\n"
                                "SetLineTag 3\n"
                                "AddLine X15.0 Y15.0 Z0.0 F10.0\n"
                                "ContourLine X0.0 Y0.0 Z0.0\n"
                                "SetLineTag 4\n"
                                "AddLine X5.0 Y15.0 Z0.0 F10.0\n"
                                "ContourLine X0.0 Y-10.0 Z0.0\n"
                                "SetLineTag 5\n"
                                "AddLine X5.0 Y0.0 Z0.0 F10.0\n"
                                "SetLineTag 5\n"
                                "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"
                                "EndContour\n");
}

struct ShapeCase {
    const char* name;
    int mode;
    bool clockwise;
    const char* moves;
};

// Squares from (0, 0) with 20 mm sides, approached from and left towards (0, -10); the sides
// run at F20, F30, F40, F50, so a corner arc shows the smaller feed of its two sides.
TEST_F(RadiusCompTest, SquaresBothWaysOnBothSides)
{
    const ShapeCase cases[] = {
        {"ccw G41: inside", kLeft, false,
         "AddLine X0.0 Y5.0 Z0.0 F10.0\n"
         "AddLine X15.0 Y5.0 Z0.0 F20.0\n"
         "AddLine X15.0 Y15.0 Z0.0 F30.0\n"
         "AddLine X5.0 Y15.0 Z0.0 F40.0\n"
         "AddLine X5.0 Y0.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"ccw G42: outside", kRight, false,
         "AddLine X0.0 Y-5.0 Z0.0 F10.0\n"
         "AddLine X20.0 Y-5.0 Z0.0 F20.0\n"
         "AddArc X25.0 Y0.0 Z0.0 centre=(20.0,0.0,0.0) F20.0 normal=2 ccw\n"
         "AddLine X25.0 Y20.0 Z0.0 F30.0\n"
         "AddArc X20.0 Y25.0 Z0.0 centre=(20.0,20.0,0.0) F30.0 normal=2 ccw\n"
         "AddLine X0.0 Y25.0 Z0.0 F40.0\n"
         "AddArc X-5.0 Y20.0 Z0.0 centre=(0.0,20.0,0.0) F40.0 normal=2 ccw\n"
         "AddLine X-5.0 Y0.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"cw G41: outside", kLeft, true,
         "AddLine X-5.0 Y0.0 Z0.0 F10.0\n"
         "AddLine X-5.0 Y20.0 Z0.0 F20.0\n"
         "AddArc X0.0 Y25.0 Z0.0 centre=(0.0,20.0,0.0) F20.0 normal=2 cw\n"
         "AddLine X20.0 Y25.0 Z0.0 F30.0\n"
         "AddArc X25.0 Y20.0 Z0.0 centre=(20.0,20.0,0.0) F30.0 normal=2 cw\n"
         "AddLine X25.0 Y0.0 Z0.0 F40.0\n"
         "AddArc X20.0 Y-5.0 Z0.0 centre=(20.0,0.0,0.0) F40.0 normal=2 cw\n"
         "AddLine X0.0 Y-5.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"cw G42: inside", kRight, true,
         "AddLine X5.0 Y0.0 Z0.0 F10.0\n"
         "AddLine X5.0 Y15.0 Z0.0 F20.0\n"
         "AddLine X15.0 Y15.0 Z0.0 F30.0\n"
         "AddLine X15.0 Y5.0 Z0.0 F40.0\n"
         "AddLine X0.0 Y5.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        On(c.mode, 5);
        Line(0, 0);
        if (c.clockwise) {
            Line(0, 20, 20);
            Line(20, 20, 30);
            Line(20, 0, 40);
        } else {
            Line(20, 0, 20);
            Line(20, 20, 30);
            Line(0, 20, 40);
        }
        Line(0, 0, 50);
        Off();
        Line(0, -10);
        EXPECT_EQ(Moves(), c.moves);
        EXPECT_EQ(head_, &recorder_);
    }
}

// An oblong of two 20 mm sides and two half circles of radius 10: the joints are tangent, so no
// corner is made and the arcs grow or shrink by the radius.
TEST_F(RadiusCompTest, ShapeWithArcsBothWaysOnBothSides)
{
    const ShapeCase cases[] = {
        {"ccw G41: inside", kLeft, false,
         "AddLine X0.0 Y5.0 Z0.0 F10.0\n"
         "AddLine X20.0 Y5.0 Z0.0 F20.0\n"
         "AddArc X20.0 Y15.0 Z0.0 centre=(20.0,10.0,0.0) F30.0 normal=2 ccw\n"
         "AddLine X0.0 Y15.0 Z0.0 F40.0\n"
         "AddArc X0.0 Y5.0 Z0.0 centre=(0.0,10.0,0.0) F50.0 normal=2 ccw\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"ccw G42: outside", kRight, false,
         "AddLine X0.0 Y-5.0 Z0.0 F10.0\n"
         "AddLine X20.0 Y-5.0 Z0.0 F20.0\n"
         "AddArc X20.0 Y25.0 Z0.0 centre=(20.0,10.0,0.0) F30.0 normal=2 ccw\n"
         "AddLine X0.0 Y25.0 Z0.0 F40.0\n"
         "AddArc X0.0 Y-5.0 Z0.0 centre=(0.0,10.0,0.0) F50.0 normal=2 ccw\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"cw G41: outside", kLeft, true,
         "AddLine X0.0 Y-5.0 Z0.0 F10.0\n"
         "AddArc X0.0 Y25.0 Z0.0 centre=(0.0,10.0,0.0) F20.0 normal=2 cw\n"
         "AddLine X20.0 Y25.0 Z0.0 F30.0\n"
         "AddArc X20.0 Y-5.0 Z0.0 centre=(20.0,10.0,0.0) F40.0 normal=2 cw\n"
         "AddLine X0.0 Y-5.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
        {"cw G42: inside", kRight, true,
         "AddLine X0.0 Y5.0 Z0.0 F10.0\n"
         "AddArc X0.0 Y15.0 Z0.0 centre=(0.0,10.0,0.0) F20.0 normal=2 cw\n"
         "AddLine X20.0 Y15.0 Z0.0 F30.0\n"
         "AddArc X20.0 Y5.0 Z0.0 centre=(20.0,10.0,0.0) F40.0 normal=2 cw\n"
         "AddLine X0.0 Y5.0 Z0.0 F50.0\n"
         "AddLine X0.0 Y-10.0 Z0.0 F10.0\n"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        On(c.mode, 5);
        Line(0, 0);
        if (c.clockwise) {
            Arc(0, 20, 0, 10, true, 20);
            Line(20, 20, 30);
            Arc(20, 0, 20, 10, true, 40);
            Line(0, 0, 50);
        } else {
            Line(20, 0, 20);
            Arc(20, 20, 20, 10, false, 30);
            Line(0, 20, 40);
            Arc(0, 0, 0, 10, false, 50);
        }
        Off();
        Line(0, -10);
        EXPECT_EQ(Moves(), c.moves);
        // Every arc is announced with its offset start.
        EXPECT_EQ(Count("SetArcStart"), Count("AddArc"));
    }
}

TEST_F(RadiusCompTest, TurnsUpToTheAngleLimitAreJoinedWithoutACorner)
{
    // Tolerance 0.00125 at R 3: the chord error of a 1.654 degree turn.
    On(kLeft, 3);
    EXPECT_NEAR(comp_->AngleLimit(), 1.654, 0.001);
    for (double turn : {1.5, 2.0}) {
        SCOPED_TRACE(turn);
        Fresh();
        On(kLeft, 3);
        Line(0, 0);
        Line(10, 0);
        // A right turn: outside under G41.
        Line(10 + 10 * std::cos(-turn * kDegToRad), 10 * std::sin(-turn * kDegToRad));
        Off();
        Line(30, -10);
        EXPECT_EQ(Count("AddArc"), turn < 1.654 ? 0 : 1) << recorder_.Text();
    }
    // A radius within the tolerance joins every turn up to 90 degrees.
    Fresh();
    On(kLeft, 0.001);
    EXPECT_EQ(comp_->AngleLimit(), 90.0);
    Line(0, 0);
    Line(10, 0);
    Line(20, -10); // 45 degrees to the right
    Off();
    Line(30, -10);
    EXPECT_EQ(Count("AddArc"), 0);
}

TEST_F(RadiusCompTest, EachErrorIsRaisedWhereItArises)
{
    const Condition until;
    const struct {
        int code;
        std::function<void()> steps;
    } cases[] = {
        {kErrCompensationActive, [&] { On(kLeft, 5); On(kRight, 5); }},
        {kErrCompensationTerminatedEarly, [&] { On(kLeft, 5); Off(); }},
        {kErrCompensationTerminatedEarly, [&] { On(kLeft, 5); Line(0, 0); Off(); }},
        // A counter-clockwise arc of radius 3 shrinks below nothing under G41 with R 5.
        {kErrCompensationIntersection, [&] { On(kLeft, 5); Line(0, 0); Line(10, 0); Arc(13, 3, 10, 3, false); }},
        {kErrCompensationInternal,
         [&] { On(kLeft, 5, Axes({10, -20})); Line(10, -10); Line(10, 0); Arc(13, 3, 10, 3, false); }},
        {kErrCompensationNotXy,
         [&] { On(kLeft, 5); Line(0, 0); head_->AddArc(Axes({0, 0, 10}), {0, 0, 5}, 10, 1, false); }},
        {kErrCompensationUTurn, [&] { On(kLeft, 5); Line(0, 0); Line(10, 0); Line(0, 0); }},
        // The reversal has no side: G42 refuses it as well, whichever way round it runs.
        {kErrCompensationUTurn, [&] { On(kRight, 5); Line(0, 0); Line(10, 0); Line(0, 0); }},
        {kErrCompensationUTurn, [&] { On(kRight, 5); Line(0, 0); Line(-10, 0); Line(0, 0); }},
        {kErrCompensationRange,
         [&] {
             GetAxisParameters().Axes[0].MaxPosition = 22;
             On(kRight, 5);
             Line(0, 0);
             Line(20, 0);
             Line(20, 20);
             Line(0, 20);
         }},
        {kErrUntilInCompensation,
         [&] {
             On(kLeft, 5);
             head_->AddLine(Axes({0, 0}), 10, false, &until, false);
         }},
        {kErrUntilInCompensation,
         [&] {
             On(kLeft, 5);
             MachineCommand dwell('G', 4);
             dwell.extra = &until;
             head_->AddCmd(dwell);
         }},
        // Start and end radius of the programmed arc differ by 2.
        {kErrRadiusDiffers,
         [&] {
             On(kLeft, 1, Axes({10, -20}));
             Line(10, -10);
             Line(10, 0);
             Arc(16, -4, 10, -4, true);
             Line(16, -10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Fresh();
        GetAxisParameters().Axes[0].MaxPosition = 1000;
        EXPECT_EQ(ErrorOf(c.steps), c.code);
        // Raised through the parser, which keeps the error for the position report.
        EXPECT_EQ(parser_.GetErrorCode(), c.code);
        parser_.ClearError();
    }
}

// An arc between two inside corners loses sweep at both ends: what is left after its start has
// moved must be what the check at its end works on.
TEST_F(RadiusCompTest, ArcAfterAnInsideCornerKeepsTheSweepThatIsLeft)
{
    // A counter-clockwise arc of radius 10 about the origin from -a to +a degrees, entered and
    // left by horizontal lines turning left (inside under G41 with R 1): each corner takes about
    // 5.3 degrees (a = 10) or 5.9 degrees (a = 4) off the arc.
    auto run = [&](double a) {
        const double sy = 10 * std::sin(a * kDegToRad);
        const double sx = 10 * std::cos(a * kDegToRad);
        On(kLeft, 1, Axes({-5, -sy}));
        Line(0, -sy);
        Line(sx, -sy);
        Arc(sx, sy, 0, 0, false);
        Line(0, sy);
        Off();
        Line(-5, sy);
    };
    run(10);
    const double x = std::sqrt(81 - std::pow(10 * std::sin(10 * kDegToRad) - 1, 2));
    EXPECT_NEAR(x, 8.9698, 1e-4);
    EXPECT_EQ(Moves(), "AddLine X0.0 Y-0.7365 Z0.0 F10.0\n"
                       "AddLine X8.9698 Y-0.7365 Z0.0 F10.0\n"
                       "AddArc X8.9698 Y0.7365 Z0.0 centre=(0.0,0.0,0.0) F10.0 normal=2 ccw\n"
                       "AddLine X0.0 Y0.7365 Z0.0 F10.0\n"
                       "AddLine X-5.0 Y1.7365 Z0.0 F10.0\n");
    // An 8 degree arc is used up by the two corners: sending it would cut the full circle.
    Fresh();
    EXPECT_EQ(ErrorOf([&] { run(4); }), kErrCompensationIntersection);
    EXPECT_EQ(Count("AddArc"), 0);
}

TEST_F(RadiusCompTest, ContourLineUsedUpBetweenItsCornersIsRefused)
{
    // A 2 mm side between an inside and an outside corner at R 5: its offset would run backwards
    // into the wall before it.
    On(kLeft, 5);
    Line(0, 0);
    Line(20, 0);
    Line(20, 2);
    EXPECT_EQ(ErrorOf([&] { Line(30, 2); }), kErrCompensationIntersection);
}

TEST_F(RadiusCompTest, ApproachArcEndsTangentToTheContourOnTheRightSide)
{
    // A clockwise approach arc under G41 into a line along +X: its new centre lies below the
    // offset start, on the right of the travel, so it stays clockwise.
    On(kLeft, 5, Axes({-10, 0}));
    Arc(0, 10, 0, 0, true);
    Line(20, 10);
    EXPECT_EQ(Moves(), "AddArc X0.0 Y15.0 Z0.0 centre=(0.0,4.1667,0.0) F10.0 normal=2 cw\n");
}

TEST_F(RadiusCompTest, CommandsWaitBehindTheHeldSegment)
{
    On(kLeft, 5);
    // Nothing is held yet: a command passes at once.
    Command('M', 3);
    Line(0, 0);
    Line(20, 0);
    Line(20, 20);
    Line(0, 20);
    Line(0, 0); // the last cut
    Command('M', 5);
    Command('M', 9);
    Off();
    Command('G', 40);
    EXPECT_EQ(Count("AddCmd"), 1);
    Line(0, -10);
    EXPECT_EQ(Moves(), "AddCmd M3 value=0.0\n"
                       "AddLine X0.0 Y5.0 Z0.0 F10.0\n"
                       "AddLine X15.0 Y5.0 Z0.0 F10.0\n"
                       "AddLine X15.0 Y15.0 Z0.0 F10.0\n"
                       "AddLine X5.0 Y15.0 Z0.0 F10.0\n"
                       "AddLine X5.0 Y0.0 Z0.0 F10.0\n"
                       "AddCmd M5 value=0.0\n"
                       "AddCmd M9 value=0.0\n"
                       "AddCmd G40 value=0.0\n"
                       "AddLine X0.0 Y-10.0 Z0.0 F10.0\n");
    // Each command keeps its own line; the departure the line of the last cut.
    const std::string text = recorder_.Text();
    EXPECT_NE(text.find("SetLineTag 6\nAddLine X5.0 Y0.0 Z0.0 F10.0\nSetLineTag 7\nAddCmd M5 value=0.0\n"
                        "SetLineTag 8\nAddCmd M9 value=0.0\nSetLineTag 9\nAddCmd G40 value=0.0\n"
                        "SetLineTag 6\nAddLine X0.0 Y-10.0"),
              std::string::npos)
        << text;
}

TEST_F(RadiusCompTest, SyncInsideTheSectionKeepsTheProgramPositionAndTheWaitingCommands)
{
    GetAxisParameters().Offsets[0] = Axes({100, 0, 0});
    view_->SetCurrOffsetFromFile(1);
    view_->SetModalFlag(kModalSpindleCw, true);
    recorder_.execLevel = kExecMachine;
    recorder_.readback = Axes({999, 999, 999}); // never asked
    On(kLeft, 5);
    // A compensated section runs at the level of the stage it displaced.
    EXPECT_EQ(head_->GetExecLevel(), kExecMachine);
    Line(0, 0);
    Line(20, 0);
    Command('M', 5);
    recorder_.Clear();
    head_->WaitForMachine();
    EXPECT_EQ(recorder_.Text(), "WaitForMachine\n");
    // The sync reads the spindle as the program left it, though M5 still waits behind the held
    // segment; and the position the program reached, not the offset point the machine reached.
    EXPECT_FALSE(view_->TestModalBit(kModalSpindleCw));
    EXPECT_EQ(ReadbackMachinePosition(*head_, *view_), Axes({120, 0, 0}));
    Line(20, 20);
    EXPECT_EQ(Moves(), "AddLine X15.0 Y5.0 Z0.0 F10.0\nAddCmd M5 value=0.0\n");
    view_->SetCurrOffsetFromFile(0);
}

TEST_F(RadiusCompTest, MovesWithoutXYTravelRunAtTheOffsetCorner)
{
    // A Z-only move before anything is held passes at once; one after the approach waits for the
    // contour's start; one at an inside corner runs at the corner's intersection point and one at
    // an outside corner before its arc.
    On(kLeft, 5);
    Line(0, -10, 10, 5);
    Line(0, 0, 10, 5);
    Line(0, 0, 10, -5);
    Line(20, 0);
    Line(20, 0, 10, -8);
    Line(20, 20);
    Line(20, 20, 10, -9);
    Line(30, 10); // a right turn: outside
    Off();
    Line(40, 10);
    EXPECT_EQ(Moves(), "AddLine X0.0 Y-10.0 Z5.0 F10.0\n"
                       "AddLine X0.0 Y5.0 Z5.0 F10.0\n"
                       "AddLine X0.0 Y5.0 Z-5.0 F10.0\n"
                       "AddLine X15.0 Y5.0 Z0.0 F10.0\n"
                       "AddLine X15.0 Y5.0 Z-8.0 F10.0\n"
                       "AddLine X15.0 Y20.0 Z0.0 F10.0\n"
                       "AddLine X15.0 Y20.0 Z-9.0 F10.0\n"
                       "AddArc X23.5355 Y23.5355 Z-9.0 centre=(20.0,20.0,-9.0) F10.0 normal=2 cw\n"
                       "AddLine X33.5355 Y13.5355 Z0.0 F10.0\n"
                       "AddLine X40.0 Y10.0 Z0.0 F10.0\n");
}

TEST_F(RadiusCompTest, SwitchingOffWaitsForTheDepartureUnlessForced)
{
    On(kLeft, 5);
    Line(0, 0);
    Line(20, 0);
    Line(20, 20);
    Off();
    // A second G40 before the departure changes nothing.
    EXPECT_EQ(ErrorOf([&] { Off(); }), 0);
    EXPECT_TRUE(comp_->IsActive());
    Line(0, 20);
    EXPECT_EQ(head_, &recorder_);

    // Forced: out at once; the held segment and the command behind it are dropped.
    Fresh();
    On(kRight, 5);
    Line(0, 0);
    Line(20, 0);
    Command('M', 5);
    Off(true);
    EXPECT_EQ(head_, &recorder_);
    EXPECT_FALSE(comp_->IsActive());
    EXPECT_FALSE(own_->TestModalBit(kModalCompRight));
    EXPECT_EQ(Moves(), "AddLine X0.0 Y-5.0 Z0.0 F10.0\n");
    EXPECT_EQ(recorder_.lines.back(), "EndContour");
    // Switched on again, it starts afresh from the interpreter's position.
    On(kLeft, 5, Axes({20, -10}));
    Line(20, 0);
    Line(40, 0);
    EXPECT_EQ(recorder_.lines.back(), "AddLine X20.0 Y5.0 Z0.0 F10.0");

    // A stage destroyed while it heads the chain hands the head back.
    comp_.reset();
    EXPECT_EQ(head_, &recorder_);
}

} // namespace
} // namespace talvex
