// The HPGL import settings and the import filter entry: stored keys into the pens, the pen
// check of "Start Conversion", acceptance by point density and the program's name.
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "importers/DrawingImport.h"
#include "importers/hpgl/importhpgl.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex {
namespace {

// Read must come before Pen and the settings calls: it parses the plot, which creates the pen
// records, and opens the settings file that LoadConfig and SaveConfig work on.
class HpglImportTest : public test::ParaFileFixture {
protected:
    // A parser that has read the plot, and the settings file with `keys`.
    void Read(const std::string& plot, const std::string& keys = "")
    {
        parser_.ParseText(plot);
        file_ = FileWith(keys, "GuiSettings.txt");
    }
    const HpglPen& Pen(int number) const
    {
        return parser_.pens.at(static_cast<std::size_t>(parser_.FindItemByType(number)));
    }
    HpglPen& Pen(int number) { return parser_.pens.at(static_cast<std::size_t>(parser_.FindItemByType(number))); }

    HPGL_Parser parser_;
    std::unique_ptr<ParaFile> file_;
    HpglImportConfig config_;
};

TEST_F(HpglImportTest, NoKeysGiveResetValuesAndGlobalPens)
{
    Read("PW0.5,7;SP1;SP2;PD1,1;");
    // Unlike the reset value 1, so it shows whether a load without keys changes the setting.
    config_.zSel = 0;
    config_.LoadConfig(*file_, parser_);
    EXPECT_EQ(config_.zSel, 0); // a missing key keeps what stands
    config_.ResetToDefaults();
    config_.LoadConfig(*file_, parser_);
    EXPECT_EQ(config_.zSel, 1);
    EXPECT_EQ(config_.offsetSel, 1);
    EXPECT_TRUE(config_.corel);
    EXPECT_FALSE(config_.metric);
    EXPECT_TRUE(config_.lineNumbers && config_.constantVelocity && config_.saveParameters);
    EXPECT_EQ(config_.safetyHeight, 10);
    // SP listed both pens, and with no keys of their own they take the global depth, feeds, speed
    // and tool.
    for (int n : {1, 2}) {
        const HpglPen& pen = Pen(n);
        EXPECT_EQ(pen.depth, -1);
        EXPECT_EQ(pen.feed, 500);
        EXPECT_EQ(pen.zFeed, 500);
        EXPECT_EQ(pen.spindleSpeed, 10000);
        EXPECT_EQ(pen.tool, 1);
        EXPECT_TRUE(pen.active);
        // The pen velocity takes no global value at load and stays 0; CheckPens deals with that
        // when the feed is taken from it.
        EXPECT_EQ(pen.dialogVelocity, 0);
    }
    EXPECT_EQ(Pen(7).feed, 0); // not listed: not one of the settings' pens
}

TEST_F(HpglImportTest, PerPenKeys)
{
    // A pen's own key ends in its number, padded to two digits (_05, _120), and wins over the
    // global key: pen 5 gets Z feed 77 while pen 120 gets the global 250. The XY feed's own key is
    // HPGL_Speed, its global one HPGL_Feedrate.
    Read("SP5;SP120;PD1,1;", "HPGL_ZFeed=250\r\nHPGL_ZFeed_05=77\r\nHPGL_Speed_120=1200\r\nHPGL_Feedrate=900\r\n"
                             "HPGL_PenActive_05=0\r\nHPGL_VS_120=33.5\r\nHPGL_AssTool_120=4\r\nHPGL_ZSel=7\r\n");
    config_.LoadConfig(*file_, parser_);
    EXPECT_EQ(config_.zFeed, 250);
    EXPECT_EQ(config_.zSel, 1); // out of the box's choices
    EXPECT_EQ(Pen(5).zFeed, 77);
    EXPECT_FALSE(Pen(5).active);
    EXPECT_EQ(Pen(5).feed, 900);
    EXPECT_EQ(Pen(120).feed, 1200);
    EXPECT_EQ(Pen(120).zFeed, 250);
    EXPECT_EQ(Pen(120).dialogVelocity, 33.5);
    EXPECT_EQ(Pen(120).tool, 4);
}

TEST_F(HpglImportTest, SaveAndLoadBack)
{
    Read("SP3;PD1,1;");
    config_.LoadConfig(*file_, parser_);
    config_.offsetSel = 2;
    config_.metric = true;
    config_.safetyHeight = 5.25;
    config_.zFeed = 120;
    // The XY feed is saved as a whole number with the fraction cut, 1500.7 as 1500.0, while the Z
    // feed keeps its 99.5.
    Pen(3).feed = 1500.7;
    Pen(3).zFeed = 99.5;
    Pen(3).active = false;
    std::string error;
    ASSERT_TRUE(config_.SaveConfig(*file_, parser_, error)) << error;
    const std::string disk = OnDisk("GuiSettings.txt");
    // Found at position 0: these keys head the file, in this order.
    EXPECT_EQ(disk.find("HPGL_ZSel=1\r\nHPGL_FeedSel=1\r\nHPGL_ToolSel=1\r\nHPGL_OffsetSel=2\r\nHPGL_Corel=1\r\n"), 0u)
        << disk;
    EXPECT_NE(disk.find("HPGL_Speed_03=1500.0\r\nHPGL_ZFeed_03=99.5\r\n"), std::string::npos) << disk;
    EXPECT_TRUE(LogHas("HPGL_Import::Config saved"));

    // A second parser and config start without the changed values, so what they show can only come
    // from the saved text.
    HPGL_Parser again;
    again.ParseText("SP3;PD1,1;");
    HpglImportConfig loaded;
    auto reread = FileWith(disk, "GuiSettings.txt");
    loaded.LoadConfig(*reread, again);
    EXPECT_EQ(loaded.offsetSel, 2);
    EXPECT_TRUE(loaded.metric);
    EXPECT_EQ(loaded.safetyHeight, 5.25);
    EXPECT_EQ(again.pens[0].feed, 1500);
    EXPECT_EQ(again.pens[0].zFeed, 99.5);
    EXPECT_FALSE(again.pens[0].active);

    // Not asked to save: the file stays as it is.
    loaded.saveParameters = false;
    loaded.safetyHeight = 99;
    // Skipping the save counts as success; the 99 must not reach the disk.
    ASSERT_TRUE(loaded.SaveConfig(*reread, again, error));
    EXPECT_EQ(OnDisk("GuiSettings.txt"), disk);
}

TEST_F(HpglImportTest, FailedSaveIsReported)
{
    Read("SP1;PD1,1;");
    // With the configuration folder gone the file cannot be written.
    std::filesystem::remove_all(dir_.Config());
    std::string error;
    EXPECT_FALSE(config_.SaveConfig(*file_, parser_, error));
    EXPECT_NE(error.find("could not be saved"), std::string::npos);
    EXPECT_FALSE(LogHas("HPGL_Import::Config saved"));
}

TEST_F(HpglImportTest, CheckPens)
{
    // The box flag tells whether the messages are to be shown: corrections made while all modes
    // are global are still listed, but UsesPenValues is false and no box is due.
    struct Case {
        const char* name;
        int zSel, feedSel, toolSel;
        void (*setup)(HPGL_Parser&);
        const char* messages;
        bool box;
    } cases[] = {
        {"feed from VS, VS 0", 1, 0, 1, [](HPGL_Parser& p) { p.pens[1].dialogVelocity = 40; },
         "Pen velocity is 0, changed to global value. Pen= 1\n"
         "Pen velocity is 0, changed to global value. Pen= 3\n",
         true},
        {"tool 0 per pen", 1, 1, 0, [](HPGL_Parser& p) { p.pens[0].tool = 0; },
         "Tool is not assigned, changed to global value. Pen= 1\n", true},
        {"inactive pen between", 1, 2, 1,
         [](HPGL_Parser& p) {
             // Pen 2 lies between two active pens with a feed of 0 of its own: it gets no message
             // and the check goes on to pen 3.
             p.pens[1].active = false;
             p.pens[1].feed = 0;
             p.pens[2].feed = 0;
         },
         "Feedrate is 0, changed to global value. Pen= 3\n", true},
        {"both feeds 0", 1, 2, 1,
         [](HPGL_Parser& p) {
             // A Z feed of -1 is treated like 0, and its message comes before the one for the XY
             // feed.
             p.pens[0].feed = 0;
             p.pens[0].zFeed = -1;
         },
         "ZFeedrate is 0, changed to global value. Pen= 1\nFeedrate is 0, changed to global value. Pen= 1\n",
         true},
        {"all global", 1, 1, 1, [](HPGL_Parser& p) { p.pens[0].spindleSpeed = 0; }, "", false},
        {"all global, global tool 0", 1, 1, 1, [](HPGL_Parser&) {},
         "Tool is not assigned, changed to global value. Pen= 1\n"
         "Tool is not assigned, changed to global value. Pen= 2\n"
         "Tool is not assigned, changed to global value. Pen= 3\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read("SP1;SP2;SP3;PD1,1;");
        // Usable values to start from, so that only what a case spoils gives a message. The
        // velocity is left at 0, which is what the first case needs.
        for (HpglPen& pen : parser_.pens) {
            pen.tool = 2;
            pen.feed = pen.zFeed = 100;
            pen.spindleSpeed = 5000;
        }
        config_ = HpglImportConfig{};
        config_.zSel = c.zSel;
        config_.feedSel = c.feedSel;
        config_.toolSel = c.toolSel;
        config_.feedrate = 700;
        // Only the case named for it runs with global tool 0; there the pens' own tool 2 is passed
        // over for the global 0 and all three pens are reported.
        config_.tool = std::string(c.name).find("global tool 0") != std::string::npos ? 0 : 6;
        c.setup(parser_);
        std::string messages;
        const bool clean = config_.CheckPens(parser_, messages);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(clean, messages.empty());
        EXPECT_EQ(!clean && config_.UsesPenValues(), c.box);
        // Whatever the messages say, each active pen must end with positive feeds and spindle
        // speed, also where a global value silently replaces a 0 as in the all global case.
        for (const HpglPen& pen : parser_.pens) {
            if (!pen.active)
                continue;
            EXPECT_GT(pen.feed, 0);
            EXPECT_GT(pen.zFeed, 0);
            EXPECT_GT(pen.spindleSpeed, 0);
        }
    }
    // The inactive pen keeps its values; VS feeds both feeds.
    Read("SP1;PD1,1;");
    Pen(1).dialogVelocity = 40;
    config_ = HpglImportConfig{};
    config_.feedSel = 0;
    std::string messages;
    config_.CheckPens(parser_, messages);
    EXPECT_EQ(Pen(1).feed, 40);
    EXPECT_EQ(Pen(1).zFeed, 40);
}

// The import entry: the saved settings into the pens, checked, the program beside the drawing.
TEST_F(HpglImportTest, ImportEntry)
{
    const std::string plot = dir_.Write("plot.plt", "IN;SP1;PU0,0;PD4000,0,4000,4000,0,0;PU;").string();
    // Line numbers are switched off so that the searched lines start directly with G0 or G1.
    auto settings = FileWith("HPGL_ZG0=7.5\r\nHPGL_withln=0\r\nHPGL_ZTiefe=-0.8\r\n", "GuiSettings.txt");

    // RunConversion without a Load before it fails and leaves no program.
    importhpgl notLoaded(plot);
    EXPECT_FALSE(notLoaded.RunConversion(*settings));
    EXPECT_FALSE(std::filesystem::exists(plot + ".nc"));

    importhpgl filter(plot);
    ASSERT_EQ(filter.Load(), 100);
    // PrepareSettings brings the stored keys into the pens, so it has to follow Load, which
    // creates them, and precede the check in StartConversion.
    filter.PrepareSettings(*settings);
    EXPECT_EQ(filter.StartConversion(), ""); // all global: nothing to show
    ASSERT_TRUE(filter.RunConversion(*settings)) << filter.GetError();
    EXPECT_EQ(filter.GetFileName(), plot + ".nc");
    const std::string program = test::TempConfigDir::Read(plot + ".nc").value_or("");
    EXPECT_NE(program.find("\r\nG0 Z7.5 (move to secure Z-hight)\r\n"), std::string::npos) << program;
    // Depth -0.8 comes from the key, F500 from the reset Z feed.
    EXPECT_NE(program.find("\r\nG0 X0 Y0\r\nG1 Z-0.8 F500\r\n"), std::string::npos) << program;
    // The run also stores the pens' values: the global depth is written back as pen 1's own key.
    EXPECT_NE(OnDisk("GuiSettings.txt").find("HPGL_ZValue_01=-0.8"), std::string::npos);

    // Not HP-GL: a program or an empty file scores 0.
    const std::string gcode = dir_.Write("part.nc", "G0 X10 Y10\nG1 X20 Y20 F300\nM30\n").string();
    EXPECT_EQ(importhpgl(gcode).Load(), 0);
    EXPECT_EQ(importhpgl(dir_.Write("empty.plt", "").string()).Load(), 0);
    EXPECT_EQ(importhpgl((dir_.Root() / "missing.plt").string()).Load(), 0);
}

// Through the drawing import chain with "GuiSettings.txt" of the configuration folder.
TEST_F(HpglImportTest, ChainSlot)
{
    // The parameter files are opened before the import that takes its settings from them, and
    // closed again before the checks.
    OpenParameterFiles();
    const std::string plot = dir_.Write("logo.hpgl", "IN;SP1;PD0,0,400,0,400,400;").string();
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kHpgl, HpglImporterFactory());
    const DrawingImportResult result = chain.Import(plot, nullptr);
    CloseParameterFiles(false);
    EXPECT_EQ(result.outcome, DrawingImportResult::Outcome::kConverted);
    EXPECT_EQ(result.program, plot + ".nc");
    EXPECT_TRUE(std::filesystem::exists(result.program));
}

// A conversion that fails ends the import with its reason shown, not as a silent cancel.
TEST_F(HpglImportTest, AFailedConversionIsShown)
{
    OpenParameterFiles();
    std::vector<std::string> boxes;
    // The new handler writes into the local boxes by reference, so the previous one must be back
    // before this test returns. The checks in the loop are EXPECTs, which do not leave early.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&boxes](std::string_view caption, std::string_view text) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
        });
    struct Case {
        const char* name;
        const char* plot;
        bool outputTaken; // a folder stands where the program goes
        const char* box;
    };
    // The first plot only travels with the pen up, so there is nothing to cut; the second has a
    // cut, but a folder holds the program's name.
    const Case cases[] = {
        {"pen-up.plt", "IN;PU0,0,10,10,20,20;", false, "Import file: HPGL_Parser:: No NC Data in HPGL File"},
        {"taken.plt", "IN;SP1;PD0,0,400,0,400,400;", true,
         "Import file: HPGL_Parser:: Could not write NC File"},
    };
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kHpgl, HpglImporterFactory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const std::string plot = dir_.Write(c.name, c.plot).string();
        if (c.outputTaken)
            std::filesystem::create_directory(plot + ".nc");
        const DrawingImportResult result = chain.Import(plot, nullptr);
        // The outcome is kCancelled here too, so it is the box that tells of the failure; exactly
        // one is expected.
        EXPECT_EQ(result.outcome, DrawingImportResult::Outcome::kCancelled);
        EXPECT_EQ(result.importer, ImporterSlot::kHpgl);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
    SetMessageBoxHandler(previous);
    CloseParameterFiles(false);
}

} // namespace
} // namespace talvex
