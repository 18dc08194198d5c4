// The handwheel and I/O extension module tests in real windows on the driver with emulated
// modules: keys and inputs set on the emulator reach the lamps and gauges, the module LEDs,
// outputs and display follow, and each way out leaves the module's outputs off.
#include "ui/dialogs/hardware/TestPortixDialog.h"
#include "ui/dialogs/hardware/TestRask3Dialog.h"
#include "ui/dialogs/hardware/TestRask4Dialog.h"

#include "driver/DriverBench.h"
#include "support/GuiTest.h"
#include "support/ManualClock.h"
#include "support/ModalScript.h"
#include "ui/widgets/AngularMeter.h"
#include "ui/widgets/Led.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/checkbox.h>

namespace talvex::test {
namespace {

// Adds three emulated modules, opens them through a real driver and makes that driver the active
// one for the dialogs.
class ModuleTestDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rask3_ = &Add("NetRask3 Fennick-Electronics", 0x3301, true);
        rask4_ = &Add("NetRask4 Fennick-Electronics", 0x3401, true);
        portix_ = &Add("NetPortix1 Fennick-Electronics", 0x3501, false);
        // The order of this loop fixes the indices used by the tests and by Flush: 0 and 1 are the
        // handwheel modules, 2 is the I/O module. An id is stored only after its module has
        // opened, so TearDown closes nothing else.
        for (emu::EmulatedModule* module : {rask3_, rask4_, portix_}) {
            const std::uint32_t id = bench_.driver->SearchModule(module->Identity().mac);
            ASSERT_NE(id, 0U);
            ASSERT_TRUE(bench_.driver->OpenModule(id, false));
            ids_.push_back(id);
        }
        previous_ = ActiveDriver();
        SetActiveDriver(bench_.driver.get());
    }
    void TearDown() override
    {
        // The earlier driver goes back first, since the bench and its driver end with the fixture
        // and the active pointer would outlive them.
        SetActiveDriver(previous_);
        for (std::uint32_t id : ids_)
            bench_.driver->CloseModule(id);
    }
    emu::EmulatedModule& Add(const char* name, std::uint32_t id, bool handwheel)
    {
        emu::ModuleIdentity identity;
        identity.name = name;
        identity.mac = emu::EmulatorMac(id);
        identity.handwheel = handwheel;
        return bench_.emulator->AddModule(identity);
    }
    // What the module has executed once everything sent to it is acknowledged.
    void Flush(std::size_t module) { bench_.driver->KeepAlive(ids_.at(module), true); }

    // Must stay above the bench, which takes it by reference: members are built in the order of
    // their declaration and destroyed in reverse.
    ManualClock clock_;
    DriverBench bench_{clock_, 0};
    emu::EmulatedModule* rask3_ = nullptr;
    emu::EmulatedModule* rask4_ = nullptr;
    emu::EmulatedModule* portix_ = nullptr;
    std::vector<std::uint32_t> ids_;
    TalvDriver* previous_ = nullptr;
};

// Key pin p of a handwheel module as a bit of its input word.
std::uint32_t Key(int pin)
{
    // Pin 9 gives bit 8 and pin 11 bit 10. From pin 30 on the offset is 15, so pin 37 gives bit
    // 22.
    return 1U << (pin < 30 ? pin - 1 : pin - 15);
}

std::string Text(const char* behind)
{
    // The zero byte is added as a string of its own with a length, because a plain C string would
    // end at it.
    return std::string("\xFF\x02", 2) + std::string(1, '\0') + behind;
}

