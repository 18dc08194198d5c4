/*
 * Runs the GUI settings through their whole cycle: defaults, loading with limits, saving, and
 * reloading from a file in a temporary directory. Settings pass from a GuiParameters object
 * through the process-wide ParaFile to disk and back, and several tests close and reopen the files
 * so that the second object sees what was really stored. Window slots depend in addition on a
 * display query, which the fixture replaces with two fixed screens so that positions have known
 * answers. The display query is shared by the process and is put back in TearDown.
 */
#include "core/Assert.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

// Supplies opened parameter files, two fake displays and a captured log to the tests. Member order
// matters: log_ is declared before sink_, so the sink is removed before the vector it writes to is
// destroyed, and dir_ outlives both.
class GuiParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dir_ is already constructed when SetUp runs, so the directory exists before the
        // parameter files are opened.
        OpenParameterFiles();
        // One 1920 x 1080 display at the origin and a second one to its right.
        previousQuery_ = SetDisplayQuery([] {
            // The displays touch without a gap: the first covers x 0 to 1919 and y 0 to 1079, the
            // second x 1920 to 3199 and y 0 to 1023. The expected positions in the window tests
            // follow from these edges.
            return std::vector<ScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
        });
    }
    void TearDown() override
    {
        SetDisplayQuery(std::move(previousQuery_));
        CloseParameterFiles(false);
    }
    ParaFile& Settings() { return GetParameterFile(ParamFile::GuiSettings); }
    // Replaces "GuiSettings.txt" on disk and opens it again.
    void WriteSettings(const std::string& text)
    {
        dir_.Write("config/GuiSettings.txt", text);
        // Settings() was already opened in SetUp, so it has to be opened again to take in the text
        // just written.
        OpenParameterFile(Settings(), "GuiSettings.txt");
    }
    // Needs an existing file, because the result of Read is dereferenced without a test. Call it
    // after a save or a write.
    std::string SettingsOnDisk() const { return *TempConfigDir::Read(dir_.Config() / "GuiSettings.txt"); }

    TempConfigDir dir_;
    DisplayQuery previousQuery_;
    std::vector<std::string> log_;
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(GuiParametersTest, DefaultsAndAnEmptyFile)
{
    GuiParameters g;
    // These fields are given values that differ from the defaults, to show that Load puts the
    // default back when a key is missing instead of leaving the old value.
    g.powerButtonShow = true;
    g.externalEditor = true;
    g.externalEditorPath = "/usr/bin/vi";
    g.previewMaxLines = 5;
    g.Load(Settings());
    EXPECT_EQ(g.logLevel, 3);
    EXPECT_EQ(g.logMask, 16);
    EXPECT_EQ(g.previewMaxLines, 100000);
    EXPECT_EQ(g.toolPathMaxLines, 100000);
    EXPECT_FALSE(g.powerButtonShow);
    EXPECT_FALSE(g.externalEditor);
    EXPECT_EQ(g.externalEditorPath, "");
    EXPECT_EQ(g.jogSpeedValue, 1000.0);
    EXPECT_EQ(g.graficMode, 8);
    EXPECT_EQ(g.optDist, 0.3);
    EXPECT_EQ(g.colours[0], (Rgb{112, 112, 112}));
    EXPECT_EQ(g.colours[23], (Rgb{0, 3, 132}));
    EXPECT_EQ(g.colours[kSelForeColor], (Rgb{240, 240, 240}));
    EXPECT_EQ(g.colours[kSelBackColorR], (Rgb{0, 159, 0}));
    EXPECT_EQ(g.colours[kBackColorNorm], (Rgb{0, 0, 0}));
    EXPECT_EQ(g.styles[2], 1);  // COMMENT italic
    EXPECT_EQ(g.styles[16], 2); // COORD bold
    EXPECT_EQ(g.styles[17], 1); // NUMBER italic
    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        EXPECT_FALSE(g.Slot(id).valid);
        // A width of -1 marks a slot that has never been filled, so it can't be confused with a
        // stored size.
        EXPECT_EQ(g.Slot(id).width, -1);
    }
    for (int id = 0; id < NumMsgBoxIDs; ++id)
        EXPECT_FALSE(g.GetDontAnoyFlag(id));
}

