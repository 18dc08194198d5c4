// The user, language and power-off commands and the hotkey-forwarded actions without the
// toolkit, over a port that records what the window was asked to do.
#include "ui/main/control/MainActions.h"

#include "machine/MachineSettings.h"
#include "machine/MachineStateFixture.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <set>

namespace talvex::test {
namespace {

// Keeps the calls in one list, so a test that compares the whole list fails on an extra call as
// well as on a missing or misplaced one. IsRewindEnabled and silent right checks leave no entry.
class RecordingActionsPort : public MainActionsPort {
public:
    bool IsMachineRunning() override
    {
        // An entry here means that the user was told about the run, so an idle machine leaves the
        // list untouched.
        if (running)
            calls.push_back("running message");
        return running;
    }
    bool CheckRight(RightId right, bool silent) override
    {
        if (!silent)
            calls.push_back("right " + std::to_string(right));
        // A right is granted unless it is in refused, so a fresh port grants everything.
        return !refused.count(right);
    }
    void SuspendInputDevices() override { calls.push_back("suspend"); }
    void ResumeInputDevices() override { calls.push_back("resume"); }
    void ShowUserDialog() override { calls.push_back("user dialog"); }
    void Login() override { calls.push_back("login"); }
    void Logout() override { calls.push_back("logout"); }
    void ApplyUserRights() override { calls.push_back("rights"); }
    void ShowUserInStatusBar() override { calls.push_back("status bar"); }
    void EnableJogging() override { calls.push_back("enable jogging"); }
    bool ChooseLanguage(const std::string& title, std::string& name) override
    {
        // Recorded before name is overwritten, so the entry shows the language the caller passed
        // in as the current one. On Cancel name stays as it was.
        calls.push_back("chooser " + title + " " + name);
        if (chosen.empty())
            return false;
        name = chosen;
        return true;
    }
    std::string SaveMachineSettings() override
    {
        calls.push_back("save");
        return unwritten;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        calls.push_back("box " + caption);
        // Holds just the latest text; when two boxes follow each other, the calls list still shows
        // both captions.
        boxText = text;
    }
    void ExecuteCommand(const std::string& line) override { calls.push_back("execute " + line); }
    bool IsRewindEnabled() override { return rewindEnabled; }
    void Rewind() override { calls.push_back("rewind"); }
    void OpenMdiDialog() override { calls.push_back("mdi"); }

