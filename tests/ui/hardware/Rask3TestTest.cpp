// The NetRask3 handwheel module's test on a fake link, tick by tick: the lamps, the press taken
// and the module LED it lights, the display text and wheel gauge, failed reads, and nothing sent
// after the end.
#include "ui/hardware/Rask3Test.h"
#include "FakeModuleLink.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Calls = std::vector<std::string>;
using Pins = std::vector<int>;

// The raw input word with these key pins held (pin p is bit p - 1).
std::uint32_t Rask3Word(const Pins& pins)
{
    std::uint32_t word = 0;
    for (int pin : pins)
        word |= 1U << (pin - 1);
    return word;
}

std::string Text(const std::string& behind)
{
    return std::string("\xFF\x02", 2) + std::string(1, '\0') + behind;
}

class Rask3TestTest : public ::testing::Test {
protected:
    Rask3TestTest()
    {
        test_.Begin(7);
        link_.calls.clear();
    }

    // One tick with these keys held (nullopt: the read fails) and this wheel counter.
    void Tick(const std::optional<Pins>& held, std::optional<std::int32_t> counter = 0)
    {
        link_.inputs.push_back(held ? std::optional<std::uint32_t>(Rask3Word(*held)) : std::nullopt);
        link_.positions.push_back(
            counter ? std::optional<std::vector<std::int32_t>>(std::vector<std::int32_t>{*counter})
                    : std::nullopt);
        link_.calls.clear();
        test_.Tick();
    }
    Pins Lit() const
    {
        Pins lit;
        for (int pin = 1; pin <= 12; ++pin)
            if (test_.Lamp(pin))
                lit.push_back(pin);
        return lit;
    }
    std::string SentOutputs() const { return link_.calls.size() > 2 ? link_.calls[2] : ""; }

    test::FakeModuleLink link_;
    Rask3Test test_{link_};
};

// Each tick: keys held, then the key state, the output word sent and the lamps lit.
struct KeyTick {
    std::optional<Pins> held;
    int state;
    int outputs;
    Pins lit;
};

class Rask3KeyTest : public Rask3TestTest {
protected:
    void Run(const std::vector<KeyTick>& ticks)
    {
        int n = 0;
        for (const KeyTick& tick : ticks) {
            SCOPED_TRACE("tick " + std::to_string(++n));
            Tick(tick.held);
            EXPECT_EQ(test_.KeyState(), tick.state);
            EXPECT_EQ(SentOutputs(), "SetOutputs 7 " + std::to_string(tick.outputs));
            EXPECT_EQ(test_.OutputMask() >> 13, static_cast<std::uint32_t>(tick.outputs));
            EXPECT_EQ(Lit(), tick.lit);
        }
    }
};

TEST_F(Rask3KeyTest, KeysHeldAtOpeningLightTheirLampsButAreTakenOnlyWhenPressedAgain)
{
    Run({
        {Pins{9, 1}, 0, 0, {1, 9}},       // held at opening: no press
        {Pins{9, 1}, 0, 0, {1, 9}},       // the same word on every tick
        {Pins{1}, 0, 0, {1}},             // park released
        {Pins{1, 9}, 9, 1 << 10, {1, 9}}, // and pressed again: park LED, output pin 23
        {Pins{}, 9, 1 << 10, {}},
    });
}

TEST_F(Rask3KeyTest, TwoNewKeysInOneTickTakeTheEarlierInPriority)
{
    Run({
        {Pins{}, 0, 0, {}},
        {Pins{1, 10}, 10, 1 << 11, {1, 10}}, // start and coolant: coolant
        {Pins{1}, 10, 1 << 11, {1}},         // start is not taken later while held
        {Pins{}, 10, 1 << 11, {}},
        {Pins{1}, 1, 1 << 0, {1}}, // released and pressed again: taken
        {Pins{4, 5, 11, 12}, 4, 1 << 8, {4, 5, 11, 12}},
        {Pins{}, 4, 1 << 8, {}},
        {Pins{5, 8, 12}, 5, 1 << 9, {5, 8, 12}},
        {Pins{}, 5, 1 << 9, {}},
        {Pins{8, 11}, 8, 0, {8, 11}}, // zero: every module LED off
        {Pins{11}, 8, 0, {11}},
        {Pins{12}, 12, 1 << 13, {12}},
        {Pins{11}, 11, 1 << 12, {11}},
        {Pins{3}, 3, 1 << 7, {3}},
    });
}

