#include "ui/main/control/roads/Shutdown.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "support/FullDisk.h"
#include "ui/main/control/LifecycleFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeShutdownPort;
using test::Journal;
using test::OnAFullDisk;
using test::TempConfigDir;

class ShutdownTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        // The macro keeps the back end busy until the test says otherwise.
        port_.onCommand = [this] { backEnd_.SetRunState(kRunExecuting); };
    }
    // The back end becomes idle during the given wait step.
    void StopAfterWaits(int waits)
    {
        port_.onWait = [this, waits] {
            if (port_.waits == waits)
                backEnd_.SetRunState(0);
        };
    }
    int WaitLogLines() const { return LogCount("OnClose() waiting"); }

    FakeBackEnd backEnd_;
    Journal journal_;
    FakeShutdownPort port_{journal_};
    MainWindowState state_;
    MachineSettings settings_;
    GuiParameters gui_;
    CloseSequence close_{port_, state_, settings_, gui_};
};

TEST_F(ShutdownTest, CloseRunsTheShutdownMacroWaitsAndSavesEverything)
{
    settings_.DemoMode = 1; // the real back end's I/O is shut down all the same
    ActiveState().SetModalBits(0x41);
    StopAfterWaits(2);
    EXPECT_TRUE(close_.OnClose(true));
    EXPECT_EQ(journal_.Text(), "CALL \"Shutdown.txt\"\nmaintenance check\nhandwheel panel closed\nwait 500\n"
                               "wait 500\nsuspend\ntimer1 stop\nio shutdown\ngeometry saved\n");
    EXPECT_EQ(state_.CloseState, 3);
    EXPECT_EQ(WaitLogLines(), 2);
    EXPECT_EQ(LogCount("OnClose() after Wait"), 1);
    EXPECT_NE(OnDisk("VariableTable.txt").find("#939=65"), std::string::npos) << OnDisk("VariableTable.txt");
    EXPECT_NE(OnDisk("GuiSettings.txt").find("LogLevel="), std::string::npos);
    EXPECT_NE(OnDisk("SpindleMapping.txt").find("SurfaceEnable="), std::string::npos);
}