    bool running = false, rewindEnabled = false;
    std::set<RightId> refused;
    std::string chosen; // empty: Cancel
    std::string boxText;
    std::string unwritten; // what the save answers: empty when written
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class MainActionsTest : public MachineStateFixture {
protected:
    RecordingActionsPort port_;
    MainWindowState state_;
    // Declared last because members are built in order and this one is given the port and the
    // state. Tests change both afterwards through the fields, and the actions see the changes.
    MainActions actions_{port_, state_, GetMachineSettings()};
};

// With running set, asking IsMachineRunning would leave a "running message" entry. The exact list
// shows that neither action asks, and that the new rights are applied before the input devices
// come back.
TEST_F(MainActionsTest, LoginAndLogoutWorkDuringARunAndApplyTheNewRights)
{
    port_.running = true;
    actions_.MenuLogin();
    actions_.MenuLogout();
    EXPECT_EQ(port_.calls, (Calls{"suspend", "login", "rights", "status bar", "enable jogging", "resume",
                                  "suspend", "logout", "rights", "status bar", "enable jogging", "resume"}));
}

// The refusal comes before the suspend, so one entry is left per refused action and there is
// nothing to resume. In the allowed case jogging is enabled after the resume, whereas login and
// logout do it before.
TEST_F(MainActionsTest, UserAndLanguageAreRefusedDuringARun)
{
    port_.running = true;
    actions_.MenuUsers();
    actions_.MenuLanguage();
    EXPECT_EQ(port_.calls, (Calls{"running message", "running message"}));

    port_.running = false;
    port_.calls.clear();
    actions_.MenuUsers();
    EXPECT_EQ(port_.calls, (Calls{"suspend", "user dialog", "resume", "enable jogging"}));
}

// Goes through cancel, confirming the active language, a real change and a failed save. The resume
// closes the sequence in the three cases whose calls are compared, also after Cancel.
TEST_F(MainActionsTest, LanguageCancelSavesNothingAndConfirmingSavesAndTells)
{
    GetMachineSettings().Language = "Deutsch";
    actions_.MenuLanguage();
    EXPECT_EQ(port_.calls, (Calls{"suspend", "chooser Talvex2T translation Deutsch", "resume"}));

    // The language already active, confirmed: saved again, and the box.
    port_.calls.clear();
    port_.chosen = "Deutsch";
    actions_.MenuLanguage();
    EXPECT_EQ(port_.calls, (Calls{"suspend", "chooser Talvex2T translation Deutsch", "save",
                                  "box Language selection", "resume"}));
    EXPECT_EQ(port_.boxText,
              "The language has been changed. However, text in\nopen windows won't be updated until "
              "the next\nrestart of the software.");

    // The calls are not compared for this step; it stores the new language that the next chooser
    // entry must show.
    port_.chosen = "Francais";
    actions_.MenuLanguage();
    EXPECT_EQ(GetMachineSettings().Language, "Francais");

    // A table that could not be written is told before the language notice.
    port_.calls.clear();
    // A non-empty answer from the save is an error text. It adds a box of its own but does not
    // suppress the language notice.
    port_.unwritten = "Could not write Parameterfile.\n/config/ParameterTable.txt: the disk is full";
    actions_.MenuLanguage();
    EXPECT_EQ(port_.calls, (Calls{"suspend", "chooser Talvex2T translation Francais", "save", "box System error!",
                                  "box Language selection", "resume"}));
}

// The first call sets CloseState to 1, and the second one then stops even before the right is
// checked, so there is one "right" entry and one macro.
TEST_F(MainActionsTest, PowerOffRunsTheShutdownMacroOnce)
{
    actions_.PowerOff();
    actions_.PowerOff();
    EXPECT_EQ(port_.calls,
              (Calls{"right " + std::to_string(Rights::MenuFileQuit), "execute CALL \"Shutdown.txt\""}));
    EXPECT_EQ(state_.CloseState, 1);
}

// The run is checked before the right, as the first list has no "right" entry. CloseState must
// stay 0 after a refusal, otherwise a later attempt would be taken for a repeated one and do
// nothing.
TEST_F(MainActionsTest, PowerOffIsRefusedWhileRunningAndWithoutTheQuitRight)
{
    port_.running = true;
    actions_.PowerOff();
    EXPECT_EQ(port_.calls, (Calls{"running message"}));
    EXPECT_EQ(state_.CloseState, 0);

    port_.running = false;
    port_.calls.clear();
    port_.refused = {Rights::MenuFileQuit};
    actions_.PowerOff();
    EXPECT_EQ(port_.calls, (Calls{"right " + std::to_string(Rights::MenuFileQuit)}))
        << "the rights message only";
    EXPECT_EQ(state_.CloseState, 0);
}

// Rewind depends on its button and leaves no "right" entry, while opening MDI asks for its right
// aloud, so a refusal is told to the user.
TEST_F(MainActionsTest, HotkeyActionsFollowTheButtonAndTheRight)
{
    actions_.RewindFromHotkey();
    EXPECT_TRUE(port_.calls.empty()) << "the rewind button is disabled";
    port_.rewindEnabled = true;
    actions_.RewindFromHotkey();
    EXPECT_EQ(port_.calls, (Calls{"rewind"}));

    port_.calls.clear();
    port_.refused = {Rights::SpecialOpenMDI};
    actions_.OpenMdi();
    EXPECT_EQ(port_.calls, (Calls{"right " + std::to_string(Rights::SpecialOpenMDI)}));
    port_.refused.clear();
    port_.calls.clear();
    actions_.OpenMdi();
    EXPECT_EQ(port_.calls, (Calls{"right " + std::to_string(Rights::SpecialOpenMDI), "mdi"}));
}

// The two voltage limits are published as their midpoint, (90 + 130) / 2 = 110, which can be read
// as variable 51 and by the letter V. Feed and speed are passed on unchanged.
TEST_F(MainActionsTest, ConfigurationValuesBecomeTheLetterVariables)
{
    MachineSettings settings;
    settings.DefaultFeed = 1200;
    settings.DefaultRPM = 18000;
    settings.ThcMinVolt = 90;
    settings.ThcMaxVolt = 130;
    PublishConfigVariables(settings, RealState());
    EXPECT_EQ(RealState().GetVar(35), 1200);
    EXPECT_EQ(RealState().GetVar(48), 18000);
    EXPECT_EQ(RealState().GetVar(51), 110);
    EXPECT_EQ(RealState().GetVarByLetter('V'), 110);
}

} // namespace
} // namespace talvex::test
