// "Import Drawing" behind a recording window, with fake importers, a temporary configuration
// and real files.
#include "ui/main/control/roads/ImportRoad.h"

#include "core/GuiParameters.h"
#include "core/MessageBoxHook.h"
#include "core/ParameterFiles.h"
#include "core/ProgramConstants.h"
#include "machine/MachineSettings.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Writes its calls into a journal shared by reference with the other fakes, so one list shows the
// order across importers. The drawing itself is never opened, and the journal has to outlive the
// fake.
class FakeImporter : public DrawingImporter {
public:
    FakeImporter(std::string file, int score, bool converts, std::vector<std::string>& journal, std::string name)
        : file_(std::move(file)), score_(score), converts_(converts), journal_(journal), name_(std::move(name))
    {
    }
    int Load() override
    {
        journal_.push_back(name_ + " load " + fs::path(file_).filename().string());
        return score_;
    }
    bool Convert(wxWindow*) override
    {
        journal_.push_back(name_ + " convert");
        return converts_;
    }
    // The suffix is added, not swapped: "/new/part.dxf" gives "/new/part.dxf.nc", which is why the
    // tests expect "load part.dxf.nc from part.dxf".
    std::string GetOutputName() override { return file_ + ".nc"; }

private:
    std::string file_;
    int score_;
    bool converts_;
    std::vector<std::string>& journal_;
    std::string name_;
};

// Answers come from the public fields a test sets, and most actions land in one ordered list, so a
// test can compare whole sequences. The mode set by one import is still there for the next one in
// the same test.
class RecordingImportWindow : public ImportWindowPort {
public:
    bool CheckRight(RightId right, bool silent) override
    {
        // A check inside the fake: a right asked for silently fails whichever test caused it.
        EXPECT_FALSE(silent);
        calls.push_back(right == Rights::MenuFileOpenDrawing ? "right drawing" : "right other");
        return hasRight;
    }
    bool IsMachineRunning() override { return running; }
    // A balance, not a flag: a missing resume leaves 1 and one too many leaves -1, and both fail
    // the check for 0 in Import.
    void SuspendInputDevices() override { ++suspended; }
    void ResumeInputDevices() override { --suspended; }
    std::optional<Chosen> ChooseDrawing(const std::string& folder) override
    {
        calls.push_back("chooser in " + folder);
        return chosen;
    }
    void ShowHotwireDialog() override { calls.push_back("hot-wire"); }
    void SetBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
    wxWindow* DialogParent() override { return nullptr; }
    int GetGuiMode() override { return guiMode; }
    void SetGuiMode(int mode) override { guiMode = mode; }
    void RestoreWindowGeometry() override { calls.push_back("geometry"); }
    void LoadNcFile(const std::string& program, const std::string& source) override
    {
        calls.push_back("load " + fs::path(program).filename().string() + " from " + fs::path(source).filename().string());
    }

    bool hasRight = true, running = false;
    int suspended = 0, guiMode = 0;
    // Empty stands for a cancelled chooser, which is the state unless a test sets it.
    std::optional<Chosen> chosen;
    std::vector<std::string> calls;
};

class ImportRoadTest : public ::testing::Test {
protected:
    ImportRoadTest()
    {
        OpenParameterFiles();
        savedBox_ = SetMessageBoxHandler([this](std::string_view, std::string_view text) { boxes.emplace_back(text); });
        GetGuiParameters().ncFilePath = "/drawings";
    }
    ~ImportRoadTest() override
    {
        // The installed handler captures this fixture, so the old one has to be back before the
        // members are destroyed.
        SetMessageBoxHandler(savedBox_);
        // Machine settings and GUI parameters are global. Without the reset, the foam cutter of
        // one test would still be set in the next.
        GetMachineSettings() = MachineSettings{};
        GetGuiParameters() = GuiParameters{};
        CloseParameterFiles(false);
    }
    // Bitmap and HPGL refuse, DXF takes ".dxf" files, the horseshoe list takes ".hs" files.
    DrawingImportChain Chain(bool dxfConverts = true, bool horseshoeConverts = true)
    {
        DrawingImportChain chain;
        // The inner lambda keeps bare pointers to name and extension, which is fine for the string
        // literals passed below. It also captures the fixture for its journal, so a chain must not
        // outlive the test.
        auto fake = [this](const char* name, const char* extension, bool converts) {
            return [this, name, extension, converts](const std::string& file) {
                // The whole extension is compared, dot included: "/w/part.dxf" scores 0 with the
                // bitmap fake's ".png" and 10 with the DXF fake's ".dxf".
                const int score = fs::path(file).extension() == extension ? 10 : 0;
                return std::make_unique<FakeImporter>(file, score, converts, journal, name);
            };
        };
        chain.Set(ImporterSlot::kBitmap, fake("bitmap", ".png", true));
        chain.Set(ImporterSlot::kHpgl, fake("hpgl", ".plt", true));
        chain.Set(ImporterSlot::kDxf, fake("dxf", ".dxf", dxfConverts));
        chain.Set(ImporterSlot::kHorseshoe, fake("horseshoe", ".hs", horseshoeConverts));
        return chain;
    }
    // Builds a new ImportRoad each time, so whatever lasts from one import to the next lives in
    // the window or the global parameters. The suspend balance is checked here for refused and
    // cancelled imports as well.
    bool Import(const DrawingImportChain& chain, std::string& name)
    {
        ImportRoad road(window, chain);
        const bool loaded = road.ImportDrawing(name);
        EXPECT_EQ(window.suspended, 0) << "input devices left suspended";
        return loaded;
    }