TEST_F(Rask3KeyTest, TheAxisKeyStepsThroughTheSixAxisLeds)
{
    Run({
        {Pins{}, 0, 0, {}},
        {Pins{9}, 9, 1 << 10, {9}},
        {Pins{2}, 2, 1 << 1, {2}}, // the first press: axis LED 1 (output pin 14)
        {Pins{}, 2, 1 << 1, {}},
        {Pins{2}, 2, 1 << 2, {2}},
        {Pins{}, 2, 1 << 2, {}},
        {Pins{2}, 2, 1 << 3, {2}},
        {Pins{9}, 9, 1 << 10, {9}},
        {Pins{2}, 2, 1 << 3, {2}}, // after another key: the axis selected, not the next
        {Pins{}, 2, 1 << 3, {}},
        {Pins{2}, 2, 1 << 4, {2}},
        {Pins{}, 2, 1 << 4, {}},
        {Pins{2}, 2, 1 << 5, {2}},
        {Pins{}, 2, 1 << 5, {}},
        {Pins{2}, 2, 1 << 6, {2}}, // axis LED 6 (output pin 19)
        {Pins{}, 2, 1 << 6, {}},
        {Pins{2}, 2, 1 << 1, {2}}, // then axis LED 1 again
    });
    EXPECT_EQ(test_.AxisIndex(), 0);
}

TEST_F(Rask3KeyTest, TheEnableKeyAndPanicChangeNoOutputAndPanicGreysTheEnableLamp)
{
    Run({
        {Pins{}, 0, 0, {}},
        {Pins{10}, 10, 1 << 11, {10}},
        {Pins{6}, 10, 1 << 11, {6}},
        {Pins{6, 7}, 10, 1 << 11, {6}},
    });
    EXPECT_TRUE(test_.EnableLampGreyed());
    Run({
        {Pins{7}, 10, 1 << 11, {6}}, // greyed: the lamp keeps its state
        {Pins{}, 10, 1 << 11, {6}},  // the panic clears; switching waits for the next tick
    });
    EXPECT_FALSE(test_.EnableLampGreyed());
    Run({{Pins{}, 10, 1 << 11, {}}});
}

TEST_F(Rask3KeyTest, AFailedInputReadKeepsTheLampsAndForgetsThePreviousWord)
{
    Run({
        {Pins{}, 0, 0, {}},
        {Pins{9}, 9, 1 << 10, {9}},
        {Pins{9, 1}, 1, 1 << 0, {1, 9}},
        {std::nullopt, 1, 1 << 0, {1, 9}}, // no press made up, the outputs sent again
        {Pins{9, 1}, 9, 1 << 10, {1, 9}},  // both held keys count as new: park first
    });
}

TEST_F(Rask3TestTest, TheDisplayShowsTheKeyStateAndTheWheelCounter)
{
    struct Case {
        std::optional<std::int32_t> counter;
        std::string behind;
        int gauge;
    };
    Tick(Pins{});
    Tick(Pins{2});
    const std::vector<Case> cases = {
        {7, "state = 02      pos = 007       ", 7},
        {-5, "state = 02      pos = -05       ", -5},
        {1234, "state = 02      pos = 1234       ", 34},
        {-401, "state = 02      pos = -401       ", -1},
        {std::nullopt, "state = 02      pos = 000       ", -1}, // a failed read: the gauge keeps
        {-2147483647 - 1, "state = 02      pos = -2147483648       ", -48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind);
        Tick(Pins{}, c.counter);
        EXPECT_EQ(link_.calls,
                  (Calls{"KeepAlive forced", "GetInputs", "SetOutputs 7 2", "GetActPos", "WriteDisplay"}));
        EXPECT_EQ(link_.displayValue, 0x7FFF);
        EXPECT_EQ(link_.display, Text(c.behind));
        EXPECT_EQ(test_.WheelGauge(), c.gauge);
    }
    EXPECT_EQ(Text("state = 02      pos = 007       ").size(), 35U);
    EXPECT_EQ(Rask3Test::DisplayBytes(12, -2147483647 - 1).size(), 43U);
}

TEST_F(Rask3TestTest, TheOpeningClearsAndTheEndSwitchesOffAndClearsWithNothingAfter)
{
    const std::string clear("\xFF\x01\x00", 3);
    test::FakeModuleLink link;
    Rask3Test test(link);
    test.Begin(9);
    EXPECT_EQ(link.calls, Calls{"WriteDisplay"});
    EXPECT_EQ(link.display, clear);
    EXPECT_EQ(link.displayValue, 0);

    link.inputs.push_back(0);
    link.inputs.push_back(Rask3Word({10}));
    test.Tick();
    test.Tick();
    link.calls.clear();
    test.End();
    test.End();
    link.inputs.push_back(Rask3Word({9}));
    test.Tick(); // pending from before the end
    EXPECT_EQ(link.calls, (Calls{"SetOutputs 9 0", "WriteDisplay"}));
    EXPECT_EQ(link.display, clear);
    EXPECT_EQ(link.displayValue, 0);
    EXPECT_EQ(test.KeyState(), 10);
}

} // namespace
} // namespace talvex
