// The settings dialog without its window, over the demo mill's private folders: the boxes from
// the set-ups and from an import file, "select all", the complete-export flag, the desktop icon,
// the failure messages and the machine preset of a first start. The window is a fake that
// answers the modal dialog, the choosers and the boxes from a script.
#include "ui/setup/ParaFileModel.h"

#include "SettingsFixture.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <sys/resource.h>
#include <csignal>

namespace fs = std::filesystem;

namespace talvex::test {
namespace {

// Drives ParaFileModel through its view interface, with this fake in place of the window. A test
// sets the file, groups or icon name, queues what the user would do in the dialog, calls a set-up
// or button method, and then reads the model's state, the files written and the calls recorded
// here. GoogleTest builds a new fixture, and with it a new fake, for each test; models made one
// after another within a test share it, so counts and messages add up unless cleared.
// DesktopIconTest adds a home folder with a desktop.
class FakeDialogView final : public ParaFileDialogView {
public:
    bool RunModal() override
    {
        ++shown;
        if (answers.empty())
            return false;
        // Copied, not referenced: pop_front destroys the queued function, and it must be off the
        // queue before it runs so that the next RunModal gets the next answer.
        const auto answer = answers.front();
        answers.pop_front();
        return answer();
    }
    bool ChooseFile(bool forExport, const std::string& start, std::string& path) override
    {
        // Recorded before the answer is given, so a cancelled chooser is listed too. On a cancel
        // the path is left as it was.
        chooserStarts.push_back((forExport ? "export " : "import ") + start);
        if (chosen.empty())
            return false;
        path = chosen;
        return true;
    }
    bool ChoosePreset(std::string& path) override
    {
        ++presetChooser;
        path = preset;
        return !preset.empty();
    }
    bool AskYesNo(const std::string&, const std::string& caption) override
    {
        questions.push_back(caption);
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    void ShowState() override {}
    void FocusIconName() override { ++focused; }

    std::deque<std::function<bool()>> answers; // each RunModal's; Cancel once they run out
    std::string chosen, preset;
    bool yes = true;
    int shown = 0, presetChooser = 0, focused = 0;
    std::vector<std::string> chooserStarts, questions, messages;
};

class ParaFileModelTest : public SettingsFileTest {
protected:
    // Lists the ticked boxes after an import file was read. There a box is enabled exactly when
    // the file has its group, and an enabled box starts ticked; after a manual change of the boxes
    // the check inside would fail.
    std::vector<std::string> Checked(const ParaFileModel& model) const
    {
        std::vector<std::string> labels;
        for (const auto& box : model.Boxes()) {
            EXPECT_EQ(box.checked, box.enabled) << box.label;
            if (box.checked)
                labels.push_back(box.label);
        }
        return labels;
    }