TEST_F(ModuleTestDialogsTest, HandwheelTestShowsKeysLightsTheParkLedAndWritesTheDisplay)
{
    // Made and destroyed without a run: the poll never reaches the module.
    {
        TestRask3Dialog unused(nullptr);
        // Leaves time for a poll, had construction alone started one.
        PumpEvents(120);
    }
    Flush(0);
    EXPECT_EQ(rask3_->DisplayText(), "");
    EXPECT_TRUE(rask3_->LastRecord(9).empty());

    TestRask3Dialog dialog(nullptr);
    rask3_->SetHandwheelCounter(7, 0);
    bool lampsLit = false;
    int gauge = -1;
    int result = wxID_NONE;
    {
        // The script must exist before ShowModal blocks, and the inner scope ends it before the
        // results are checked.
        ModalDriver script(
            dialog,
            {WaitFor([&] { return rask3_->DisplayText() == Text("state = 00      pos = 007       "); }),
             // Park and macro 1 pressed in one poll: park is taken.
             Do([&] { rask3_->SetInputs(Key(9) | Key(11)); }),
             WaitFor([&] { return rask3_->Outputs() == 1U << 10; }),
             WaitFor([&] { return rask3_->DisplayText() == Text("state = 09      pos = 007       "); }),
             Do([&] {
                 // Read while the dialog still polls. Lamp 10 belongs to a key not pressed and
                 // shows that the lamps follow single bits.
                 lampsLit =
                     dialog.KeyLed(9)->IsOn() && dialog.KeyLed(11)->IsOn() && !dialog.KeyLed(10)->IsOn();
                 gauge = dialog.WheelGauge()->GetValue();
             }),
             Press(dialog, wxID_OK)});
        result = dialog.ShowModal(ids_[0]);
    }
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(lampsLit);
    EXPECT_EQ(gauge, 7);
    EXPECT_FALSE(dialog.IsPolling());
    // Closing sends commands to the module, so they must be acknowledged before its outputs and
    // display are read.
    Flush(0);
    EXPECT_EQ(rask3_->Outputs(), 0);
    EXPECT_EQ(rask3_->DisplayText(), std::string("\xFF\x01\x00", 3));
}

TEST_F(ModuleTestDialogsTest, Rask4TestShowsThePotentiometersAndSelectorAndLightsTheLedsOfKeysHeld)
{
    TestRask4Dialog dialog(nullptr);
    // The gauges show a tenth, rounded: 500 gives 50 and 995 gives 100. The selector counts from
    // one, so 3 shows as 4.
    rask4_->SetHandwheelChannels(500, 995, 3);
    bool homeLit = false;
    int result = wxID_NONE;
    {
        ModalDriver script(dialog,
                           {WaitFor([&] {
                                return dialog.FeedGauge()->GetValue() == 50 &&
                                       dialog.SpindleGauge()->GetValue() == 100 &&
                                       dialog.SelectorGauge()->GetValue() == 4;
                            }),
                            Do([&] { rask4_->SetInputs(Key(37)); }), // home: the start LED
                            WaitFor([&] { return rask4_->Outputs() == 1; }),
                            WaitFor([&] { return dialog.KeyLed(37)->IsOn(); }),
                            Do([&] { homeLit = !dialog.KeyLed(1)->IsOn(); }), Do([&] { dialog.Close(); })});
        result = dialog.ShowModal(ids_[1]);
    }
    EXPECT_NE(result, wxID_ABORT); // closed, not ended by the script's deadline
    // Set by the step before the close, so it also proves the script came that far.
    EXPECT_TRUE(homeLit);
    EXPECT_FALSE(dialog.IsPolling());
    Flush(1);
    EXPECT_EQ(rask4_->Outputs(), 0);
}

TEST_F(ModuleTestDialogsTest, PortixTestSwitchesAnOutputAndShowsItsReadBackAndTheInputs)
{
    TestPortixDialog dialog(nullptr);
    // Bits 8 and 9 are the module's inputs 1 and 2, so input 3 must stay dark.
    portix_->SetInputs(0x0300);
    bool othersDark = false;
    int result = wxID_NONE;
    {
        // Output 3 is bit 2, hence the value 4. The step after it waits for the lamp, which shows
        // the output as read back and not merely the ticked box.
        ModalDriver script(dialog,
                           {WaitFor([&] { return dialog.InputLed(1)->IsOn() && dialog.InputLed(2)->IsOn(); }),
                            Click(dialog.OutputBox(3)), WaitFor([&] { return portix_->Outputs() == 4; }),
                            WaitFor([&] { return dialog.OutputLed(3)->IsOn(); }), Do([&] {
                                othersDark = !dialog.OutputLed(2)->IsOn() && !dialog.OutputLed(4)->IsOn() &&
                                             !dialog.InputLed(3)->IsOn();
                            }),
                            Do([&] { dialog.Close(); })});
        result = dialog.ShowModal(ids_[2]);
    }
    EXPECT_NE(result, wxID_ABORT); // closed, not ended by the script's deadline
    // The box keeps its tick after the close, although the module's output has been switched off.
    EXPECT_TRUE(dialog.OutputBox(3)->IsChecked());
    EXPECT_TRUE(othersDark);
    EXPECT_FALSE(dialog.IsPolling());
    Flush(2);
    EXPECT_EQ(portix_->Outputs(), 0);
    // Switching the outputs off leaves the input bits as they were.
    EXPECT_EQ(portix_->Inputs(), 0x0300U);
}

} // namespace
} // namespace talvex::test
