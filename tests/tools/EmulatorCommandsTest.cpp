// The lines talvex-module-emulator takes on standard input and its status line, on an emulator
// whose wire is in process.
#include "driver/EtherFrame.h"
#include "driver/InProcessTransport.h"
#include "module-emulator/EmulatorCommands.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex::emu {
namespace {

// The members are built in this order and destroyed in reverse: the emulator uses the clock and
// the wire, so both must come before it. The module added with an empty identity is a CncBrik at
// EmulatorMac(1), which is why tests that add modules take addresses 2 and 3.
class EmulatorCommands : public ::testing::Test {
protected:
    CommandResult Run(const std::string& line) { return RunCommandLine(emulator, line); }

    test::ManualClock clock;
    InProcessWire wire;
    ModuleEmulator emulator{wire.Attach(), clock};
    EmulatedModule& brik = emulator.AddModule({});
};

TEST_F(EmulatorCommands, InputSetsAndClearsThePinsBitOnTheModulesThatHaveIt)
{
    ModuleIdentity rask;
    rask.name = "NetRask3 Fennick-Electronics";
    rask.mac = EmulatorMac(2);
    EmulatedModule& io = emulator.AddModule(rask);
    // The CncBrik starts with its e-stop (pin 11, bit 1) released; the NetRask3 has none.
    EXPECT_EQ(brik.Inputs(), 0x2u);
    EXPECT_EQ(io.Inputs(), 0u);
    // A CncBrik's pins 10 and 15 are its input bits 0 and 4; a NetRask3 reads pin 10 as bit 9.
    ASSERT_TRUE(Run("input 10 1").ok);
    ASSERT_TRUE(Run("input 15 1").ok);
    // Bits 0 and 4 join the e-stop's bit 1: 0x01 + 0x10 + 0x02 = 0x13. Pin 15 changed nothing on
    // the other module, which shows bit 9 alone.
    EXPECT_EQ(brik.Inputs(), 0x13u);
    EXPECT_EQ(io.Inputs(), 0x200u);
    // Spaces around the command are ignored. Only pin 10's bit goes, so 0x13 becomes 0x12.
    const CommandResult cleared = Run("  input 10 0 ");
    EXPECT_TRUE(cleared.ok) << cleared.text;
    EXPECT_EQ(brik.Inputs(), 0x12u);
    EXPECT_EQ(io.Inputs(), 0u);
    // Pin 35 is an input of the CncBrik alone.
    EXPECT_TRUE(Run("input 35 1").ok);
    // Pin 35 is bit 12 here: 0x1000 + 0x12.
    EXPECT_EQ(brik.Inputs(), 0x1012u);
    EXPECT_EQ(io.Inputs(), 0u);
}

TEST_F(EmulatorCommands, TheHelpsEstopCommandsPressAndReleaseIt)
{
    // What the program's safety test reads: the e-stop pin's bit, 0 while pressed.
    ModuleIdentity wix2;
    wix2.name = "NetWix2 Fennick-Electronics";
    wix2.mac = EmulatorMac(3);
    EmulatedModule& other = emulator.AddModule(wix2);
    const auto pressed = [](EmulatedModule& m, int pin) {
        // The shift binds tighter than the &, so the pin's bit is moved to bit 0 and then tested:
        // 0x2 >> 1 & 1 is 1, released. The pin must be an input of that module, since
        // InputBitOfPin can return -1, which is no valid shift.
        return (m.Inputs() >> InputBitOfPin(m.Identity().name, pin) & 1u) == 0;
    };
    EXPECT_FALSE(pressed(brik, 11));
    EXPECT_FALSE(pressed(other, 20));
    for (const char* words : {"'input 11 0' presses it, 'input 11 1' releases it", "pin 20 on a NetWix2"})
        EXPECT_NE(std::string(CommandHelp()).find(words), std::string::npos) << words;
    ASSERT_TRUE(Run("input 11 0").ok);
    EXPECT_TRUE(pressed(brik, 11));
    ASSERT_TRUE(Run("input 20 0").ok);
    EXPECT_TRUE(pressed(other, 20));
    ASSERT_TRUE(Run("input 11 1").ok);
    ASSERT_TRUE(Run("input 20 1").ok);
    EXPECT_FALSE(pressed(brik, 11));
    EXPECT_FALSE(pressed(other, 20));
}

TEST_F(EmulatorCommands, ALineThatIsNoCommandIsRefusedAndChangesNothing)
{
    // Covers missing, extra and non-numeric arguments, values other than 0 and 1, a negative pin,
    // a pin that is no input, and an unknown command. The state is compared after each line, so a
    // refused line that still took effect is caught at once.
    for (const char* line : {"input", "input 10", "input ten 1", "input 10 2", "input 10 1 1", "input -1 1",
                             "input 14 1", "silent", "silent yes", "silent 1 0", "dump now", "jog X 1"}) {
        SCOPED_TRACE(line);
        const CommandResult result = Run(line);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.text.empty()) << "says why";
        EXPECT_EQ(brik.Inputs(), 0x2u);
        EXPECT_FALSE(brik.Silent());
    }
    EXPECT_EQ(Run("input 14 1").text, "pin 14 is no input of CncBrik Fennick-Electronics");
    // A blank line is accepted and has nothing to say, unlike a refused one, which must give a
    // reason.
    const CommandResult empty = Run("   ");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.text.empty());
}

