// The real machine's position output against an emulated CncBrik on the in-process wire: what
// counts reach the module with backlash, lead-screw and knife compensation, and how the counts
// read back become the machine position again.
#include "MachineIoBench.h"

#include "machine/AxisParameters.h"
#include "machine/SpindleMapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvex::test {
namespace {

constexpr int kC = 6;

// Records every position handed to the module.
class OutputMachine : public BenchMachine {
public:
    using BenchMachine::BenchMachine;
    using RealMachine::BacklashOn;
    using RealMachine::BacklashSigns;
    using RealMachine::GetInternalActPos;
    using RealMachine::InitCompensation;
    using RealMachine::LastSentCounts;
    using RealMachine::NextPosition;

    void SendPosition(const AxisSteps& counts, int mode) override
    {
        sent.push_back(counts);
        RealMachine::SendPosition(counts, mode);
    }
    std::vector<AxisSteps> sent;
};

AxisVector At(double x, double y = 0, double z = 0, double c = 0)
{
    AxisVector p;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[5] = c;
    return p;
}

class PositionOutputTest : public MachineIoBench {
protected:
    void SetUp() override
    {
        MachineIoBench::SetUp();
        // 1000 counts per unit on every axis.
        for (AxisRecord& axis : GetAxisParameters().Axes)
            axis.Resolution = 250;
    }
    void TearDown() override
    {
        GetSpindleMapping(0).Reset();
        GetAxisParameters().BacklashEna = 0;
        for (AxisRecord& axis : GetAxisParameters().Axes)
            axis.Backlash = 0;
        GetMachineSettings().MachineType = kMillingMachine;
        MachineIoBench::TearDown();
    }
    OutputMachine& Start()
    {
        Add({0x101});
        OpenList();
        machine_.reset();
        auto machine = std::make_unique<OutputMachine>(parser_, clock_);
        OutputMachine& m = *machine;
        machine_ = std::move(machine);
        machine_->SetMachineState(&view_);
        EXPECT_TRUE(machine_->Init());
        EXPECT_TRUE(machine_->InitInOut());
        return m;
    }
    // The module has run every position sent; the counts are read back.
    AxisVector ReadBack(OutputMachine& m)
    {
        for (int i = 0; i < 20; ++i)
            RunStream();
        EXPECT_TRUE(m.GetInternalActPos());
        AxisVector p;
        m.GetActPos(p);
        return p;
    }
};

TEST_F(PositionOutputTest, BacklashTurnsWithTheAxisThroughTheMovingAverages)
{
    AxisParameters& axes = GetAxisParameters();
    axes.BacklashEna = 1;
    axes.Axes[0].Backlash = 0.1;
    OutputMachine& m = Start();
    ASSERT_TRUE(m.BacklashOn());

    m.NextPosition(At(1), 0);
    EXPECT_EQ(m.sent.back()[0], 1050) << "forward: +half the backlash";

    // Back by half a count: no reversal.
    m.NextPosition(At(0.9995), 0);
    EXPECT_EQ(m.sent.back()[0], 1050);
    EXPECT_EQ(m.BacklashSigns(), 0u);

    // Back by a tenth: the offset turns to -50, smoothed over a few cycles.
    m.sent.clear();
    for (int i = 0; i < 8; ++i)
        m.NextPosition(At(0.9), 0);
    EXPECT_EQ(m.BacklashSigns(), 1u);
    ASSERT_EQ(m.sent.size(), 8u);
    EXPECT_GT(m.sent[0][0], 850);
    EXPECT_LT(m.sent[1][0], 950);
    EXPECT_EQ(m.sent.back()[0], 850);
    for (std::size_t i = 1; i < m.sent.size(); ++i)
        EXPECT_LE(m.sent[i][0], m.sent[i - 1][0]) << i;

    // The displayed state learns the sign with the motion: the position read back is the
    // nominal one.
    EXPECT_EQ(RealState().GetBacklashSigns(), 0);
    const AxisVector p = ReadBack(m);
    EXPECT_EQ(RealState().GetBacklashSigns(), 1);
    EXPECT_NEAR(p[0], 0.9, 1e-9);
}

TEST_F(PositionOutputTest, ZTakesTheForwardOffsetWhenItStopsGoingDown)
{
    AxisParameters& axes = GetAxisParameters();
    axes.BacklashEna = 2;
    axes.Axes[2].Backlash = 0.1;
    OutputMachine& m = Start();
    m.NextPosition(At(0, 0, -1), 0);
    EXPECT_EQ(m.BacklashSigns(), 1u << 2);
    m.NextPosition(At(0, 0, -1), 0);
    EXPECT_EQ(m.BacklashSigns(), 0u) << "standing still counts as forward";

    // The same with BacklashEna 1 keeps the downward sign.
    axes.BacklashEna = 1;
    m.InitCompensation();
    m.NextPosition(At(0, 0, -2), 0);
    m.NextPosition(At(0, 0, -2), 0);
    EXPECT_EQ(m.BacklashSigns(), 1u << 2);
}

TEST_F(PositionOutputTest, NoBacklashOnAnyAxisSwitchesTheCompensationOff)
{
    GetAxisParameters().BacklashEna = 1;
    OutputMachine& m = Start();
    EXPECT_FALSE(m.BacklashOn());
    m.NextPosition(At(1, 2), 0);
    EXPECT_EQ(m.sent.back()[0], 1000);
    EXPECT_EQ(m.sent.back()[1], 2000);
}

TEST_F(PositionOutputTest, FinalPositionSendsOnlyAChangeAndDrainsTheFilter)
{
    AxisParameters& axes = GetAxisParameters();
    axes.BacklashEna = 1;
    axes.Axes[0].Backlash = 0.1;
    OutputMachine& m = Start();
    m.NextPosition(At(1), 0);
    m.NextPosition(At(0.5), 0); // turns: the filter is still moving
    const std::size_t before = m.sent.size();
    m.NextPosition(At(0.5), 1);
    EXPECT_GT(m.sent.size(), before + 1) << "the filter is drained";
    EXPECT_EQ(m.sent.back()[0], 450);
    const std::uint16_t ref = m.RefNum();
    m.NextPosition(At(0.5), 1);
    EXPECT_EQ(m.RefNum(), ref) << "an unchanged final position is not sent";
    EXPECT_EQ(m.LastSentCounts()[0], 450);
}

TEST_F(PositionOutputTest, LeadScrewTableOutAndBackGivesTheSamePosition)
{
    SpindleMapping& table = GetSpindleMapping(0);
    table.AddPoint(-500, -500.5, -500.5);
    table.AddPoint(0, 0, 0);
    table.AddPoint(500, 500.5, 500.5);
    table.SetMappingEnabled(true);
    OutputMachine& m = Start();
    // Steps the module's increments can carry.
    for (int x = 10; x <= 100; x += 10)
        m.NextPosition(At(x, 5), 0);
    EXPECT_NEAR(m.sent.back()[0], 99900, 1) << "the drive stops short of the stretched screw";
    EXPECT_EQ(m.sent.back()[1], 5000) << "Y has no table";
    const AxisVector p = ReadBack(m);
    EXPECT_NEAR(p[0], 100, 1e-3);
    EXPECT_NEAR(p[1], 5, 1e-9);
}

TEST_F(PositionOutputTest, KnifeTurnsTheShortWayThroughTheFilter)
{
    GetMachineSettings().MachineType = kKnifeCutter;
    GetMachineSettings().TanStopAngle = 10;
    GetAxisMap().Build({kX, kY, kZ, kC}, kKnifeCutter, GetAxisParameters());
    OutputMachine& m = Start();
    SetTangentialToolActive(true);
    for (const double c : {170.0, 340.0, 350.0, 10.0})
        m.NextPosition(At(0, 0, 0, c), 0);
    m.NextPosition(At(0, 0, 0, 10), 1);
    EXPECT_EQ(m.sent.back()[3], 370000) << "350 to 10 degrees is +20, not -340";
    // Nothing jumps on the way: the filter smooths every turn.
    for (std::size_t i = 1; i < m.sent.size(); ++i)
        EXPECT_LE(m.sent[i][3] - m.sent[i - 1][3], 170000 / 2) << i;
    const AxisVector p = ReadBack(m);
    EXPECT_NEAR(p[5], 10, 1e-9) << "shown within one revolution";
}

} // namespace
} // namespace talvex::test