TEST_F(GuiParametersTest, LoadLimitsAndColourRules)
{
    struct Case {
        const char* text;
        int preview, trail;
    };
    // Both limits are clamped and not rejected: 9999 and -5 rise to 10000, while 20000000 drops to
    // 10000000 for the preview and 2000000 drops to 1000000 for the tool path. The cases with
    // 10000 and 500000 show that the lower bound itself and a value in between pass unchanged.
    const Case cases[] = {
        {"PreviewMaxLines=9999\nToolPathMaxLines=9999\n", 10000, 10000},
        {"PreviewMaxLines=10000\nToolPathMaxLines=10000\n", 10000, 10000},
        {"PreviewMaxLines=20000000\nToolPathMaxLines=2000000\n", 10000000, 1000000},
        {"PreviewMaxLines=-5\nToolPathMaxLines=-1\n", 10000, 10000},
        {"PreviewMaxLines=500000\nToolPathMaxLines=500000\n", 500000, 500000},
    };
    for (const Case& c : cases) {
        WriteSettings(c.text);
        // A new object per case keeps the result of the previous case from hiding a failed load.
        GuiParameters g;
        g.Load(Settings());
        EXPECT_EQ(g.previewMaxLines, c.preview) << c.text;
        EXPECT_EQ(g.toolPathMaxLines, c.trail) << c.text;
    }

    // FEED has three components outside or at the edge of a byte's range: 300 keeps 300 - 256 =
    // 44, and -1 becomes 255. TOOL has two of its three components, which must leave the whole
    // colour at its default, not mix old and new parts.
    WriteSettings("ColorFEED_00=300\nColorFEED_01=1\nColorFEED_02=-1\n"
                  "ColorTOOL_00=1\nColorTOOL_01=2\n"
                  "StyleSTRING=3\nFONTSIZE=-4\nPreviewCutMode=5\nOpt_Dist=250\n");
    GuiParameters g;
    g.Load(Settings());
    EXPECT_EQ(g.colours[6], (Rgb{44, 1, 255}));    // low eight bits of each
    EXPECT_EQ(g.colours[8], (Rgb{159, 0, 143}));   // [02] missing: unchanged
    EXPECT_EQ(g.styles[3], 3);
    EXPECT_EQ(g.fontSize, -4); // taken unchecked
    EXPECT_EQ(g.previewCutMode, 5);
    // The file holds this distance as an integer number of thousandths, so 250 is read as 0.25.
    EXPECT_EQ(g.optDist, 0.25);

    // Saving rounds to the nearest thousandth and doesn't cut off: 0.0005 is half a thousandth and
    // is stored as 1, while 0.0004 is stored as 0.
    g.optDist = 0.0005;
    g.Save(Settings());
    // Starts at a value no save here produces, so a GetInt that leaves it untouched is noticed.
    int thousandths = -1;
    EXPECT_TRUE(Settings().GetInt("Opt_Dist", thousandths));
    EXPECT_EQ(thousandths, 1);
    g.optDist = 0.0004;
    g.Save(Settings());
    EXPECT_TRUE(Settings().GetInt("Opt_Dist", thousandths));
    EXPECT_EQ(thousandths, 0);
}

