// "GUI-Settings" without its window, over a GuiParameters object of its own: the lexer rows and
// the pairs they keep equal, the pages' conversions, the enabling rule, the delay fields and the
// external editor's test.
#include "ui/config/GuiSettingsForm.h"

#include "support/TempConfigDir.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Turns a token class name into its index in the colour and style arrays. The name must be one of
// kTokenClassNames: for another one std::find stops at the end, and the result is the number of
// names, which is no class's index.
std::size_t Token(std::string_view name)
{
    const auto at = std::find(kTokenClassNames.begin(), kTokenClassNames.end(), name);
    return static_cast<std::size_t>(at - kTokenClassNames.begin());
}

// An unknown name is reported as a failure of the running test, but row 0 is still returned, so
// the caller goes on with a valid row.
int RowNamed(std::string_view name)
{
    for (int row = 0; row < kLexerRowCount; ++row)
        if (kLexerRows[static_cast<std::size_t>(row)].name == name)
            return row;
    ADD_FAILURE() << "no row " << name;
    return 0;
}

TEST(GuiSettingsFormTest, LexerRowsWriteTheirSettingsAndKeepTheirPairsEqual)
{
    GuiParameters gui;
    // Each class starts with the same colour, unlike red, and with style 0, so an entry that a
    // call writes stands out from one it leaves alone.
    gui.colours.fill(Rgb{1, 2, 3});
    gui.styles.fill(0);
    // Row changes act on gui itself: the checks read it right after each call, with no Store in
    // between.
    GuiSettingsForm form(gui);

    const Rgb red{200, 0, 0};
    form.SetRowColour(RowNamed("Comments"), red);
    EXPECT_EQ(gui.colours[Token("COMMENT")], red);
    EXPECT_EQ(gui.colours[Token("DEFAULT")], red);
    // A style code is the sum of 2 for bold and 1 for italic: bold alone gives 2, both give 3,
    // neither gives 0.
    form.SetRowStyle(RowNamed("Comments"), true, false);
    EXPECT_EQ(gui.styles[Token("COMMENT")], 2);
    EXPECT_EQ(gui.styles[Token("DEFAULT")], 2);

    // In spite of the row's name its class is IDENTIFIER; DEFAULT is the partner of COMMENT and is
    // written by the row "Comments".
    form.SetRowColour(RowNamed("Default Text"), red);
    EXPECT_EQ(gui.colours[Token("IDENTIFIER")], red);
    form.SetRowStyle(RowNamed("Macro language"), true, true);
    EXPECT_EQ(gui.styles[Token("KEYWORD1")], 3);
    EXPECT_EQ(gui.styles[Token("KEYWORD2")], 3);
    form.SetRowStyle(RowNamed("Macro language"), false, false);
    EXPECT_EQ(gui.styles[Token("KEYWORD1")], 0);
    EXPECT_EQ(gui.styles[Token("KEYWORD2")], 0);

    // A row of its own touches its class alone.
    const auto colours = gui.colours;
    // The copies are taken after the pairs above were changed, so the loops below compare with the
    // state just before "Inputs" is written and not with the start values.
    const auto styles = gui.styles;
    form.SetRowColour(RowNamed("Inputs"), red);
    form.SetRowStyle(RowNamed("Inputs"), false, true);
    for (std::size_t token = 0; token < kColourCount; ++token)
        EXPECT_EQ(gui.colours[token], token == Token("INPUT") ? red : colours[token]) << token;
    for (std::size_t token = 0; token < kStyleCount; ++token)
        EXPECT_EQ(gui.styles[token], token == Token("INPUT") ? 1 : styles[token]) << token;
    EXPECT_EQ(form.RowColour(RowNamed("Inputs")), red);
    EXPECT_EQ(form.RowStyle(RowNamed("Inputs")), 1);
}

TEST(GuiSettingsFormTest, StyleCodesShowAsBoxesAndAnUnknownCodeIsReplacedByAClick)
{
    struct Case {
        int code;
        bool bold, italic;
    };
    // The second argument is what the box shows now. It is given as the opposite of the expected
    // answer, so a case passes only if the known code overrules it.
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}, Case{3, true, true}}) {
        EXPECT_EQ(GuiSettingsForm::BoldBox(c.code, !c.bold), c.bold) << c.code;
        EXPECT_EQ(GuiSettingsForm::ItalicBox(c.code, !c.italic), c.italic) << c.code;
    }
    // Code 5 leaves the boxes as they were: clear in a new dialog.
    EXPECT_FALSE(GuiSettingsForm::BoldBox(5, false));
    EXPECT_FALSE(GuiSettingsForm::ItalicBox(5, false));
    EXPECT_TRUE(GuiSettingsForm::BoldBox(-1, true));

    GuiParameters gui;
    gui.styles[Token("TOOL")] = 5;
    GuiSettingsForm form(gui);
    // The click writes a code made from the two boxes alone, so false and true turn 5 into 1 and
    // nothing of the old code survives.
    form.SetRowStyle(RowNamed("Tools"), false, true);
    EXPECT_EQ(gui.styles[Token("TOOL")], 1);
}