TEST_F(EmulatorCommands, SilentSwitchesTheModulesOffAndOnAndTheStatusLineSaysSo)
{
    ASSERT_TRUE(Run("silent 1").ok);
    EXPECT_TRUE(brik.Silent());
    // The space before the word makes it a field of its own at the end of the line.
    EXPECT_TRUE(StatusLine(brik).ends_with(" silent"));
    ASSERT_TRUE(Run("silent 0").ok);
    EXPECT_FALSE(brik.Silent());
    EXPECT_FALSE(StatusLine(brik).ends_with(" silent"));
}

TEST_F(EmulatorCommands, TheStatusLineShowsTheExecutedPositionsAndEveryAxisCount)
{
    // The first and the last of the six axes, one of them negative: the zeros between show that
    // unmoved axes are listed too and that the order is kept.
    brik.SetAxisCount(0, 1234);
    brik.SetAxisCount(5, -7);
    const std::string line = StatusLine(brik);
    EXPECT_NE(line.find(" executed=0 "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" counts=1234,0,0,0,0,-7")) << line;
}

// The program keeps no frames (SetRecording(false)): the counters count them all the same.
TEST_F(EmulatorCommands, DumpCountsTheFramesReceivedWhenNoneAreKept)
{
    emulator.SetRecording(false);
    auto host = wire.Attach();
    // A bare link header without command records. The length field carries the RESCOM marker
    // instead of a payload size.
    std::vector<uint8_t> rescom(kLinkHeaderSize, 0);
    FrameHeader header;
    header.destination = kBroadcastMac;
    header.source = {0x02, 0, 0, 0, 0, 0x99};
    header.llpLen = static_cast<int16_t>(kRescomLength);
    header.Write(rescom);
    host->Send(rescom);
    // The dump must not be taken before the emulator has counted the frame, or it could still read
    // frames=0.
    ASSERT_TRUE(emulator.WaitForFrames(1));
    const CommandResult dump = Run("dump");
    ASSERT_TRUE(dump.ok);
    EXPECT_TRUE(dump.text.starts_with("frames=1 records=0 ")) << dump.text;
    // The leading line break ties the address to the start of a line after the totals.
    EXPECT_NE(dump.text.find("\n" + MacText(brik.Identity().mac) + " executed=0 buffered=0 "), std::string::npos)
        << dump.text;
}

} // namespace
} // namespace talvex::emu