TEST_F(GuiParametersTest, SaveAndLoadGiveBackEverySetting)
{
    // The values are chosen to differ from the defaults where a lost key would otherwise go
    // unseen, for example logLevel 6 against the default 3.
    GuiParameters a;
    a.logLevel = 6;
    a.logMask = 0x2030;
    // This path contains a real line break and must still come back whole. recentFiles and
    // externalEditorPath behave differently: a line break there means that the path isn't stored.
    a.ncFilePath = "/home/op/nc\nfiles";
    a.exportParaPath = "/srv/export";
    a.jogSpeedIndex = 4;
    a.jogSpeedValue = 2500.125;
    a.jogStepIndex = 2;
    a.jogRound = true;
    a.jogOnlyXY = 1;
    // The name holds a backslash followed by the letter n, two characters. It must not turn into a
    // line break when loaded. The backslash in externalEditorPath below tests the same thing.
    for (int i = 0; i < 10; ++i)
        a.recentFiles[i] = "/nc/part" + std::to_string(i) + "\\n.nc";
    a.fullBackupDone = true;
    a.toolTipEnable = false;
    a.toolTipDelay = 11;
    a.toolTipAutoPop = 12;
    a.toolTipReShow = 13;
    a.camSupport = true;
    a.powerButtonShow = true;
    a.externalEditor = true;
    a.externalEditorPath = "C:\\new editor.exe";
    a.fontSize = 14;
    a.rulerWidth = 20;
    a.marginLineNumbers = 2;
    // Cycles through 0, 3, 2, 1, so neighbouring styles differ and a shift by one entry would be
    // found.
    for (int i = 0; i < kStyleCount; ++i)
        a.styles[i] = (i * 7) % 4;
    // The three channels run differently, for example 1, 254, 8 for entry 1, so exchanged channels
    // or entries show up. The cast makes i * 8 wrap once it passes 255.
    for (int i = 0; i < kColourCount; ++i)
        a.colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 8)};
    a.viewMode = 3;
    a.glVendor = "Mesa";
    a.glVersion = "4.5";
    a.glRenderer = "llvmpipe";
    a.graficMode = 2;
    a.showToolPath = false;
    a.showMainObject = false;
    a.showCoordSys = false;
    a.showMachine = false;
    a.simpleMachine = false;
    // Compared for exact equality after the reload, so the text in the file must carry enough
    // digits to restore the same double.
    a.coordScale = 1.123456789;
    a.machineFrameColour = {0.1f, 0.5f, 0.9f};
    a.optFlag = false;
    a.autoOpt = false;
    // Exactly 125 thousandths; a value with more than three decimals wouldn't survive the integer
    // storage.
    a.optDist = 0.125;
    a.refreshCut = 250;
    a.previewMaxLines = 123456;
    a.previewCutMode = 2;
    a.toolPathMaxLines = 54321;
    a.SaveWindowPosAndSize(kMainWindow, 800, 600, 100, 50, false);
    a.SaveWindowPosAndSize(kCamDisplayWindow, 640, 480, 2000, 10, true);
    a.SaveWindowPosAndSize(kStepCalcWindow, 300, 200, -50, 10, false); // on no display
    // Setting a flag also writes the settings file at once, so the file already exists before the
    // Save below.
    a.SetDontAnoyFlag(1, true);
    a.SetDontAnoyFlag(7, true);
    a.Save(Settings());
    const std::string first = SettingsOnDisk();
    // The mask is written in decimal: 0x2030 is 8240. The first two lines take 12 and 14
    // characters with their CR LF, which leaves 14 for the start of the third.
    EXPECT_EQ(first.substr(0, 40), "LogLevel=6\r\nLogMask=8240\r\nNcFilePath=/ho");
    // The leading line break ties the match to the start of a line, so a key that merely ends in
    // the same letters isn't found. A key on the first line can't be found this way.
    const auto at = [&](const char* key) { return first.find(std::string("\r\n") + key); };
    EXPECT_LT(at("StyleDEFAULT="), at("StyleCOMMENT="));
    EXPECT_LT(at("StyleCOMMENT="), at("StyleACTIVE="));
    EXPECT_LT(at("StyleACTIVE="), at("StyleIDENTIFIER="));
    EXPECT_LT(at("StyleIDENTIFIER="), at("StyleSTRING="));
    // An invalid slot writes no size, but its maximised state is still stored.
    EXPECT_EQ(at("stepCalcWindowWidth="), std::string::npos);
    EXPECT_NE(at("stepCalcWindowMax=0"), std::string::npos);

    a.Save(Settings());
    EXPECT_EQ(SettingsOnDisk(), first); // a second save changes nothing

    // Closing and opening again makes b read what reached the disk, not values still held by the
    // open ParaFile.
    CloseParameterFiles(false);
    OpenParameterFiles();
    GuiParameters b;
    b.Load(Settings());
    EXPECT_EQ(b.logLevel, 6);
    EXPECT_EQ(b.logMask, 0x2030);
    EXPECT_EQ(b.ncFilePath, a.ncFilePath);
    EXPECT_EQ(b.exportParaPath, a.exportParaPath);
    EXPECT_EQ(b.jogSpeedIndex, 4);
    EXPECT_EQ(b.jogSpeedValue, 2500.125);
    EXPECT_EQ(b.jogStepIndex, 2);
    EXPECT_TRUE(b.jogRound);
    EXPECT_EQ(b.jogOnlyXY, 1);
    EXPECT_EQ(b.recentFiles, a.recentFiles); // raw: "\n" stays two characters
    EXPECT_TRUE(b.fullBackupDone);
    EXPECT_FALSE(b.toolTipEnable);
    EXPECT_EQ(b.toolTipDelay, 11);
    EXPECT_EQ(b.toolTipAutoPop, 12);
    EXPECT_EQ(b.toolTipReShow, 13);
    EXPECT_TRUE(b.camSupport);
    EXPECT_TRUE(b.powerButtonShow);
    EXPECT_TRUE(b.externalEditor);
    EXPECT_EQ(b.externalEditorPath, a.externalEditorPath);
    EXPECT_EQ(b.fontSize, 14);
    EXPECT_EQ(b.rulerWidth, 20);
    EXPECT_EQ(b.marginLineNumbers, 2);
    EXPECT_EQ(b.styles, a.styles);
    EXPECT_EQ(b.colours, a.colours);
    EXPECT_EQ(b.viewMode, 3);
    EXPECT_EQ(b.glVendor, "Mesa");
    EXPECT_EQ(b.glVersion, "4.5");
    EXPECT_EQ(b.glRenderer, "llvmpipe");
    EXPECT_EQ(b.graficMode, 2);
    EXPECT_FALSE(b.showToolPath || b.showMainObject || b.showCoordSys || b.showMachine || b.simpleMachine);
    EXPECT_EQ(b.coordScale, 1.123456789);
    EXPECT_EQ(b.machineFrameColour, a.machineFrameColour);
    EXPECT_FALSE(b.optFlag || b.autoOpt);
    EXPECT_EQ(b.optDist, 0.125);
    EXPECT_EQ(b.refreshCut, 250);
    EXPECT_EQ(b.previewMaxLines, 123456);
    EXPECT_EQ(b.previewCutMode, 2);
    EXPECT_EQ(b.toolPathMaxLines, 54321);
    const WindowSlot& main = b.Slot(kMainWindow);
    EXPECT_TRUE(main.valid);
    EXPECT_EQ(main.width, 800);
    EXPECT_EQ(main.height, 600);
    EXPECT_EQ(main.x, 100);
    EXPECT_EQ(main.y, 50);
    EXPECT_FALSE(main.maximised);
    EXPECT_TRUE(b.Slot(kCamDisplayWindow).valid); // on the second display
    EXPECT_TRUE(b.Slot(kCamDisplayWindow).maximised);
    EXPECT_FALSE(b.Slot(kStepCalcWindow).valid);
    EXPECT_EQ(b.Slot(kStepCalcWindow).width, -1);
    EXPECT_TRUE(b.GetDontAnoyFlag(1));
    EXPECT_TRUE(b.GetDontAnoyFlag(7));
    EXPECT_FALSE(b.GetDontAnoyFlag(0));
}