    FakeDialogView view_;
};

TEST_F(ParaFileModelTest, ExportInDemoModeOffersNoModuleAddresses)
{
    ParaFileModel model(view_, Targets());
    model.SetupExport(kParaAllGroups);
    EXPECT_TRUE(model.IsExport());
    const auto& modules = model.Boxes()[7];
    EXPECT_STREQ(modules.label, "Module addresses");
    EXPECT_FALSE(modules.enabled);
    EXPECT_FALSE(modules.checked);
    // The disabled box counts as one that is off, so the state is not the fully ticked one.
    EXPECT_EQ(model.GetSelectAll(), ParaFileModel::SelectAll::Undetermined);
    EXPECT_EQ(view_.shown, 1);
}

TEST_F(ParaFileModelTest, ImportFileSetsTheBoxesFromItsSections)
{
    struct Case {
        const char* text;
        // A box follows from what the file holds, not just from section names: [ioMapping] alone
        // gives the pin mapping, and with moduleNum and an address also the module addresses.
        // [Icons] by itself is enough for the macros.
        std::vector<std::string> checked;
    } cases[] = {
        {"[ToolList]\r\nnumTools=0\r\n[Offsets]\r\nSafeZLevel=1\r\n", {"Tool list", "Offset positions"}},
        {"[ioMapping]\r\nNumInputs=0\r\n", {"IO pin mapping"}},
        {"[ioMapping]\r\nmoduleNum=1\r\nmoduleAdr_00=00:11:22:33:44:55\r\n", {"IO pin mapping", "Module addresses"}},
        {"[Icons]\r\nFilename=a.png\r\n", {"Macros"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParaFileModel model(view_, Targets());
        model.SetFilePath(dirs_.Write("in.ini", c.text).string());
        // With no answer queued the dialog is cancelled at once, so nothing is imported and the
        // boxes stay as the file set them.
        model.SetupImport();
        EXPECT_TRUE(model.IsOkEnabled());
        EXPECT_EQ(Checked(model), c.checked);
        EXPECT_EQ(model.GetSelectAll(), ParaFileModel::SelectAll::Undetermined);
    }
    ParaFileModel model(view_, Targets());
    model.SetFilePath(dirs_.Write("none.ini", "[Other]\r\nx=1\r\n").string());
    EXPECT_FALSE(model.CheckFile());
    EXPECT_FALSE(model.IsOkEnabled());
    model.SetFilePath((dirs_.Root() / "no such folder" / "x.ini").string());
    EXPECT_FALSE(model.CheckFile());
    const fs::path large = dirs_.Write("large.ini", "[ToolList]\r\nnumTools=0\r\n");
    // The file still starts with a section that would be accepted, so the size alone can be the
    // reason for the refusal; one byte over the limit is the smallest size refused.
    fs::resize_file(large, kMaxSettingsFileBytes + 1);
    model.SetFilePath(large.string());
    EXPECT_FALSE(model.CheckFile());
    EXPECT_EQ(model.CheckFailure(), "The file is too large for a settings file.");
    // A pipe would block the dialog until something writes to it.
    const fs::path fifo = dirs_.Root() / "pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    model.SetFilePath(fifo.string());
    EXPECT_FALSE(model.CheckFile());
    EXPECT_EQ(model.CheckFailure(), "The file is no regular file.");
}

// Only a regular file is ever replaced by an export: a pipe, a device or a folder typed into the
// field is refused as the import refuses it, and the export itself leaves it as it is.
TEST_F(ParaFileModelTest, ExportRefusesWhatIsNoRegularFile)
{
    const fs::path fifo = dirs_.Root() / "pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dirs_.Root() / "folder.ini";
    fs::create_directories(folder);
    for (const fs::path& path : {fifo, fs::path("/dev/null"), folder}) {
        SCOPED_TRACE(path.string());
        ParaFileModel model(view_, Targets());
        model.SetFilePath(path.string());
        // One OK although the button is disabled: the export fails with a message, the dialog
        // comes up again and the empty queue cancels it. Both queue and messages are set anew
        // because the three paths share the view.
        view_.answers = {[] { return true; }};
        view_.messages.clear();
        model.SetupExport(kParaAllGroups);
        EXPECT_FALSE(model.IsOkEnabled());
        EXPECT_EQ(model.CheckFailure(), "The file is no regular file.");
        // Confirmed all the same (a stale OK): told, and nothing replaced.
        ASSERT_EQ(view_.messages.size(), 1u);
        EXPECT_NE(view_.messages[0].find("The file is no regular file."), std::string::npos) << view_.messages[0];
        std::string error;
        // Goes past the dialog, so the export has to refuse the path by itself.
        EXPECT_FALSE(ExportSettings(path.string(), kParaToolList, Targets(), &error));
        EXPECT_EQ(error, "The file is no regular file.");
    }
    // Checks the kind of each path, since an export that renames a finished file over its target
    // would turn the pipe into a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    // A regular file is replaced as before.
    const fs::path file = dirs_.Write("old.ini", "old");
    EXPECT_TRUE(ExportSettings(file.string(), kParaToolList, Targets()));
    EXPECT_NE(TempConfigDir::Read(file).value_or("").find("[ToolList]"), std::string::npos);
}

TEST_F(ParaFileModelTest, SelectAllClearsFromSomeAndChecksFromNone)
{
    ParaFileModel model(view_, Targets());
    // In demo mode the module addresses are disabled, so they are left out here; "select all" then
    // has to come back to this same mask from zero.
    model.SetGroupMask(kParaAllGroups & ~kParaModuleAddresses);
    model.SetBoxChecked(0, false);
    EXPECT_EQ(model.GetSelectAll(), ParaFileModel::SelectAll::Undetermined);
    model.OnSelectAll();
    EXPECT_EQ(model.GetGroupMask(), 0);
    EXPECT_EQ(model.GetSelectAll(), ParaFileModel::SelectAll::Unchecked);
    model.OnSelectAll();
    EXPECT_EQ(model.GetGroupMask(), kParaAllGroups & ~kParaModuleAddresses);
    EXPECT_FALSE(model.Boxes()[7].checked); // disabled boxes keep their state
}

TEST_F(ParaFileModelTest, OnlyAnExportOfEveryGroupSetsTheCompleteExportFlag)
{
    // Out of demo mode the module addresses can be exported too, without which no export would be
    // complete.
    GetMachineSettings().DemoMode = 0;
    for (const bool pitch : {false, true}) {
        SCOPED_TRACE(pitch);
        GetGuiParameters().fullBackupDone = false;
        ParaFileModel model(view_, Targets());
        model.SetFilePath((dirs_.Root() / "all.ini").string());
        // Sets the box while the dialog is open, because SetupExport fills the boxes before it
        // shows it. The answer holds model and pitch by reference and must be used up in the same
        // round, which the one RunModal does.
        view_.answers.push_back([&] {
            model.SetBoxChecked(11, pitch);
            return true;
        });
        model.SetupExport(kParaAllGroups);
        EXPECT_TRUE(fs::exists(dirs_.Root() / "all.ini"));
        EXPECT_EQ(GetGuiParameters().fullBackupDone, pitch);
    }
}

TEST_F(ParaFileModelTest, FailedExportIsToldAndTheDialogShownAgain)
{
    ParaFileModel model(view_, Targets());
    const std::string path = (dirs_.Root() / "missing" / "x.ini").string();
    model.SetFilePath(path);
    // One OK, then the empty queue cancels: the second showing is the one after the failure. The
    // path is remembered although nothing was written.
    view_.answers.push_back([] { return true; });
    model.SetupExport(kParaAllGroups);
    EXPECT_EQ(view_.shown, 2);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find(path), std::string::npos) << view_.messages[0];
    EXPECT_EQ(GetGuiParameters().exportParaPath, path);
}

TEST_F(ParaFileModelTest, ImportWithNothingTickedIsToldAndShownAgain)
{
    ParaFileModel model(view_, Targets());
    model.SetFilePath(dirs_.Write("in.ini", "[ToolList]\r\nnumTools=0\r\n").string());
    view_.answers.push_back([&] {
        // One box is ticked and the rest are disabled, which counts as undetermined, so this
        // clears the box instead of ticking more. OK then meets an empty mask.
        model.OnSelectAll();
        return true;
    });
    model.SetupImport();
    EXPECT_EQ(view_.shown, 2);
    EXPECT_EQ(view_.messages, std::vector<std::string>{"Choose at least one group."});
    EXPECT_FALSE(model.IncludesToolList());
}

TEST_F(ParaFileModelTest, ChoosersStartInTheirFoldersAndTheFileIsCheckedAfterACancel)
{
    ParaFileModel model(view_, Targets());
    model.SetFilePath(dirs_.Write("in.ini", "[ToolList]\r\nnumTools=0\r\n").string());
    model.OnDefaultsOrBackup();
    model.OnRestore();
    EXPECT_TRUE(model.IsOkEnabled()); // checked again after each cancel
    EXPECT_EQ(view_.chooserStarts,
              (std::vector<std::string>{"import " + GetDefaultsDir(), "import " + GetBackupDir()}));
    // A chosen path is taken over even if no such file exists; it just leaves OK disabled.
    view_.chosen = (dirs_.Root() / "none.ini").string();
    model.OnBrowse();
    EXPECT_EQ(model.FilePath(), view_.chosen);
    EXPECT_FALSE(model.IsOkEnabled());
}

class DesktopIconTest : public ParaFileModelTest {
protected:
    void SetUp() override
    {
        ParaFileModelTest::SetUp();
        // Made after the base set-up and released before the base tear-down, so that the home
        // folder is in use only while the fixture's folders are set up.
        home_.emplace(dirs_.Root() / "home");
        fs::create_directories(dirs_.Data());
    }
    void TearDown() override
    {
        home_.reset();
        ParaFileModelTest::TearDown();
    }
    std::optional<PrivateHome> home_;
};

TEST_F(DesktopIconTest, NameWithBlanksMakesTheFileAndTheLauncher)
{
    ParaFileModel model(view_, Targets());
    model.SetGroupMask(kParaToolList);
    model.SetIconName("my machine 2");
    model.OnCreateIcon();
    // The blanks become underscores in the model's own name, and the settings file, the launcher
    // and its comment all use that form.
    EXPECT_EQ(model.IconName(), "my_machine_2");
    EXPECT_TRUE(fs::exists(dirs_.Data() / "my_machine_2.ini"));
    const std::string launcher =
        TempConfigDir::Read(dirs_.Root() / "home" / "Desktop" / "my_machine_2.desktop").value_or("");
    EXPECT_NE(launcher.find("Comment=Talvex2T my_machine_2"), std::string::npos) << launcher;
    EXPECT_NE(launcher.find((dirs_.Data() / "my_machine_2.ini").string()), std::string::npos) << launcher;
    EXPECT_EQ(view_.messages, std::vector<std::string>{"Icon file created successfully"});
}

TEST_F(DesktopIconTest, WithoutADesktopFolderTheMessageSaysWhereItLookedAndWhereTheSettingsAre)
{
    const fs::path desktop = dirs_.Root() / "home" / "Desktop";
    fs::remove_all(desktop);
    ParaFileModel model(view_, Targets());
    model.SetGroupMask(kParaToolList);
    model.SetIconName("mill");
    model.OnCreateIcon();
    const fs::path settings = dirs_.Data() / "mill.ini";
    // The settings are written before the launcher, so they stay when the launcher fails, and the
    // message has to say where they are.
    EXPECT_TRUE(fs::exists(settings));
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0], "Could not create icon file.\nThere is no desktop folder " + desktop.string() +
                                     ".\nThe settings file is " + settings.string() + ".");
}

// A full disk (a file size limit, in a child process): the box names the settings file it could
// not write.
TEST_F(DesktopIconTest, AFullDiskIsToldWithTheFileNotWritten)
{
    const std::string file = (dirs_.Data() / "mill.ini").string();
    const auto fullDisk = [&] {
        // By default this signal ends a process that writes past its file size limit; ignored, the
        // write returns an error that the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // Both limits are zero: a file can still be created, but its first byte fails. An ordinary
        // process cannot raise a lowered hard limit again, hence the child process.
        setrlimit(RLIMIT_FSIZE, &limit);
        ParaFileModel model(view_, Targets());
        model.SetGroupMask(kParaToolList);
        model.SetIconName("mill");
        model.OnCreateIcon();
        const bool told = view_.messages.size() == 1 &&
                          view_.messages[0].rfind("Could not create icon file.\n" + file + " could not be written", 0) == 0;
        // The exit code carries the result, as a failed expectation in the child would not reach
        // the parent. _Exit also skips the destructors, so the child does not clean up what the
        // parent still uses. No empty file may be left behind either.
        std::_Exit(told && !fs::exists(file) ? 0 : 1);
    };
    EXPECT_EXIT(fullDisk(), testing::ExitedWithCode(0), "");
}

TEST_F(DesktopIconTest, RefusedNamesAndNoWriteNothing)
{
    for (const char* name : {"../x", ".x", "a\\b", ""}) {
        SCOPED_TRACE(name);
        // A view of its own for each name, so that both counts start at zero.
        FakeDialogView view;
        ParaFileModel model(view, Targets());
        model.SetIconName(name);
        model.OnCreateIcon();
        EXPECT_EQ(view.focused, 1);
        EXPECT_EQ(view.messages.size(), 1u);
    }
    view_.yes = false;
    ParaFileModel model(view_, Targets());
    model.OnCreateIcon();
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(fs::is_empty(dirs_.Root() / "home" / "Desktop"));
    EXPECT_TRUE(fs::is_empty(dirs_.Data()));
}

TEST_F(ParaFileModelTest, DefaultsChooserOnlyWithAPresetAndImportOnlyAfterOk)
{
    ParaFileModel none(view_, Targets());
    // There is no preset yet, so the chooser must not open; the file written next makes it appear.
    EXPECT_FALSE(none.LoadDefaults());
    EXPECT_EQ(view_.presetChooser, 0);

    const std::string preset =
        dirs_.Write("config/defaults/Mill/small.ini", "[MachineParameters]\r\nMachineDescr=preset\r\nAxis#0=X\r\n").string();
    ParaFileModel cancelled(view_, Targets());
    EXPECT_FALSE(cancelled.LoadDefaults());
    EXPECT_EQ(view_.presetChooser, 1);
    EXPECT_NE(GetMachineSettings().MachineDescr, "preset");

    view_.preset = preset;
    ParaFileModel chosen(view_, Targets());
    EXPECT_TRUE(chosen.LoadDefaults());
    EXPECT_EQ(chosen.GetDefaultsFile(), preset);
    EXPECT_EQ(GetMachineSettings().MachineDescr, "preset");
    EXPECT_TRUE(chosen.IncludesMachineOrIo());
    // Its axis map is cut short after "Axis#0=X": the axes in force stay, and it is told.
    EXPECT_EQ(GetAxisMap().UsedMask(), 0b111);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find("[MachineParameters]"), std::string::npos) << view_.messages[0];
}

} // namespace
} // namespace talvex::test