    TempConfigDir dirs;
    RecordingImportWindow window;
    std::vector<std::string> journal;
    std::vector<std::string> boxes;

private:
    MessageBoxHandler savedBox_;
};

TEST_F(ImportRoadTest, ChosenDrawingGoesToTheFirstTakerAndIsLoaded)
{
    window.chosen = ImportWindowPort::Chosen{"/new/part.dxf", "/new"};
    std::string name;
    const auto chain = Chain();
    EXPECT_TRUE(Import(chain, name));
    EXPECT_EQ(name, "/new/part.dxf");
    EXPECT_EQ(GetGuiParameters().ncFilePath, "/new");
    // The refusing importers are loaded too, in slot order. The horseshoe fake has no entry
    // because the search ends at the DXF fake's score of 10.
    EXPECT_EQ(journal, (std::vector<std::string>{"bitmap load part.dxf", "hpgl load part.dxf", "dxf load part.dxf",
                                                 "dxf convert"}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"right drawing", "chooser in /drawings", "busy", "idle",
                                                      "load part.dxf.nc from part.dxf"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImportRoadTest, CancelledImporterLoadsNothingAndSaysNothing)
{
    std::string name = "/w/part.dxf";
    // The DXF fake still scores 10, but its Convert returns false. That ends the import without a
    // message, unlike a file that no importer takes.
    const auto chain = Chain(false);
    EXPECT_FALSE(Import(chain, name));
    EXPECT_EQ(journal.back(), "dxf convert");
    EXPECT_TRUE(boxes.empty());
    // Being the last entry, "idle" shows both that the busy state was ended and that no load
    // followed.
    EXPECT_EQ(window.calls.back(), "idle");
}

TEST_F(ImportRoadTest, NoTakerOrFailedHorseshoeTellsNoFilter)
{
    // Two ways to the same message: "notes.txt" scores 0 with all four fakes, while "holes.hs"
    // scores 10 with the horseshoe fake, whose Convert then returns false.
    for (const char* file : {"/w/notes.txt", "/w/holes.hs"}) {
        SCOPED_TRACE(file);
        boxes.clear();
        std::string name = file;
        const auto chain = Chain(true, false);
        EXPECT_FALSE(Import(chain, name));
        EXPECT_EQ(boxes, (std::vector<std::string>{"No matching import filter found."}));
    }
}

TEST_F(ImportRoadTest, HorseshoeSwitchesTheScreenModeForGood)
{
    std::string name = "/w/holes.hs";
    const auto chain = Chain();
    EXPECT_TRUE(Import(chain, name));
    EXPECT_EQ(window.guiMode, ImportRoad::kHorseshoeGuiMode);
    EXPECT_EQ(window.calls.back(), "load holes.hs.nc from holes.hs");
    EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), "geometry"), window.calls.end());
    // The files are closed before Users.txt is read, so the check is on what reached the disk and
    // not on values in memory. They are opened again below for the second import.
    CloseParameterFiles(false);
    const auto users = TempConfigDir::Read(dirs.Config() / "Users.txt");
    ASSERT_TRUE(users);
    EXPECT_NE(users->find("SpecialGUIMode"), std::string::npos);
    EXPECT_NE(users->find("HorseShoe"), std::string::npos);
    OpenParameterFiles();

    // Already in the mode: the window keeps its place.
    window.calls.clear();
    EXPECT_TRUE(Import(chain, name));
    EXPECT_EQ(std::find(window.calls.begin(), window.calls.end(), "geometry"), window.calls.end());
}

TEST_F(ImportRoadTest, FoamCutterOpensOnlyTheHotWireDialog)
{
    // The name is one the DXF fake would take, so the empty journal shows that the machine type
    // decides before any importer is asked.
    GetMachineSettings().MachineType = ImportRoad::kFoamCutter;
    std::string name = "/w/part.dxf";
    const auto chain = Chain();
    EXPECT_FALSE(Import(chain, name));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"right drawing", "hot-wire"}));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ImportRoadTest, GuardsStopBeforeAnything)
{
    const auto chain = Chain();
    {
        SCOPED_TRACE("chooser cancelled");
        std::string name;
        EXPECT_FALSE(Import(chain, name));
        EXPECT_EQ(GetGuiParameters().ncFilePath, "/drawings");
        EXPECT_TRUE(name.empty());
    }
    window.calls.clear();
    window.hasRight = false;
    {
        SCOPED_TRACE("no right");
        std::string name = "/w/part.dxf";
        EXPECT_FALSE(Import(chain, name));
        EXPECT_EQ(window.calls, (std::vector<std::string>{"right drawing"}));
    }
    window.hasRight = true;
    window.running = true;
    {
        SCOPED_TRACE("machine running");
        std::string name = "/w/part.dxf";
        EXPECT_FALSE(Import(chain, name));
    }
    // The journal is not cleared between the blocks, so this one check covers all three guards.
    EXPECT_TRUE(journal.empty());
}

} // namespace
} // namespace talvex::test
