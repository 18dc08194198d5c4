// The I/O extension module's test on a fake link: the output word of the boxes, the lamps of the
// input word, a failed read, and nothing sent after the end.
#include "ui/hardware/PortixTest.h"
#include "FakeModuleLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Calls = std::vector<std::string>;

class PortixTestTest : public ::testing::Test {
protected:
    PortixTestTest() { test_.SetModule(7); }

    std::vector<int> Lit(bool outputs) const
    {
        std::vector<int> lit;
        for (int n = 1; n <= 8; ++n)
            if (outputs ? test_.OutputLamp(n) : test_.InputLamp(n))
                lit.push_back(n);
        return lit;
    }

    test::FakeModuleLink link_;
    PortixTest test_{link_};
};

TEST_F(PortixTestTest, EachBoxSendsTheWholeWord)
{
    test_.SetOutput(3, true);
    test_.SetOutput(5, true);
    test_.SetOutput(3, false);
    test_.SetOutput(0, true); // no such box
    test_.SetOutput(9, true);
    EXPECT_EQ(link_.calls, (Calls{"SetOutputs 7 4", "SetOutputs 7 20", "SetOutputs 7 16"}));
    EXPECT_EQ(test_.OutputWord(), 16);
}

TEST_F(PortixTestTest, TheLampsShowTheInputWord)
{
    struct Case {
        std::optional<std::uint32_t> word;
        std::vector<int> outputs, inputs;
    };
    const std::vector<Case> ticks = {
        {0x0100, {}, {1}},
        {0x0001, {1}, {}},
        {0x8081, {1, 8}, {8}},
        {std::nullopt, {1, 8}, {8}}, // a failed read: the lamps keep
        {0x10000, {}, {}},           // beyond the sixteen bits
    };
    for (const Case& tick : ticks) {
        link_.inputs.push_back(tick.word);
        link_.calls.clear();
        test_.Tick();
        EXPECT_EQ(link_.calls, (Calls{"KeepAlive forced", "GetInputs"}));
        EXPECT_EQ(Lit(true), tick.outputs);
        EXPECT_EQ(Lit(false), tick.inputs);
    }
}

TEST_F(PortixTestTest, TheEndSwitchesEverythingOffAndSendsNothingAfter)
{
    test_.SetOutput(2, true);
    test_.End();
    test_.End();
    link_.inputs.push_back(0x0002);
    test_.Tick(); // pending from before the end
    test_.SetOutput(4, true);
    EXPECT_EQ(link_.calls, (Calls{"SetOutputs 7 2", "SetOutputs 7 0"}));
    EXPECT_FALSE(test_.OutputLamp(2));
}

} // namespace
} // namespace talvex