TEST_F(GuiParametersTest, APathWithALineBreakIsNotStored)
{
    GuiParameters a;
    // Written as it stands, the part after the break would become a line of its own and set
    // FONTSIZE on the next load. The cases cover LF as well as a lone CR, and the size and ruler
    // checks below prove that no such line took effect.
    a.externalEditorPath = "/usr/bin/ed\nFONTSIZE=99";
    a.recentFiles[0] = "/nc/a\rFONTSIZE=99";
    a.recentFiles[1] = "/nc/b\nRULER_WIDTH=99";
    // A clean neighbour must survive: a refused entry leaves the others in place.
    a.recentFiles[2] = "/nc/kept.nc";
    a.Save(Settings());
    CloseParameterFiles(false);
    OpenParameterFiles();
    GuiParameters b;
    b.Load(Settings());
    EXPECT_EQ(b.recentFiles[0], "");
    EXPECT_EQ(b.recentFiles[1], "");
    EXPECT_EQ(b.recentFiles[2], "/nc/kept.nc");
    EXPECT_EQ(b.externalEditorPath, "");
    EXPECT_EQ(b.fontSize, a.fontSize);
    EXPECT_EQ(b.rulerWidth, a.rulerWidth);
}

TEST_F(GuiParametersTest, ImportFilesLeaveFlagsAndBackupMark)
{
    GuiParameters g;
    g.powerButtonShow = true;
    const fs::path imported = dir_.Write("import.ini", "doNotAnoy_03=1\r\nFullBackupDone=1\r\nFONTSIZE=12\r\n");
    // A separate ParaFile stands for a file chosen by the user. Load takes the font size from it,
    // but ignores the don't-show flag and the backup mark, both of which are 1 in that file.
    ParaFile import(ParaFile::kUpdate);
    ASSERT_TRUE(import.Open(imported));
    g.Load(import);
    EXPECT_FALSE(g.GetDontAnoyFlag(3));
    EXPECT_FALSE(g.fullBackupDone);
    EXPECT_FALSE(g.powerButtonShow); // missing key: off
    EXPECT_EQ(g.fontSize, 12);
}

