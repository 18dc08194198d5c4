// Stop conditions: the masks built from input signals, the software stop condition and its
// reference, and the masks reaching emulated modules on the in-process wire.
#include "io/StopCondition.h"
#include "ModuleLine.h"
#include "driver/TraceCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvex::test {
namespace {

// n is the global pin number, counted through the modules in their order, not the pin number on
// one module.
IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}

// Limit inputs 20 and 40 on the primary CncBrik's pins 10 and 11 (input bits 0 and 1), the home
// switch 30 on the NetWix2's pin 23 (global 63, input bit 0).
void MapStopInputs(IoMapping& mapping, bool invert = false)
{
    // Each input is released before it is assigned, so a test can call this again with another
    // invert flag. A failed ASSERT leaves only this helper, not the test that called it.
    for (auto [id, pin] : {std::pair{20, 10}, {40, 11}, {30, 63}}) {
        mapping.UnassignInput(id);
        ASSERT_TRUE(mapping.AssignInputPin(id, ModulePin(pin), invert, "")) << id;
    }
}

class StopConditionTest : public ::testing::Test {
protected:
    // The order matters. The module added first is the primary and gets the global pins from 0, so
    // pin 23 of the second one is 40 + 23 = 63. NumberPins must follow both additions and precede
    // the assignments, which use global numbers.
    void SetUp() override
    {
        primary = AddObject<CncBrikModule>(mapping, "02:00:01:01:00:00");
        second = AddObject<NetWix2Module>(mapping, "02:00:02:01:00:00");
        mapping.NumberPins();
        MapStopInputs(mapping);
    }

    IoMapping mapping;
    CncBrikModule* primary = nullptr;
    NetWix2Module* second = nullptr;
};

TEST_F(StopConditionTest, TheStateMaskHoldsTheRawLevelThatFires)
{
    struct Case {
        bool invert;
        bool level; // the logical level while all is well
        bool estop;
        std::uint32_t firingRaw;
        int result;
    };
    // An input fires when its logical level is the opposite of the healthy one, and the raw bit is
    // that level after undoing the inversion. In the first row healthy is false, so it fires at
    // logical true, which is raw 0 on an inverted input. Result 1 is a normal stop and 2 an
    // e-stop.
    const Case cases[] = {
        {true, false, false, 0, 1},
        {false, false, false, 1, 1},
        {false, true, true, 0, 2},
        {true, true, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "invert " << c.invert << " level " << c.level);
        // The masks are built in the constructor from the mapping as it is then, so the inversion
        // has to be set before the condition is created.
        MapStopInputs(mapping, c.invert);
        StopCondition condition(20, c.estop, c.level, mapping);
        ASSERT_EQ(condition.modules.size(), 1u);
        EXPECT_EQ(condition.selectMasks[0], c.estop ? 0u : 1u);
        EXPECT_EQ(condition.estopSelectMasks[0], c.estop ? 1u : 0u);
        EXPECT_EQ(condition.stateMasks[0], c.firingRaw);
        // Bit 8 belongs to no selected input. It is set in both words to show that only selected
        // bits are compared.
        primary->inputWord = c.firingRaw | 0x100;
        EXPECT_EQ(condition.CheckInputs(false), c.result);
        primary->inputWord = (c.firingRaw ^ 1) | 0x100;
        EXPECT_EQ(condition.CheckInputs(false), 0);
    }
}

