// The handwheel module's buttons and LEDs as signals 60..79, beside what the mapping already
// assigned.
#include "ModuleObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvex::test {
namespace {

// n is the global pin number, counted across the modules. The last three arguments address a
// Modbus register and stay zero for a module pin.
IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}

// A NetWix2 (50 pins) first, so the handwheel module's pins start at 50.
class HandwheelSignalsTest : public ::testing::Test {
protected:
    // Puts one or two handwheel modules behind the NetWix2 and returns the first of them; -1 means
    // no second one. NumberPins comes last because it hands out the global pin numbers in the
    // order the modules were added.
    RaskModule* Wheels(int firstVariant, int secondVariant = -1)
    {
        // The addresses must differ: a module added under an address already in the list replaces
        // the earlier one.
        AddObject<NetWix2Module>(mapping, "02:00:01:01:00:00");
        RaskModule* first = AddObject<RaskModule>(mapping, "02:00:02:01:00:00", firstVariant);
        if (secondVariant >= 0)
            AddObject<RaskModule>(mapping, "02:00:03:01:00:00", secondVariant);
        mapping.NumberPins();
        return first;
    }
    // A missing signal gives -1 rather than a null access, so a failed test reports a wrong number
    // instead of crashing.
    int InputPin(int id) const
    {
        const InputSignal* in = mapping.GetInputSignal(id);
        return in ? in->pin.GetNumber() : -1;
    }
    std::string InputName(int id) const
    {
        const InputSignal* in = mapping.GetInputSignal(id);
        return in ? in->name : "";
    }
    // An output can drive several pins; slot picks one of them, the first by default.
    int OutputPin(int id, int slot = 0) const
    {
        const OutputSignal* out = mapping.GetOutputSignal(id);
        return out ? out->pins[static_cast<std::size_t>(slot)].GetNumber() : -1;
    }

    IoMapping mapping;
};

TEST_F(HandwheelSignalsTest, ANetRask4)
{
    RaskModule* wheel = Wheels(1);
    ASSERT_EQ(mapping.FindHandwheelModule(), wheel);
    ASSERT_TRUE(mapping.BuildHandwheelSignals());
    struct Pin {
        int id;
        int global;
        const char* name;
    };
    // With the module's base at 50, inputs 60 to 71 sit at id - 9 and inputs from 72 on at id + 8:
    // signal 60 is pin 51, signal 72 is pin 80.
    const Pin inputs[] = {
        {60, 51, "handwheel start button"},   {65, 56, "handwheel enable button"},
        {67, 58, "handwheel zero button"},    {68, 59, "handwheel park button"},
        {69, 60, "handwheel exhaust button"}, {70, 61, "handwheel macro 1 button"},
        {71, 62, "handwheel macro 2 button"}, {72, 80, "handwheel X+ button"},
        {77, 85, "handwheel Z- button"},      {78, 86, "handwheel measure button"},
        {79, 87, "handwheel home button"},
    };
    for (const Pin& p : inputs) {
        EXPECT_EQ(InputPin(p.id), p.global) << p.id;
        EXPECT_EQ(InputName(p.id), p.name) << p.id;
        EXPECT_EQ(mapping.ModuleOfPin(p.global), wheel);
    }
    // This variant has no inputs at these ids; variant 0 does use 61 and 66, as the next test
    // shows.
    for (int id : {61, 62, 63, 64, 66})
        EXPECT_EQ(mapping.GetInputSignal(id), nullptr) << id;
    // The LEDs sit at id + 3, so output 60 is pin 63 and output 74 is pin 77.
    const Pin outputs[] = {{60, 63, "handwheel start LED"},
                           {71, 74, "handwheel exhaust LED"},
                           {72, 75, "handwheel macro 1 LED"},
                           {73, 76, "handwheel macro 2 LED"},
                           {74, 77, "handwheel enable LED"}};
    for (const Pin& p : outputs) {
        EXPECT_EQ(OutputPin(p.id), p.global) << p.id;
        EXPECT_EQ(mapping.GetOutputSignal(p.id)->name, p.name);
    }
    EXPECT_EQ(mapping.GetOutputSignal(61), nullptr);
}

TEST_F(HandwheelSignalsTest, OnlyTheFirstOfTwoGetsSignals)
{
    // Variant 1, added second, would bring input 78 and output 74. Both being null below shows
    // that it contributed nothing.
    Wheels(0, 1);
    ASSERT_TRUE(mapping.BuildHandwheelSignals());
    EXPECT_EQ(InputPin(69), 60);
    EXPECT_EQ(InputName(69), "handwheel coolant button");
    EXPECT_EQ(InputName(66), "handwheel enable panic");
    EXPECT_EQ(InputPin(61), 52);
    EXPECT_EQ(OutputPin(61), 64);
    EXPECT_EQ(mapping.GetOutputSignal(66)->name, "handwheel axis6 LED");
    EXPECT_EQ(OutputPin(66), 69);
    EXPECT_EQ(OutputPin(71), 74);
    EXPECT_EQ(mapping.GetOutputSignal(71)->name, "handwheel coolant LED");
    EXPECT_EQ(mapping.GetInputSignal(78), nullptr); // the NetRask4's only
    EXPECT_EQ(mapping.GetOutputSignal(74), nullptr);
}

TEST_F(HandwheelSignalsTest, WhatTheMappingAssignedStays)
{
    Wheels(1);
    // These assignments have to come before BuildHandwheelSignals, which fills in around what it
    // finds. An input has a single pin, so signal 60 keeps pin 23 and the start button is dropped,
    // while output 60 has a free slot and takes the LED as its second pin.
    ASSERT_TRUE(mapping.AssignInputPin(60, ModulePin(23), false, "cycle start"));
    ASSERT_TRUE(mapping.AssignOutputPin(60, ModulePin(3), "start lamp"));
    ASSERT_TRUE(mapping.AssignOutputPin(151, ModulePin(50 + 24), "beacon")); // the exhaust LED's pin
    ASSERT_TRUE(mapping.BuildHandwheelSignals());
    EXPECT_EQ(InputPin(60), 23);
    EXPECT_EQ(InputName(60), "cycle start");
    EXPECT_EQ(OutputPin(60, 0), 3);
    EXPECT_EQ(OutputPin(60, 1), 63);                 // the start LED besides
    EXPECT_EQ(mapping.GetOutputSignal(71), nullptr); // its pin was taken
    EXPECT_EQ(OutputPin(151), 74);
}

TEST_F(HandwheelSignalsTest, NoHandwheelModule)
{
    AddObject<NetWix2Module>(mapping, "02:00:01:01:00:00");
    auto plain = std::make_unique<IoModule>(); // a NetRask not opened is no handwheel module
    plain->address = ParseMac("02:00:02:01:00:00");
    mapping.AddModule(std::move(plain));
    mapping.NumberPins();
    EXPECT_EQ(mapping.FindHandwheelModule(), nullptr);
    EXPECT_FALSE(mapping.BuildHandwheelSignals());
    // Without a handwheel module the ids have no signals at all, not even named ones without a
    // pin.
    for (int id = 60; id <= 79; ++id) {
        EXPECT_EQ(mapping.GetInputSignal(id), nullptr) << id;
        EXPECT_EQ(mapping.GetOutputSignal(id), nullptr) << id;
    }
}

} // namespace
} // namespace talvex::test