// Every file the close could not write is named, in one box and in the message list: the next
// start would miss what it holds.
TEST_F(ShutdownTest, FilesTheCloseCouldNotWriteAreTold)
{
    port_.onCommand = nullptr;
    const auto seen = OnAFullDisk([&] {
        MessageRing messages;
        RegisterMessageList(&messages);
        close_.OnClose(true);
        std::string text;
        for (const std::string& box : port_.boxes)
            text += "box " + box + "|";
        for (int i = 0; i < messages.Count(); ++i)
            text += "list " + messages.LineAt(i) + "|";
        return text;
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->rfind("box Could not write Parameterfile.\n", 0), 0u) << *seen;
    EXPECT_EQ(seen->find("box ", 1), std::string::npos) << *seen; // one box
    for (const char* name : {"VariableTable.txt", "GuiSettings.txt", "SpindleMapping.txt"}) {
        const std::string path = (dir_.Config() / name).string();
        EXPECT_NE(seen->find("\n" + path + ": the disk is full"), std::string::npos) << name << ": " << *seen;
        EXPECT_NE(seen->find("|list " + path + " could not be written: the disk is full|"), std::string::npos)
            << name << ": " << *seen;
    }
}

// The configuration folder renamed while the program runs: the close makes no folder under the
// old name and writes nothing, neither there nor into the moved folder, and says so with each file.
TEST_F(ShutdownTest, AConfigurationFolderMovedMeanwhileGetsNothingWrittenAndIsTold)
{
    // The shutdown macro is looked for in the macro folder, below the configuration folder.
    port_.onCommand = [] { GetMacroDir(); };
    const std::filesystem::path config = dir_.Config(), moved = dir_.Root() / "moved";
    std::filesystem::rename(config, moved);
    MessageRing messages;
    RegisterMessageList(&messages);
    EXPECT_TRUE(close_.OnClose(true));
    RegisterMessageList(nullptr);
    EXPECT_FALSE(std::filesystem::exists(config));
    for (const char* name : {"VariableTable.txt", "GuiSettings.txt", "SpindleMapping.txt"})
        EXPECT_EQ(TempConfigDir::Read(moved / name), "") << name;
    ASSERT_EQ(port_.boxes.size(), 1u);
    const std::string& box = port_.boxes[0];
    EXPECT_EQ(box.rfind("The configuration folder " + config.string() + " has been moved or removed", 0), 0u) << box;
    std::string list;
    for (int i = 0; i < messages.Count(); ++i)
        list += messages.LineAt(i) + "|";
    for (const char* name : {"VariableTable.txt", "GuiSettings.txt", "SpindleMapping.txt"}) {
        const std::string path = (config / name).string();
        EXPECT_NE(box.find("\n" + path + ": its folder has been moved or removed"), std::string::npos) << box;
        EXPECT_NE(list.find(path + " could not be written: its folder has been moved or removed|"), std::string::npos)
            << list;
    }
    EXPECT_NE(list.find("The configuration folder " + config.string()), std::string::npos) << list;
    // Back where it was, the files are written again.
    std::filesystem::rename(moved, config);
    WriteChangedParameterFiles();
    EXPECT_NE(OnDisk("GuiSettings.txt").find("LogLevel="), std::string::npos);
}

// A backup restored in the folder's place while the program runs: the folder removed and made
// anew under its name (it may get the removed one's number). The close writes over none of the
// restored files and says why.
TEST_F(ShutdownTest, AConfigurationFolderMadeAnewMeanwhileGetsNothingWrittenAndIsTold)
{
    port_.onCommand = nullptr;
    const std::filesystem::path config = dir_.Config();
    std::filesystem::remove_all(config);
    for (int i = 0; i < kParamFileCount; ++i)
        dir_.Write(std::filesystem::path("config") / ParameterFileName(ParamFile(i)), "restored\n");
    EXPECT_TRUE(close_.OnClose(true));
    for (int i = 0; i < kParamFileCount; ++i)
        EXPECT_EQ(OnDisk(ParameterFileName(ParamFile(i))), "restored\n") << ParameterFileName(ParamFile(i));
    ASSERT_EQ(port_.boxes.size(), 1u);
    EXPECT_EQ(port_.boxes[0].rfind("The configuration folder " + config.string() + " has been moved or removed", 0),
              0u)
        << port_.boxes[0];
}

TEST_F(ShutdownTest, JogSettingsAreSavedOnlyWhenAskedFor)
{
    port_.onCommand = nullptr;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        settings_.SaveJogSettings = save;
        MainWindowState state;
        CloseSequence close(port_, state, settings_, gui_);
        journal_.lines.clear();
        EXPECT_TRUE(close.OnClose(true));
        EXPECT_EQ(journal_.Has("jog settings saved"), save);
    }
}

TEST_F(ShutdownTest, RefusedCloses)
{
    struct Case {
        const char* name;
        int closeState, action;
        bool running, powerButton, powerSetting;
        bool allowed, macro;
    };
    const Case cases[] = {
        // name                          close act  run    button setting allowed macro
        {"running machine",               0, 0, true, false, false, false, false},
        {"second close",                  2, 0, false, false, false, false, false},
        {"after the I/O shutdown",        3, 0, false, false, false, false, false},
        {"power button mode",             0, 0, false, true, true, false, false},
        {"power button hidden",           0, 0, false, false, true, true, false},
        {"power button used",             1, 0, false, true, true, true, false},
        {"handwheel jog ends",            0, 4, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        MainWindowState state;
        state.CloseState = c.closeState;
        state.ActionState = c.action;
        port_.machineRunning = c.running;
        port_.powerButtonShown = c.powerButton;
        gui_.powerButtonShow = c.powerSetting;
        journal_.lines.clear();
        CloseSequence close(port_, state, settings_, gui_);
        EXPECT_EQ(close.OnClose(true), c.allowed);
        EXPECT_EQ(journal_.Has("CALL \"Shutdown.txt\""), c.macro);
        EXPECT_EQ(journal_.Has("io shutdown"), c.allowed);
        EXPECT_EQ(state.CloseState, c.allowed ? 3 : c.closeState);
        EXPECT_EQ(journal_.Has("box Machine running"), c.running);
        EXPECT_EQ(backEnd.Text(), c.action == kActionHandwheel ? "StopJog\n" : "");
    }
    SetActiveBackEnd(&backEnd_);
}

TEST_F(ShutdownTest, UsbHandwheelIsReleasedWithANoticeWhileItsSwitchIsOn)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        port_.hasUsbHandwheel = true;
        port_.switchOn = on;
        journal_.lines.clear();
        MainWindowState state;
        CloseSequence close(port_, state, settings_, gui_);
        backEnd_.SetRunState(0);
        port_.onCommand = nullptr;
        close.OnClose(true);
        EXPECT_EQ(journal_.Has("box Please turn the rotary switch of the handwheel to the OFF"), on);
        EXPECT_EQ(journal_.Count("usb handwheel released"), 1);
    }
}

