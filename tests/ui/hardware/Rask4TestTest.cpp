// The NetRask4 handwheel module's test on a fake link, tick by tick: the module LEDs of the keys
// held, the lamps, the potentiometer and selector gauges, failed reads, and nothing sent after the
// end.
#include "ui/hardware/Rask4Test.h"
#include "FakeModuleLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Calls = std::vector<std::string>;
using Pins = std::vector<int>;

// The raw input word with these key pins held: pin p is bit p - 1 below 30, bit p - 15 from 30.
std::uint32_t Rask4Word(const Pins& pins)
{
    std::uint32_t word = 0;
    for (int pin : pins)
        word |= 1U << (pin < 30 ? pin - 1 : pin - 15);
    return word;
}

class Rask4TestTest : public ::testing::Test {
protected:
    Rask4TestTest() { test_.Begin(7); }

    void Tick(const std::optional<Pins>& held,
              const std::optional<std::vector<std::int32_t>>& values = std::nullopt)
    {
        link_.inputs.push_back(held ? std::optional<std::uint32_t>(Rask4Word(*held)) : std::nullopt);
        link_.positions.push_back(values);
        link_.calls.clear();
        test_.Tick();
    }
    Pins Lit() const
    {
        Pins lit;
        for (int pin = 1; pin <= 40; ++pin)
            if (test_.Lamp(pin))
                lit.push_back(pin);
        return lit;
    }

    test::FakeModuleLink link_;
    Rask4Test test_{link_};
};

TEST_F(Rask4TestTest, TheModuleLedsFollowTheKeysHeld)
{
    struct Case {
        std::optional<Pins> held;
        int outputs;
        Pins lit;
    };
    const std::vector<Case> ticks = {
        {Pins{30}, 1, {30}}, // X+: start LED
        {Pins{35}, 2, {35}}, // Z-: exhaust LED
        {Pins{}, 0, {}},     // all released: off at once
        {Pins{1, 37}, 1, {1, 37}},
        {Pins{10, 36, 34}, 2, {10, 34, 36}},
        {Pins{11, 9, 31}, 4, {9, 11, 31}},
        {Pins{12, 8, 32, 33}, 8, {8, 12, 32, 33}},
        {Pins{6}, 16, {6}},
        {Pins{1, 10, 11, 12, 6}, 31, {1, 6, 10, 11, 12}},
        {std::nullopt, 0, {1, 6, 10, 11, 12}}, // a failed read: lamps keep, LEDs off
        {Pins{2, 3, 4, 5, 7}, 0, {}},          // pins the module lacks
    };
    int n = 0;
    for (const Case& tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(++n));
        Tick(tick.held);
        EXPECT_EQ(link_.calls, (Calls{"KeepAlive forced", "GetInputs", "GetActPos",
                                      "SetOutputs 7 " + std::to_string(tick.outputs)}));
        EXPECT_EQ(Lit(), tick.lit);
    }
}

TEST_F(Rask4TestTest, TheGaugesShowThePotentiometersAndSelector)
{
    struct Case {
        std::optional<std::vector<std::int32_t>> values;
        int feed, spindle, selector;
    };
    const std::vector<Case> ticks = {
        {std::vector<std::int32_t>{0, 0, 0, 994, 995, 0}, 99, 100, 1},
        {std::vector<std::int32_t>{0, 0, 0, 995, 1000, 7}, 100, 100, 8},
        {std::nullopt, 100, 100, 8}, // a failed read: the gauges keep
        {std::vector<std::int32_t>{0, 0, 0, 4, 5, 3}, 0, 1, 4},
        {std::vector<std::int32_t>{0, 0, 0, 2147483647, -2147483647 - 1, 2147483647}, 214748365, -214748364,
         2147483647},
    };
    for (const Case& tick : ticks) {
        Tick(Pins{}, tick.values);
        EXPECT_EQ(test_.FeedGauge(), tick.feed);
        EXPECT_EQ(test_.SpindleGauge(), tick.spindle);
        EXPECT_EQ(test_.SelectorGauge(), tick.selector);
    }
}

TEST_F(Rask4TestTest, TheEndSwitchesTheLedsOffWithNothingAfter)
{
    Tick(Pins{1});
    link_.calls.clear();
    test_.End();
    test_.End();
    link_.inputs.push_back(Rask4Word({1}));
    test_.Tick(); // pending from before the end
    EXPECT_EQ(link_.calls, Calls{"SetOutputs 7 0"});
}

} // namespace
} // namespace talvex