TEST_F(StopConditionTest, SignalsMoveBetweenMasksAndLeaveTheirOwnModule)
{
    StopCondition condition(mapping);
    // An input sits in one select mask at a time, so adding 20 again with another e-stop flag
    // moves its bit.
    condition.AddSignal(20, true, false);
    condition.AddSignal(20, false, false); // from the e-stop mask to the normal one
    condition.AddSignal(40, true, false);
    condition.AddSignal(30, false, false);
    ASSERT_EQ(condition.modules.size(), 2u);
    EXPECT_EQ(condition.modules[0], primary);
    EXPECT_EQ(condition.modules[1], second);
    EXPECT_EQ(condition.selectMasks[0], 0x1u);
    EXPECT_EQ(condition.estopSelectMasks[0], 0x2u);
    // The state mask is shared by both select masks. Inputs 20 and 40 are not inverted and rest at
    // false, so both fire at raw 1: bits 0 and 1 give 0x3.
    EXPECT_EQ(condition.stateMasks[0], 0x3u);
    EXPECT_EQ(condition.selectMasks[1], 0x1u);

    // The home switch's bit 0 on the NetWix2 goes; the primary's bit 0 stays.
    condition.RemoveSignal(30);
    // The state bit goes together with the select bit. The module itself stays in the list with
    // empty masks, as the count of two further down shows.
    EXPECT_EQ(condition.selectMasks[1], 0u);
    EXPECT_EQ(condition.stateMasks[1], 0u);
    EXPECT_EQ(condition.selectMasks[0], 0x1u);
    EXPECT_EQ(condition.stateMasks[0], 0x3u);

    // Not on a module pin: nothing.
    ASSERT_TRUE(mapping.AssignInputPin(151, IoPin(IoPin::kLogicNet, 3, 0, 0, 0), false, "net"));
    // Input 151 is assigned, but to a kLogicNet pin, so it has no bit in a module's input word.
    // Negative and large ids must be ignored just as quietly.
    for (int id : {5, 151, 2047, -1, 4000})
        condition.AddSignal(id, false, false);
    EXPECT_EQ(condition.modules.size(), 2u);
    EXPECT_EQ(condition.selectMasks[0], 0x1u);

    // A reset drops the second module but keeps the primary at index 0 with all masks cleared.
    condition.Reset();
    ASSERT_EQ(condition.modules.size(), 1u);
    EXPECT_EQ(condition.modules[0], primary);
    EXPECT_EQ(condition.selectMasks[0] | condition.estopSelectMasks[0] | condition.stateMasks[0], 0u);
    EXPECT_EQ(condition.AddModule(nullptr), -1);
}

TEST_F(StopConditionTest, TheSoftwareStopConditionAndItsReference)
{
    // Both limits are on the primary, which watches them itself, so no software check is
    // installed.
    StopCondition limits(20, 40, false, false, false, mapping);
    limits.SetStopCondition();
    EXPECT_EQ(mapping.SoftwareStopCondition(), nullptr);
    {
        // Input 30 is on the second module, so this condition has to be checked in software. The
        // mapping keeps only a plain pointer to it, and the end of this block shows that the
        // destructor takes that pointer back.
        auto homing = std::make_unique<StopCondition>(30, false, false, mapping);
        homing->SetStopCondition();
        EXPECT_EQ(mapping.SoftwareStopCondition(), homing.get());
        StopCondition other(mapping); // another condition going leaves it
    }
    // Destroyed while in force: the motion checks must not read it.
    EXPECT_EQ(mapping.SoftwareStopCondition(), nullptr);

    StopCondition probing(30, false, false, mapping);
    probing.SetStopCondition();
    limits.SetStopCondition(); // no software check needed: cleared
    EXPECT_EQ(mapping.SoftwareStopCondition(), nullptr);
    probing.SetStopCondition();
    {
        TraceCapture log(4, kLogInOutput);
        mapping.ClearStopCondition();
        EXPECT_TRUE(log.Contains("ClearStopCondition"));
    }
    EXPECT_EQ(mapping.SoftwareStopCondition(), nullptr);
}

TEST(StopConditionWithoutModulesTest, NothingToSendAndNoSoftwareCheck)
{
    IoMapping mapping;
    StopCondition condition(mapping);
    EXPECT_TRUE(condition.modules.empty());
    condition.AddSignal(20, false, false);
    EXPECT_TRUE(condition.modules.empty());
    EXPECT_EQ(condition.CheckInputs(false), 0);
    // Put in place by hand, so that ClearStopCondition has something to clear even without
    // modules.
    mapping.SetSoftwareStopCondition(&condition);
    TraceCapture log(4, kLogInOutput);
    mapping.ClearStopCondition();
    EXPECT_TRUE(log.Contains("ClearStopCondition"));
    EXPECT_EQ(mapping.SoftwareStopCondition(), nullptr);
    // With no module in the list there is nothing to send, so the message that goes with sending
    // must not appear.
    condition.SetStopCondition();
    EXPECT_FALSE(log.Contains("SetStopCondition"));
}