// Leaves a hold as the real back ends do: running again, to the next line or to the break.
class HoldingBackEnd : public FakeBackEnd {
public:
    void Stop(bool flag) override
    {
        FakeBackEnd::Stop(flag);
        SetRunState((RunState() & ~std::uint32_t(kRunHold)) | kRunExecuting);
    }
    void Resume() override
    {
        FakeBackEnd::Resume();
        SetRunState(RunState() | kRunExecuting);
    }
};

TEST_F(ShutdownTest, HeldShutdownMacroShowsItsPromptDuringTheWait)
{
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        HoldingBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        port_.onCommand = [&backEnd] { backEnd.SetRunState(kRunExecuting); };
        port_.waits = 0;
        // The macro reaches its prompt in the first wait step, and ends in the third.
        port_.onWait = [&] {
            if (port_.waits == 1)
                backEnd.SetRunState(kRunHold);
            if (port_.waits == 3)
                backEnd.SetRunState(0);
        };
        port_.promptAnswer = goOn;
        journal_.lines.clear();
        MainWindowState state;
        CloseSequence close(port_, state, settings_, gui_);
        EXPECT_TRUE(close.OnClose(true));
        EXPECT_EQ(backEnd.Text(), goOn ? "Resume\n" : "Stop 0\n");
        EXPECT_EQ(journal_.Text(), "CALL \"Shutdown.txt\"\nmaintenance check\nhandwheel panel closed\nwait 500\n"
                                   "timer1 stop\nsuspend\nprompt\nresume\ntimer1 start\nwait 500\nwait 500\nsuspend\n"
                                   "timer1 stop\nio shutdown\ngeometry saved\n");
    }
    SetActiveBackEnd(&backEnd_);
}

TEST_F(ShutdownTest, SecondCloseDuringTheWaitIsRefused)
{
    bool second = true;
    port_.onWait = [&] {
        if (port_.waits == 1)
            second = close_.OnClose(true);
        if (port_.waits == 3)
            backEnd_.SetRunState(0);
    };
    EXPECT_TRUE(close_.OnClose(true));
    EXPECT_FALSE(second);
    EXPECT_EQ(journal_.Count("CALL \"Shutdown.txt\""), 1);
    EXPECT_EQ(journal_.Count("io shutdown"), 1);
    EXPECT_EQ(port_.waits, 3);
}

TEST_F(ShutdownTest, CloseThatCannotBeRefusedStopsTheMachineAndStillSaves)
{
    // A program runs and its back end never stops by itself.
    port_.machineRunning = true;
    backEnd_.SetRunState(kRunExecuting);
    ActiveState().SetModalBits(0x40);
    EXPECT_TRUE(close_.OnClose(false));
    EXPECT_FALSE(journal_.Has("box Machine running"));
    EXPECT_FALSE(journal_.Has("CALL \"Shutdown.txt\"")) << "no new motion on a stopped machine";
    EXPECT_EQ(port_.waits, CloseSequence::kForcedWaitMs / CloseSequence::kWaitStepMs);
    EXPECT_EQ(backEnd_.Text(), "Stop 0\nStop 0\n");
    EXPECT_TRUE(journal_.Has("io shutdown"));
    EXPECT_NE(OnDisk("VariableTable.txt").find("#939=64"), std::string::npos);
    EXPECT_EQ(state_.CloseState, 3);
}

TEST_F(ShutdownTest, CloseThatCannotBeRefusedDuringTheWaitBoundsIt)
{
    bool second = true;
    port_.onWait = [&] {
        if (port_.waits == 1)
            second = close_.OnClose(false);
    };
    // A held macro is not asked about any more once nobody can answer.
    EXPECT_TRUE(close_.OnClose(true));
    EXPECT_FALSE(second);
    EXPECT_EQ(port_.waits, 1 + CloseSequence::kForcedWaitMs / CloseSequence::kWaitStepMs);
    EXPECT_EQ(backEnd_.Text(), "Stop 0\n");
    EXPECT_TRUE(journal_.Has("io shutdown"));
}

} // namespace
} // namespace talvex
