// The page change without the toolkit: page rights turn the notebook and the screen tools back,
// each page fills what it shows at once, the statistics resets behind their rights, and the
// program page's free height shared among the shown panels.
#include "ui/main/control/pages/ScreenPages.h"

#include "machine/MachineStateFixture.h"
#include "machine/MachineTimer.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace talvex::test {
namespace {

class RecordingPagePort : public ScreenPagePort {
public:
    bool CheckRight(RightId right, bool silent) override
    {
        if (!silent)
            asked.push_back(right);
        return !refused.count(right);
    }
    void TurnBackTo(int page) override { notebookPage = page; }
    void ShowScreenTool(int page) override { pressedTool = page; }
    void SetActiveCoordDisplay(int page) override { activeDisplay = page; }
    void UpdateSoftLimits(bool on) override { softLimitBoxes = on; }
    void StartTimer1() override { ++timerStarts; }
    void ShowHomeState() override { ++homeMarks; }
    void ShowUserTime(const std::string& text) override { userTime = text; }
    void ShowPartCount(const std::string& text) override { partCount = text; }
    void UpdateCoordValues() override { ++coordRefreshes; }
    MachineTimer* Timer() override { return timer; }

    std::set<RightId> refused;
    std::vector<RightId> asked;
    MachineTimer* timer = nullptr;
    int notebookPage = -2, pressedTool = -2, activeDisplay = -2;
    bool softLimitBoxes = false;
    int timerStarts = 0, homeMarks = 0, coordRefreshes = 0;
    std::string userTime, partCount;
};

class ScreenPagesTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        GetParameterFile(ParamFile::Storage).SetDouble("RunTime", 3723);
        timer_ = std::make_unique<MachineTimer>(GetParameterFile(ParamFile::Storage), [] { return 1.0e9; });
        port_.timer = timer_.get();
    }

    RecordingPagePort port_;
    MainWindowState state_;
    ScreenPages pages_{port_, state_};
    std::unique_ptr<MachineTimer> timer_;
};

