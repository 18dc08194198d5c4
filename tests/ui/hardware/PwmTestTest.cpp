// The PWM output test's restore on the fake back end: the PWM at 0 and the bias off on laser
// kinds while it lives, and both put back however it ends.
#include "ui/hardware/PwmTest.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Calls = std::vector<std::string>;

// Runs a PwmTest inside a block against a fake back end that logs its calls as text, then compares
// the log after construction, after the slider values and after destruction. The machine settings
// and the active back end are process-wide, so the fixture saves the settings first and puts both
// back after each test.
class PwmTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetMachineSettings();
        // A bias of 25 percent must come back as "SetPwmBias 0.25" when the test object ends.
        GetMachineSettings().LaserBias = 25;
        SetActiveBackEnd(&backEnd_);
    }
    void TearDown() override
    {
        // The fixture's back end dies after this, so the global pointer must let go of it first.
        SetActiveBackEnd(nullptr);
        GetMachineSettings() = saved_;
    }

    test::FakeBackEnd backEnd_;
    MachineSettings saved_;
};

TEST_F(PwmTestTest, FollowsTheSliderAndRestoresOnEachKind)
{
    struct Case {
        int kind;
        Calls opening, closing;
    };
    // On kinds 1 and 2 the order counts: the bias goes off before the first output, and the output
    // returns to 0 before the bias is restored. Kinds 0 and 3 must not touch the bias.
    const std::vector<Case> cases = {
        {0, {"SetAnalogOutput 5 0.0"}, {"SetAnalogOutput 5 0.0"}},
        {3, {"SetAnalogOutput 5 0.0"}, {"SetAnalogOutput 5 0.0"}},
        {1, {"SetPwmBias -1.0", "SetAnalogOutput 5 0.0"}, {"SetAnalogOutput 5 0.0", "SetPwmBias 0.25"}},
        {2, {"SetPwmBias -1.0", "SetAnalogOutput 5 0.0"}, {"SetAnalogOutput 5 0.0", "SetPwmBias 0.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GetMachineSettings().MachineType = c.kind;
        // A fresh back end for each kind starts with an empty log, so the expected calls need no
        // offset.
        test::FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        Calls expected = c.opening;
        {
            PwmTest test;
            EXPECT_EQ(backEnd.Calls(), expected);
            test.SetPercent(100);
            test.SetPercent(37);
            test.SetPercent(0);
            expected.insert(expected.end(), {"SetAnalogOutput 5 100.0", "SetAnalogOutput 5 37.0", "SetAnalogOutput 5 0.0"});
            EXPECT_EQ(backEnd.Calls(), expected);
        }
        expected.insert(expected.end(), c.closing.begin(), c.closing.end());
        EXPECT_EQ(backEnd.Calls(), expected);
        SetActiveBackEnd(nullptr);
    }
}

TEST_F(PwmTestTest, AnExceptionStillRestores)
{
    GetMachineSettings().MachineType = 1;
    try {
        // Declared inside the try block, so unwinding destroys it before the handler is entered
        // and the log is already complete below.
        PwmTest test;
        test.SetPercent(80);
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) {
    }
    const Calls calls = backEnd_.Calls();
    // Guards the index size() - 2, which would wrap around on a shorter log.
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls[calls.size() - 2], "SetAnalogOutput 5 0.0");
    EXPECT_EQ(calls.back(), "SetPwmBias 0.25");
}

TEST_F(PwmTestTest, NoActiveBackEndSendsNothing)
{
    SetActiveBackEnd(nullptr);
    GetMachineSettings().MachineType = 1;
    {
        PwmTest test;
        test.SetPercent(50);
    }
    EXPECT_TRUE(backEnd_.Calls().empty());
}

} // namespace
} // namespace talvex