TEST(StopConditionWithoutModulesTest, APrimaryWithoutPinsLeavesEverythingToSoftware)
{
    IoMapping mapping;
    // A bare record without pins takes the primary's place. The NetWix2 therefore starts at global
    // pin 0, and its pin 23 is 23 here, not 63.
    auto record = std::make_unique<IoModule>();
    record->address = ParseMac("02:00:01:01:00:00");
    mapping.AddModule(std::move(record));
    AddObject<NetWix2Module>(mapping, "02:00:02:01:00:00");
    mapping.NumberPins(); // the NetWix2 from 0
    ASSERT_TRUE(mapping.AssignInputPin(30, ModulePin(23), false, ""));
    StopCondition condition(30, false, false, mapping);
    ASSERT_EQ(condition.modules.size(), 1u);
    TraceCapture log(4, kLogInOutput);
    // Nothing goes out to a module, so the whole condition has to be put in force as the software
    // check.
    condition.SetStopCondition();
    EXPECT_FALSE(log.Contains("SetStopCondition"));
    EXPECT_EQ(mapping.SoftwareStopCondition(), &condition);
}

// ---- on the wire ----

class StopConditionWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(line.mapping.CheckModulesOpen(), 2);
        line.mapping.BuildDefaultSignals();
        // Runs last, so that its three assignments replace whatever the default signals put on
        // inputs 20, 30 and 40.
        MapStopInputs(line.mapping);
    }
    // Counts the records sent to all modules whose first byte is 11, the type LastRecord(11) asks
    // for below. Each comparison adds 0 or 1.
    int StopRecords()
    {
        int n = 0;
        for (const auto& record : line.bench.emulator->Records())
            n += record[0] == 11;
        return n;
    }

    ModuleLine line{{{0x101}, {0x102, "NetWix2 Fennick-Electronics"}}};
};

TEST_F(StopConditionWireTest, LimitsOnThePrimaryAreWatchedByTheModule)
{
    // The first flag makes both limits e-stop inputs. Their bits 0 and 1 give 3 in the e-stop
    // select mask and in the state mask, while the normal select mask stays 0.
    StopCondition limits(20, 40, true, false, false, line.mapping);
    TraceCapture log(4, kLogInOutput);
    limits.SetStopCondition();
    line.Settle();
    EXPECT_TRUE(log.Contains("SetStopCondition sel=     0 st=     3 esel=     3"));
    const emu::StopMasks masks = line.Module(0).Masks();
    EXPECT_EQ(masks.select, 0u);
    EXPECT_EQ(masks.state, 0x3u);
    EXPECT_EQ(masks.estopSelect, 0x3u);
    EXPECT_EQ(StopRecords(), 1);
    EXPECT_TRUE(line.Module(1).LastRecord(11).empty());
    EXPECT_EQ(line.mapping.SoftwareStopCondition(), nullptr);

    // The module watches on its own, so clearing has to send a second record with empty masks.
    // Merely dropping the condition on this side would leave the old masks active.
    line.mapping.ClearStopCondition();
    line.Settle();
    EXPECT_EQ(line.Module(0).Masks().estopSelect | line.Module(0).Masks().state, 0u);
    EXPECT_EQ(StopRecords(), 2);
}

TEST_F(StopConditionWireTest, AnInputOnASecondModuleIsReadAndCheckedInSoftware)
{
    // Input 20 is on the primary and 30 on the second module. One input off the primary is enough
    // to put the condition in force in software.
    StopCondition homing(20, 30, false, false, false, line.mapping);
    homing.SetStopCondition();
    ASSERT_EQ(line.mapping.SoftwareStopCondition(), &homing);
    auto& primary = dynamic_cast<IoModuleBase&>(*line.Entry(0));
    auto& second = dynamic_cast<IoModuleBase&>(*line.Entry(1));
    primary.inputWord = 0x1; // the primary's limit fires, but the module watches that itself
    EXPECT_EQ(homing.CheckInputs(true), 0);
    // With false the stored words of both modules are compared, so bit 0 of the primary counts as
    // well.
    EXPECT_EQ(homing.CheckInputs(false), 1);

    // Cleared, so that from here on a result of 1 can only come from the second module.
    primary.inputWord = 0;
    line.Module(1).SetInputs(0x1);
    line.Settle();
    EXPECT_EQ(homing.CheckInputs(false), 0); // the stored word is old
    EXPECT_EQ(homing.CheckInputs(true), 1);  // read from the driver
    // Reading from the driver also refreshes the stored word.
    EXPECT_EQ(second.inputWord, 0x1u);
}

} // namespace
} // namespace talvex::test