TEST_F(GuiParametersTest, WindowSlotRules)
{
    GuiParameters g;
    // The corner alone decides whether a position lies on a display, and a failed check still
    // records the maximised state.
    g.SaveWindowPosAndSize(kMdiWindow, 400, 300, -10, 5, true); // corner on no display
    EXPECT_FALSE(g.Slot(kMdiWindow).valid);
    EXPECT_TRUE(g.Slot(kMdiWindow).maximised);
    // Width and height must both be at least 10: 9 in either makes the slot invalid, and 10 x 10
    // is accepted below.
    g.SaveWindowPosAndSize(kMdiWindow, 300, 9, 10, 10, false);
    EXPECT_FALSE(g.Slot(kMdiWindow).valid);
    g.SaveWindowPosAndSize(kMdiWindow, 9, 300, 10, 10, false);
    EXPECT_FALSE(g.Slot(kMdiWindow).valid);
    g.SaveWindowPosAndSize(kMdiWindow, 10, 10, 3199, 1023, false); // last pixel of display two
    EXPECT_TRUE(g.Slot(kMdiWindow).valid);

    // The second argument of the load calls tells whether the window is already shown. For a
    // maximised slot that decides whether anything is done; a normal slot is applied in both
    // cases.
    g.SaveWindowPosAndSize(kUserLoginWindow, 400, 300, 20, 30, true);
    WindowRestore r = g.LoadWindowPos(kUserLoginWindow, true); // shown and maximised: nothing
    EXPECT_FALSE(r.move || r.resize || r.maximise);
    r = g.LoadWindowPos(kUserLoginWindow, false);
    EXPECT_TRUE(r.move);
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 30);
    EXPECT_FALSE(r.resize);
    r = g.LoadWindowPosAndSize(kUserLoginWindow, false); // maximised: moved, not sized, maximised
    EXPECT_TRUE(r.move);
    EXPECT_FALSE(r.resize);
    EXPECT_TRUE(r.maximise);

    g.SaveWindowPosAndSize(kEditorWindow, 5, 5, 0, 0, true); // maximised, not valid
    r = g.LoadWindowPosAndSize(kEditorWindow, false);
    EXPECT_FALSE(r.move || r.resize);
    EXPECT_TRUE(r.maximise);
    r = g.LoadWindowPosAndSize(kMacroWindow, false); // empty slot: leave the window alone
    EXPECT_FALSE(r.move || r.resize || r.maximise);

    // With a normal slot a window already shown is moved and sized as well.
    g.SaveWindowPosAndSize(kMacroWindow, 640, 480, 30, 40, false);
    r = g.LoadWindowPosAndSize(kMacroWindow, true);
    EXPECT_TRUE(r.resize && r.move);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);

    // Size without position: valid at 0,0 when that lies on a display. Width 0: never valid.
    WriteSettings("userModifyWidth=500\nuserModifyHeight=400\nuserManagementWidth=0\nuserManagementHeight=400\n"
                  "userManagementPosX=5\nuserManagementPosY=5\n");
    g.Load(Settings());
    EXPECT_TRUE(g.Slot(kUserModifyWindow).valid);
    EXPECT_EQ(g.Slot(kUserModifyWindow).x, 0);
    EXPECT_FALSE(g.Slot(kUserManagementWindow).valid);

    // Out-of-range ids are reported and touch nothing.
    std::vector<std::string> reports;
    {
        // While the handler is in place a failed assertion is collected and the call returns,
        // which lets the results for bad ids be checked. Position and flag reads then answer with
        // an empty restore and false.
        ScopedAssertionHandler catcher([&](const AssertionReport& r) {
            reports.push_back(std::string(r.function) + ": " + r.condition);
        });
        g.SaveWindowPosAndSize(13, 500, 500, 0, 0, false);
        EXPECT_FALSE(g.LoadWindowPos(-1, false).move);
        // Ids run from 0 to 7, so 8 is the first one past the end.
        EXPECT_FALSE(g.GetDontAnoyFlag(8));
        g.SetDontAnoyFlag(-1, true);
    }
    // The reports are compared in call order, with function name and condition text, so renaming
    // either changes this expectation.
    EXPECT_EQ(reports, (std::vector<std::string>{"SaveWindowPosAndSize: id >= 0 && id < NumWindowSizeIDs",
                                                 "LoadWindowPos: id >= 0 && id < NumWindowSizeIDs",
                                                 "GetDontAnoyFlag: id >= 0 && id < NumMsgBoxIDs",
                                                 "SetDontAnoyFlag: id >= 0 && id < NumMsgBoxIDs"}));

    // Without a display query every point counts as on a display.
    SetDisplayQuery(nullptr);
    g.SaveWindowPosAndSize(kRotationWindow, 100, 100, -5000, -5000, false);
    EXPECT_TRUE(g.Slot(kRotationWindow).valid);
}