// Each case sets one parameter, opens the pages on it and stores them untouched. Opening and
// confirming is thus enough to bring a value into its control's range and step, even if nobody
// edits it.
TEST(GuiSettingsFormTest, PagesShowTheSettingsInTheirControlsUnitsAndStoreThemBack)
{
    struct Case {
        const char* what;
        std::function<void(GuiParameters&)> set;
        std::function<int(const GuiSettingsPages&)> shown;
        int expectedShown;
        std::function<double(const GuiParameters&)> stored;
        double expectedStored;
    };
    // Opt_Dist is shown in thousandths from 1 to 2000: 0.009 shows 9, 0 is raised to 1 and comes
    // back as 0.001, 5 is cut to 2000 and comes back as 2.0. Line limits are shown in thousands,
    // so 123456 shows 123 and is stored as 123000, losing the rest, and 2000000 is cut to 1000. A
    // cut mode without a choice of its own, such as 7, shows as -1, and Store then leaves the 7 in
    // place.
    const std::vector<Case> cases = {
        {"Opt_Dist 0.009", [](GuiParameters& g) { g.optDist = 0.009; },
         [](const GuiSettingsPages& p) { return p.optDistUm; }, 9, [](const GuiParameters& g) { return g.optDist; }, 0.009},
        {"Opt_Dist 0", [](GuiParameters& g) { g.optDist = 0.0; },
         [](const GuiSettingsPages& p) { return p.optDistUm; }, 1, [](const GuiParameters& g) { return g.optDist; }, 0.001},
        {"Opt_Dist 5", [](GuiParameters& g) { g.optDist = 5.0; },
         [](const GuiSettingsPages& p) { return p.optDistUm; }, 2000, [](const GuiParameters& g) { return g.optDist; }, 2.0},
        {"PreviewMaxLines 123456", [](GuiParameters& g) { g.previewMaxLines = 123456; },
         [](const GuiSettingsPages& p) { return p.previewLinesK; }, 123,
         [](const GuiParameters& g) { return g.previewMaxLines; }, 123000},
        {"ToolPathMaxLines 1000000", [](GuiParameters& g) { g.toolPathMaxLines = 1000000; },
         [](const GuiSettingsPages& p) { return p.toolPathLinesK; }, 1000,
         [](const GuiParameters& g) { return g.toolPathMaxLines; }, 1000000},
        {"ToolPathMaxLines 2000000", [](GuiParameters& g) { g.toolPathMaxLines = 2000000; },
         [](const GuiSettingsPages& p) { return p.toolPathLinesK; }, 1000,
         [](const GuiParameters& g) { return g.toolPathMaxLines; }, 1000000},
        {"RefreshCut 50", [](GuiParameters& g) { g.refreshCut = 50; },
         [](const GuiSettingsPages& p) { return p.refreshCut; }, 100, [](const GuiParameters& g) { return g.refreshCut; }, 100},
        {"PreviewCutMode 2", [](GuiParameters& g) { g.previewCutMode = 2; },
         [](const GuiSettingsPages& p) { return p.previewCutMode; }, 2,
         [](const GuiParameters& g) { return g.previewCutMode; }, 2},
        {"PreviewCutMode 7", [](GuiParameters& g) { g.previewCutMode = 7; },
         [](const GuiSettingsPages& p) { return p.previewCutMode; }, -1,
         [](const GuiParameters& g) { return g.previewCutMode; }, 7},
        // Delays open as Save would store them.
        {"Tool_AutoPop 25000", [](GuiParameters& g) { g.toolTipAutoPop = 25000; },
         [](const GuiSettingsPages& p) { return std::stoi(p.toolTipAutoPop); }, 20000,
         [](const GuiParameters& g) { return g.toolTipAutoPop; }, 20000},
        {"Tool_Delay -5", [](GuiParameters& g) { g.toolTipDelay = -5; },
         [](const GuiSettingsPages& p) { return std::stoi(p.toolTipDelay); }, 100,
         [](const GuiParameters& g) { return g.toolTipDelay; }, 100},
        {"Tool_ReShow 50", [](GuiParameters& g) { g.toolTipReShow = 50; },
         [](const GuiSettingsPages& p) { return std::stoi(p.toolTipReShow); }, 100,
         [](const GuiParameters& g) { return g.toolTipReShow; }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiParameters gui;
        c.set(gui);
        GuiSettingsForm form(gui);
        const GuiSettingsPages pages = form.Pages();
        EXPECT_EQ(c.shown(pages), c.expectedShown);
        form.Store(pages);
        EXPECT_DOUBLE_EQ(c.stored(gui), c.expectedStored);
    }
}

// The switches are set one way in gui and the other way in the pages, so a field that Store does
// not carry over fails its check. The delay 1234 lies within the limits and survives the trip to
// text and back.
TEST(GuiSettingsFormTest, TheOtherSettingsGoThroughUnchanged)
{
    GuiParameters gui;
    gui.optFlag = false;
    gui.autoOpt = true;
    gui.toolTipEnable = false;
    gui.toolTipDelay = 1234;
    gui.powerButtonShow = true;
    gui.externalEditor = true;
    gui.externalEditorPath = "/usr/bin/some editor";
    GuiSettingsForm form(gui);
    GuiSettingsPages pages = form.Pages();
    EXPECT_EQ(pages.toolTipDelay, "1234");
    EXPECT_EQ(pages.editorPath, "/usr/bin/some editor");
    pages.optFlag = true;
    pages.autoOpt = false;
    pages.toolTipEnable = true;
    pages.powerButtonShow = false;
    pages.externalEditor = false;
    pages.editorPath.clear();
    form.Store(pages);
    EXPECT_TRUE(gui.optFlag);
    EXPECT_FALSE(gui.autoOpt);
    EXPECT_TRUE(gui.toolTipEnable);
    EXPECT_EQ(gui.toolTipDelay, 1234);
    EXPECT_FALSE(gui.powerButtonShow);
    EXPECT_FALSE(gui.externalEditor);
    EXPECT_EQ(gui.externalEditorPath, "");
}

TEST(GuiSettingsFormTest, OptimisationControlsAreEnabledByTheRule)
{
    struct Case {
        bool opt, autoOpt, autoEnabled, sliderEnabled;
    };
    // These are all four combinations. With optimisation off both controls are disabled, whatever
    // autoOpt says; with it on the automatic switch is enabled, and the slider only while
    // automatic is off.
    for (const Case c : {Case{false, false, false, false}, Case{false, true, false, false},
                         Case{true, true, true, false}, Case{true, false, true, true}}) {
        const OptimisationEnabling enabling = GuiSettingsForm::Enabling(c.opt, c.autoOpt);
        EXPECT_EQ(enabling.autoOpt, c.autoEnabled) << c.opt << c.autoOpt;
        EXPECT_EQ(enabling.slider, c.sliderEnabled) << c.opt << c.autoOpt;
    }
}

TEST(GuiSettingsFormTest, DelaysAreStoredWithinTheirLimits)
{
    struct Case {
        const char* text;
        int stored;
    };
    // Text that is empty or no number is stored as the lower limit, 100, just like a number below
    // it; 25000 is cut to 20000, and 1500 passes unchanged.
    for (const Case c : {Case{"", 100}, Case{"50", 100}, Case{"25000", 20000}, Case{"abc", 100}, Case{"1500", 1500}}) {
        GuiParameters gui;
        GuiSettingsForm form(gui);
        GuiSettingsPages pages = form.Pages();
        pages.toolTipDelay = pages.toolTipAutoPop = pages.toolTipReShow = c.text;
        form.Store(pages);
        EXPECT_EQ(gui.toolTipDelay, c.stored) << c.text;
        EXPECT_EQ(gui.toolTipAutoPop, c.stored) << c.text;
        EXPECT_EQ(gui.toolTipReShow, c.stored) << c.text;
    }
}

TEST(GuiSettingsFormTest, SampleTextIsTheFixedProgram)
{
    const std::string text = GuiSettingsForm::SampleText();
    EXPECT_EQ(text.size(), 380u);
    // Together with the search below, the count of one fixes where the only line feed stands:
    // right before N300.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_NE(text.find("(Comment after %)\nN300"), std::string::npos);
}

// A folder with editor scripts; a script ends once `release` exists.
class EditorTestFixture : public ::testing::Test {
protected:
    fs::path Script(const char* name, const std::string& body, bool executable)
    {
        const fs::path path = dir_.Write(name, "#!/bin/sh\n" + body);
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
    std::string Marker() const { return dir_.Root().string() + "/marker"; }
    // The limit only catches a hang: on a busy machine the script may take its time to start.
    bool WaitUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    TempConfigDir dir_;
};

TEST_F(EditorTestFixture, AnEditorThatCannotBeCheckedStartsNothing)
{
    const std::string writeMarker = "echo started > '" + Marker() + "'\n";
    // Both scripts would leave the marker if they ran, so its absence at the end shows that none
    // of the refused paths started them.
    const fs::path notExecutable = Script("plain.sh", writeMarker, false);
    const fs::path executable = Script("editor.sh", writeMarker, true);
    const std::string noEditor = "Please give a name of a available editor.\nThe Editor must be in the path.";
    const std::string notStarted = "The given editor could not be startet.";
    const fs::path cwd = fs::current_path();
    // From this folder "editor.sh" and "./editor.sh" name a script that exists and may be
    // executed. Their refusal thus comes from the relative path, not from a missing file; the same
    // script passes below by its full path.
    fs::current_path(dir_.Root());
    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c : {Case{"", noEditor}, Case{"editor.sh", notStarted}, Case{"./editor.sh", notStarted},
                          Case{(dir_.Root() / "missing.sh").string(), notStarted},
                          Case{notExecutable.string(), notStarted}, Case{dir_.Root().string(), notStarted}}) {
        GuiParameters gui;
        GuiSettingsForm form(gui);
        EXPECT_EQ(form.StartEditorTest(c.path), c.message) << c.path;
        EXPECT_FALSE(form.EditorTestRunning()) << c.path;
        EXPECT_TRUE(form.EditorTestEnded()) << c.path;
        EXPECT_FALSE(GuiSettingsForm::IsRunnableEditor(c.path)) << c.path;
    }
    // The working directory belongs to the whole process: later tests would otherwise run in this
    // test's folder.
    fs::current_path(cwd);
    EXPECT_TRUE(GuiSettingsForm::IsRunnableEditor(executable.string()));
    // A script started by mistake would run in a process of its own; the pause gives it time to
    // write the marker before it is looked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(EditorTestFixture, AnEditorRunsWithoutArgumentsAndOurDescriptorsAndIsAwaited)
{
    // Descriptors of ours that a child could inherit: a file and a socket.
    const fs::path probe = dir_.Write("probe", "");
    // Neither the file nor the sockets are opened with a close-on-exec flag, so exec alone would
    // pass them on to the editor.
    const int file = ::open(probe.c_str(), O_RDONLY);
    int sockets[2] = {-1, -1};
    ASSERT_GE(file, 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const std::string root = dir_.Root().string();
    // The marker is written last, so once it exists the files fds and args are complete. The loop
    // then keeps the script alive until release appears, which lets the test look at a running
    // editor.
    const fs::path editor = Script("editor.sh",
                                   // Redirected for good, so the shell keeps no copy of its output.
                                   "exec > '" + root + "/fds'\n"
                                   "ls -l /proc/$$/fd\n"
                                   "echo \"$#\" > '" + root + "/args'\n"
                                   "echo started > '" + Marker() + "'\n"
                                   "while [ ! -e '" + root + "/release' ]; do sleep 0.02; done\n",
                                   true);
    GuiParameters gui;
    GuiSettingsForm form(gui);
    // The descriptors are closed only after this call: they have to be open while the child is
    // created. An empty result means that the editor was started.
    EXPECT_EQ(form.StartEditorTest(editor.string()), "");
    ::close(file);
    ::close(sockets[0]);
    ::close(sockets[1]);
    EXPECT_TRUE(form.EditorTestRunning());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Marker()); }));
    EXPECT_FALSE(form.EditorTestEnded());
    EXPECT_EQ(TempConfigDir::Read(dir_.Root() / "args"), "0\n");
    const std::string fds = TempConfigDir::Read(dir_.Root() / "fds").value_or("");
    EXPECT_EQ(fds.find("probe"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
    // Besides 0 to 2 the shell holds its script alone.
    std::istringstream lines(fds);
    for (std::string line; std::getline(lines, line);) {
        // An entry of ls -l ends in the form "10 -> /path"; the line with the total has no arrow
        // and is skipped.
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        // Takes the number between the arrow and the blank before it: in "x 10 -> /a" the arrow is
        // found at 4 and the blank at 1, so two characters from 2 on give "10".
        const std::string fd = line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
        if (fd != "0" && fd != "1" && fd != "2") {
            EXPECT_NE(line.find("editor.sh"), std::string::npos) << line;
        }
    }

    // Has to be written before the test ends, since the script loops until it finds this file.
    dir_.Write("release", "");
    EXPECT_TRUE(WaitUntil([&] { return form.EditorTestEnded(); }));
    EXPECT_FALSE(form.EditorTestRunning());
}

} // namespace
} // namespace talvex::test