TEST_F(ScreenPagesTest, PageWithoutItsRightTurnsBackWithTheToolsAndChangesNothing)
{
    const struct {
        int page;
        RightId right;
    } cases[] = {{kPageJogSetup, Rights::ScreenSetup},
                 {kPageDiagnostics, Rights::ScreenDiagnose},
                 {kPageCustom, Rights::ScreenCustom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        port_ = RecordingPagePort{};
        port_.refused = {c.right};
        state_.DiagnosticsShown = false;
        EXPECT_FALSE(pages_.PageChanged(c.page, kPageProgram));
        EXPECT_EQ(port_.asked, std::vector<RightId>{c.right}) << "asked with its message";
        EXPECT_EQ(port_.notebookPage, kPageProgram);
        EXPECT_EQ(port_.pressedTool, kPageProgram) << "the tools show the page turned back to";
        EXPECT_EQ(port_.activeDisplay, -2);
        EXPECT_FALSE(state_.DiagnosticsShown);
        EXPECT_EQ(port_.coordRefreshes, 0);
    }
}

TEST_F(ScreenPagesTest, ProgramPageNeedsNoRightAndSwitchesSoftLimitsOn)
{
    port_.refused = {Rights::ScreenSetup, Rights::ScreenDiagnose, Rights::ScreenCustom};
    ActiveState().SetSoftLimits(false);
    EXPECT_TRUE(pages_.PageChanged(kPageProgram, kPageJogSetup));
    EXPECT_TRUE(port_.asked.empty());
    EXPECT_TRUE(ActiveState().IsSoftLimits());
    EXPECT_TRUE(port_.softLimitBoxes);
    EXPECT_EQ(port_.pressedTool, kPageProgram);
    EXPECT_EQ(port_.activeDisplay, kPageProgram);
    EXPECT_EQ(port_.coordRefreshes, 1);
}

TEST_F(ScreenPagesTest, DiagnosticsPageFillsItsFieldsAtOnceAndAnotherPageEndsItsRefresh)
{
    ActiveState().SetVar(919, 17);
    EXPECT_TRUE(pages_.PageChanged(kPageDiagnostics, kPageProgram));
    EXPECT_TRUE(state_.DiagnosticsShown);
    EXPECT_EQ(port_.partCount, "17");
    EXPECT_EQ(port_.userTime, "000-01:02:03  ");
    EXPECT_EQ(port_.homeMarks, 1);
    EXPECT_EQ(port_.timerStarts, 1);
    EXPECT_EQ(port_.activeDisplay, kPageDiagnostics);
    EXPECT_EQ(port_.pressedTool, kPageDiagnostics);

    EXPECT_TRUE(pages_.PageChanged(kPageJogSetup, kPageDiagnostics));
    EXPECT_FALSE(state_.DiagnosticsShown);
    EXPECT_EQ(port_.activeDisplay, kPageJogSetup);
    EXPECT_FALSE(port_.softLimitBoxes) << "only the program and custom pages force soft limits";

    EXPECT_TRUE(pages_.PageChanged(kPageCustom, kPageJogSetup));
    EXPECT_TRUE(port_.softLimitBoxes);

    EXPECT_TRUE(pages_.PageChanged(7, kPageCustom));
    EXPECT_EQ(port_.activeDisplay, -1) << "no coordinate display for an unknown page";
}

TEST(PartCount, AnyValueOfTheVariableIsShownAsAnInt)
{
    const struct {
        double value;
        int shown;
    } cases[] = {{17.9, 17},
                 {-3.5, -3},
                 {std::nan(""), 0},
                 {1e300, INT_MAX},
                 {-1e300, INT_MIN},
                 {HUGE_VAL, INT_MAX},
                 {-HUGE_VAL, INT_MIN},
                 {2147483647.5, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(PartCountOf(c.value), c.shown) << c.value;
}

TEST_F(ScreenPagesTest, HugePartCounterIsShownClamped)
{
    ActiveState().SetVar(919, 1e12);
    EXPECT_TRUE(pages_.PageChanged(kPageDiagnostics, kPageProgram));
    EXPECT_EQ(port_.partCount, "2147483647");
}

TEST_F(ScreenPagesTest, ResetsNeedTheirRights)
{
    ActiveState().SetVar(919, 5);
    port_.refused = {Rights::SpecialResetTimer, Rights::SpecialResetPartCounter};
    pages_.ResetUserTimer();
    pages_.ResetPartCounter();
    EXPECT_EQ(port_.asked,
              (std::vector<RightId>{Rights::SpecialResetTimer, Rights::SpecialResetPartCounter}));
    EXPECT_EQ(ActiveState().GetVar(919), 5);
    EXPECT_EQ(timer_->UserRunTime(), 3723);
    EXPECT_EQ(port_.partCount, "");

    port_.refused.clear();
    pages_.ResetUserTimer();
    pages_.ResetPartCounter();
    EXPECT_EQ(ActiveState().GetVar(919), 0);
    EXPECT_EQ(port_.partCount, "0");
    EXPECT_EQ(timer_->UserRunTime(), 0);
    EXPECT_EQ(port_.userTime, "000-00:00:00  ");
    double stored = -1;
    GetParameterFile(ParamFile::Storage).GetDouble("RunTime", stored);
    EXPECT_EQ(stored, 0) << "the cleared time is stored";
}

TEST(ScreenPanelsLayout, SharesTheFreeHeightAmongTheShownPanels)
{
    const struct {
        ScreenPanels wanted;
        bool camera;
        ScreenPanels shown;
        int share;
    } cases[] = {
        // column 621, group 200: 400 free
        {{true, true, false}, false, {true, true, false}, 200},
        {{true, false, false}, false, {true, false, false}, 400},
        {{false, false, false}, false, {true, false, false}, 400}, // nothing shown: the list comes back
        {{false, false, true}, false, {true, false, false}, 400},  // no camera: its flag is cleared
        {{false, true, true}, false, {false, true, false}, 400},
        {{true, true, true}, true, {true, true, true}, 133},
    };
    for (const auto& c : cases) {
        const PanelLayout layout = LayOutScreenPanels(c.wanted, c.camera, 621, 200);
        SCOPED_TRACE(testing::Message() << c.wanted.programList << c.wanted.grafic << c.wanted.camera);
        EXPECT_EQ(layout.shown.programList, c.shown.programList);
        EXPECT_EQ(layout.shown.grafic, c.shown.grafic);
        EXPECT_EQ(layout.shown.camera, c.shown.camera);
        EXPECT_EQ(layout.share, c.share);
        EXPECT_EQ(layout.codeListHeight, c.share - 81);
    }
    // A window too low for the panels gives no negative sizes.
    const PanelLayout low = LayOutScreenPanels({true, true, false}, false, 150, 200);
    EXPECT_EQ(low.share, 0);
    EXPECT_EQ(low.codeListHeight, 0);
}

} // namespace
} // namespace talvex::test