// A place or size saved on a larger screen (or on a display since gone) comes back fitted to the
// display it lies on: moved in from the edges, and no larger than the display.
TEST_F(GuiParametersTest, RestoredWindowsAreFittedToTheirDisplay)
{
    struct Case {
        ScreenRect saved;
        ScreenRect restored;
    };
    // Size is limited first, then the position is pulled in. Saved at 1000,500 with 1500 x 900,
    // the window would end at 2500 and 1400, so it moves to 1920 - 1500 = 420 and 1080 - 900 =
    // 180. On the second display a width of 1500 shrinks to 1280 and x becomes 1920, while y stays
    // 100 because 100 + 900 fits into 1024.
    const Case cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},       // fits: as saved
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},         // the whole display
        {{10, 10, 2500, 1300}, {0, 0, 1920, 1080}},       // larger than the display
        {{1000, 500, 1500, 900}, {420, 180, 1500, 900}},  // past the right and lower edges
        {{2000, 100, 1500, 900}, {1920, 100, 1280, 900}}, // on the second display, wider than it
        {{3000, 900, 1500, 1200}, {1920, 0, 1280, 1024}}, // larger than the second display
        {{3199, 1023, 10, 10}, {3190, 1014, 10, 10}},     // its last pixel
    };
    GuiParameters g;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.x) + "," + std::to_string(c.saved.y) + " " +
                     std::to_string(c.saved.width) + "x" + std::to_string(c.saved.height));
        g.SaveWindowPosAndSize(kMainWindow, c.saved.width, c.saved.height, c.saved.x, c.saved.y, false);
        const WindowRestore sized = g.LoadWindowPosAndSize(kMainWindow, false);
        EXPECT_TRUE(sized.move && sized.resize);
        EXPECT_EQ((ScreenRect{sized.x, sized.y, sized.width, sized.height}), c.restored);
        // A window that keeps its own size is moved by the saved one.
        g.SaveWindowPosAndSize(kStepCalcWindow, c.saved.width, c.saved.height, c.saved.x, c.saved.y, false);
        // LoadWindowPos reports no new size, yet the saved size is still used to work out how far
        // the window must move in from the edges.
        const WindowRestore moved = g.LoadWindowPos(kStepCalcWindow, false);
        EXPECT_TRUE(moved.move);
        EXPECT_FALSE(moved.resize);
        EXPECT_EQ(moved.x, c.restored.x);
        EXPECT_EQ(moved.y, c.restored.y);
    }
    // Maximised: moved onto its display, the toolkit sizes it.
    g.SaveWindowPosAndSize(kMainWindow, 2500, 1300, 10, 10, true);
    // 2500 x 1300 exceeds the first display, so the position moves from 10,10 to 0,0 even though
    // no size is handed back.
    const WindowRestore maximised = g.LoadWindowPosAndSize(kMainWindow, false);
    EXPECT_TRUE(maximised.maximise);
    EXPECT_FALSE(maximised.resize);
    EXPECT_EQ(maximised.x, 0);
    EXPECT_EQ(maximised.y, 0);

    // Without a display query the slot comes back as saved.
    SetDisplayQuery(nullptr);
    g.SaveWindowPosAndSize(kMainWindow, 2500, 1300, 10, 10, false);
    const WindowRestore unfitted = g.LoadWindowPosAndSize(kMainWindow, false);
    EXPECT_EQ((ScreenRect{unfitted.x, unfitted.y, unfitted.width, unfitted.height}),
              (ScreenRect{10, 10, 2500, 1300}));
}

TEST_F(GuiParametersTest, ResetSlotsLeaveTheFileAtTheNextSave)
{
    {
        // Fills the file with three valid slots, whose keys the second block then has to keep or
        // remove.
        GuiParameters g;
        g.SaveWindowPosAndSize(kMainWindow, 800, 600, 10, 10, false);
        g.SaveWindowPosAndSize(kMdiWindow, 300, 200, 20, 20, false);
        g.SaveWindowPosAndSize(kCamConfigWindow, 300, 200, 20, 20, false);
        g.Save(Settings());
    }
    {
        GuiParameters g;
        g.Load(Settings());
        // Stored on no display without a reset: the earlier keys stay and come back.
        g.SaveWindowPosAndSize(kCamConfigWindow, 300, 200, -100, -100, false);
        g.Save(Settings());
        GuiParameters again;
        // The failed store removed nothing from the file, so a new object still finds the position
        // and size saved in the first block.
        again.Load(Settings());
        EXPECT_TRUE(again.Slot(kCamConfigWindow).valid);

        // After a reset the next save removes the keys of slots that weren't filled again. The
        // order counts: storing kMdiWindow after the reset keeps its keys, with the new width 333.
        g.ResetWindowSlots();
        g.SaveWindowPosAndSize(kMdiWindow, 333, 222, 30, 30, false); // stored anew after the reset
        g.Save(Settings());
    }
    const std::string text = SettingsOnDisk();
    EXPECT_EQ(text.find("mainWindowWidth"), std::string::npos);
    EXPECT_EQ(text.find("camConfigPosX"), std::string::npos);
    // The maximised state is written even for a slot that was reset; the size and position keys
    // are what disappear.
    EXPECT_NE(text.find("mainWindowMax=0"), std::string::npos);
    GuiParameters restarted;
    restarted.Load(Settings());
    EXPECT_FALSE(restarted.Slot(kMainWindow).valid);
    EXPECT_FALSE(restarted.Slot(kCamConfigWindow).valid);
    EXPECT_TRUE(restarted.Slot(kMdiWindow).valid);
    EXPECT_EQ(restarted.Slot(kMdiWindow).width, 333);
}

TEST_F(GuiParametersTest, DontShowFlagsAreSavedAtOnceAndClearedOnlyInMemory)
{
    GuiParameters g;
    // No Save call is needed: the flag is on disk when the setter returns.
    g.SetDontAnoyFlag(5, true);
    EXPECT_NE(SettingsOnDisk().find("doNotAnoy_05=1\r\n"), std::string::npos);
    g.SetDontAnoyFlag(2, true);
    // Clearing works in memory, so the 1 stays on disk until the Save below writes it over with 0.
    g.ClearDontAnoyFlags();
    EXPECT_NE(SettingsOnDisk().find("doNotAnoy_02=1\r\n"), std::string::npos); // not yet
    g.Save(Settings());
    const std::string text = SettingsOnDisk();
    // Cleared flags are stored as 0 and not removed. The fixed "0" before the index works because
    // the ids have one digit.
    for (int i = 0; i < NumMsgBoxIDs; ++i)
        EXPECT_NE(text.find("doNotAnoy_0" + std::to_string(i) + "=0\r\n"), std::string::npos) << i;
}

TEST(GuiParametersGlobal, OneProcessWideObjectWithDistinctSlotNames)
{
    EXPECT_EQ(&GetGuiParameters(), &GetGuiParameters());
    // Starting b at a + 1 compares each pair once and no slot with itself.
    for (int a = 0; a < NumWindowSizeIDs; ++a)
        for (int b = a + 1; b < NumWindowSizeIDs; ++b)
            EXPECT_STRNE(GuiParameters::SlotName(a), GuiParameters::SlotName(b));
    EXPECT_STREQ(GuiParameters::SlotName(kCamDisplayWindow), "camDisplay");
}

} // namespace
} // namespace talvex
