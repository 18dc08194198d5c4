// The configuration dialog's model on the process-wide objects in a private folder, its
// questions answered by a fake: the commit, a failed write, the backup advice, the language
// picked meanwhile, and how fields and choices turn into stored values.
#include "ui/config/ConfigModel.h"

#include "core/GuiParameters.h"
#include "core/MessageBoxHook.h"
#include "core/lang/LanguageCatalog.h"
#include "machine/MachineStateFixture.h"
#include "support/MoCatalog.h"
#include "ui/config/ConfigFields.h"
#include "ui/config/GeneralSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

constexpr int kU = 7, kV = 8;

// Logs complete texts, so tests can compare the wording. One fixed answer serves every question
// until a test changes it.
class FakeQuestions : public ConfigQuestionPort {
public:
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        seen.push_back("ask " + caption + ": " + text);
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        seen.push_back("message " + caption + ": " + text);
    }
    void ShowNotice(const std::string& text, const std::string& caption) override
    {
        seen.push_back("notice " + caption + ": " + text);
    }
    void ShowDontAnoyNotice(const std::string&, const std::string& caption, int number) override
    {
        seen.push_back("advice " + std::to_string(number) + " " + caption);
        // The flag is set while the notice is open, so Commit finds it when the call returns and
        // can take it back.
        if (tick) // the box's "don't show again"
            GetGuiParameters().SetDontAnoyFlag(number, true);
    }
    bool yes = true;
    bool tick = false;
    std::vector<std::string> seen;
};

class ConfigModelTest : public MachineStateFixture {
protected:
    void TearDown() override
    {
        // Catalog and GUI parameters are shared by the process and changed by these tests; left as
        // they are, they would leak into the next one.
        LoadLanguageCatalog("");
        GetGuiParameters() = GuiParameters{};
        MachineStateFixture::TearDown();
    }
    bool OnDiskHas(const std::string& line, const std::string& name = "ParameterTable.txt") const
    {
        // The line end is part of the search, so "Axis#0=X" does not match a line whose value goes
        // on after the X. The start is not anchored: a longer key ending in the same text would
        // match.
        return OnDisk(name).find(line + "\r\n") != std::string::npos;
    }
    // Two catalogs that load and none for "Klingon".
    void WriteCatalogs() const
    {
        dir_.Write("resources/lang/Deutsch.mo", MoFile({{"Cancel", "Abbrechen"}}));
        dir_.Write("resources/lang/Français.mo", MoFile({{"Cancel", "Annuler"}}));
    }
    static const std::string kBackupAdvice;

    FakeQuestions questions_;
};

// The number is ConfigModel::kBackupNotice, and the entry has the form ShowDontAnoyNotice logs.
const std::string ConfigModelTest::kBackupAdvice = "advice 5 Important";

TEST_F(ConfigModelTest, CommitPutsTheCopiesInForceAndWritesTheFiles)
{
    ConfigModel model(questions_, ActiveState());
    model.Axes().HomingOrder = 3;
    model.Axes().Axes[0].MaxVelocity = 55;
    // Built under a mill, with a letter on the spindle's channel; the dialog now applies a foam
    // cutter, which places U on axis 3 instead of 2.
    model.Map().Build({kX, kY, kU, kV, 0, 0, 0, 0, kW}, kMillingMachine, model.Axes());
    ASSERT_EQ(model.Map().AxisOfLetter(kU), 2);
    // The kind alone changes here; the map still has the mill's numbering. The checks after the
    // commit show that Commit rebuilds it.
    model.SetKind(kFoamCutter);
    model.Settings().MachineDescr = "two\nlines";
    model.Variables().SetVar(951, 2.5);
    model.SetModified();
    EXPECT_EQ(GetAxisParameters().HomingOrder, 0); // nothing global before the commit

    model.Commit();
    EXPECT_EQ(GetAxisParameters().HomingOrder, 3);
    EXPECT_EQ(GetAxisParameters().Axes[0].MaxVelocity, 55);
    const AxisMap& map = GetAxisMap();
    // The spindle's channel is emptied on the way, and W with it, since no other channel holds
    // that letter.
    EXPECT_EQ(map.GetEntry(8), 0);
    EXPECT_EQ(map.AxisOfLetter(kU), 3);
    EXPECT_EQ(map.AxisOfLetter(kV), 4);
    EXPECT_FALSE(map.HasLetter(kW));
    // The map is written by channel, so U stands at Axis#2 although it is axis 3. The line break
    // in the description is written as a backslash and an n, which keeps the entry on one line.
    for (const char* line :
         {"Axis#0=X", "Axis#1=Y", "Axis#2=U", "Axis#3=V", "Axis#4=0", "Axis#8=0", "HomingOrder=3",
          "MaxVelocity_00=55.0", "MachineDescr=two\\nlines", "MachineType=0"})
        EXPECT_TRUE(OnDiskHas(line)) << line;
    EXPECT_TRUE(OnDiskHas("#951=2.5", "VariableTable.txt"));
    EXPECT_FALSE(model.IsModified());
    EXPECT_EQ(questions_.seen, std::vector<std::string>{kBackupAdvice}); // nothing failed
}

TEST_F(ConfigModelTest, AFailedWriteIsNamedInsteadOfTheBackupAdviceAndTheValuesStayInForce)
{
    ConfigModel model(questions_, ActiveState());
    model.Axes().HomingOrder = 4;
    model.Settings().MachineDescr = "new";
    model.Variables().SetVar(951, 2.5);
    // Root ignores a read-only folder: a folder in the files' place cannot be replaced either.
    for (const char* name : {"ParameterTable.txt", "MappingTable.txt", "VariableTable.txt"}) {
        // The name has to be free before a folder can take it.
        std::filesystem::remove(dir_.Config() / name);
        std::filesystem::create_directory(dir_.Config() / name);
    }
    // The mapping file as the Input/Output page writes it.
    ParaFile& mapping = GetParameterFile(ParamFile::MappingTable);
    // The change gives Write something to write; it fails on the folder, and NoteWrittenFile hands
    // the file to the model so that Commit can name it with its own.
    mapping.SetInt("NumInputs", 1);
    EXPECT_FALSE(mapping.Write());
    model.NoteWrittenFile(ParamFile::MappingTable);

    // One box names the files: no generic one of the variable file before it.
    std::vector<std::string> boxes;
    // The handler stands in for the generic message box and refers to the local list, so the one
    // before is put back right after the commit, ahead of checks that could leave the test.
    const MessageBoxHandler before = SetMessageBoxHandler(
        [&boxes](std::string_view caption, std::string_view) { boxes.emplace_back(caption); });
    model.Commit();
    SetMessageBoxHandler(before);
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(questions_.seen.size(), 1u);
    // The model's own files come first and the noted mapping file last.
    EXPECT_EQ(questions_.seen[0], "message Save Configuration: These files could not be written:\n"
                                  "ParameterTable.txt: write failed\nVariableTable.txt: write failed\n"
                                  "MappingTable.txt: write failed\n\n"
                                  "The new settings are in use until the program ends.");
    EXPECT_EQ(GetAxisParameters().HomingOrder, 4);
    EXPECT_EQ(GetMachineSettings().MachineDescr, "new");
    // The parameter file still counts as changed because its values did not reach the disk, while
    // the dialog itself has nothing left to commit.
    EXPECT_TRUE(GetParameterFile(ParamFile::ParameterTable).IsModified());
    EXPECT_FALSE(model.IsModified());
    // The folders are empty, so a plain remove clears them away.
    for (const char* name : {"ParameterTable.txt", "MappingTable.txt", "VariableTable.txt"})
        std::filesystem::remove(dir_.Config() / name);
}

TEST_F(ConfigModelTest, BackupAdviceUntilDontShowAgainFollowsAFullBackup)
{
    // The advice appears when the flag is clear before the commit. Afterwards the flag survives
    // just with a full backup done: in the last case it was set without one, so nothing is shown
    // this time, but the flag is cleared and the next commit advises again.
    const struct {
        bool flagBefore;
        bool fullBackupDone;
        bool tick;
        bool shown;
        bool flagAfter;
    } cases[] = {
        {false, false, false, true, false}, {true, true, false, false, true},
        {false, false, true, true, false}, // ticked before any full backup: asked again next time
        {false, true, true, true, true},    {true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flagBefore << c.fullBackupDone << c.tick);
        GuiParameters& gui = GetGuiParameters();
        gui.SetDontAnoyFlag(ConfigModel::kBackupNotice, c.flagBefore);
        gui.fullBackupDone = c.fullBackupDone;
        questions_.seen.clear();
        questions_.tick = c.tick;
        ConfigModel model(questions_, ActiveState());
        model.Commit();
        EXPECT_EQ(questions_.seen,
                  c.shown ? std::vector<std::string>{kBackupAdvice} : std::vector<std::string>{});
        EXPECT_EQ(gui.GetDontAnoyFlag(ConfigModel::kBackupNotice), c.flagAfter);
    }
}

TEST_F(ConfigModelTest, APickedLanguageLoadsAtOnceAndCancelBringsTheOpeningOneBack)
{
    WriteCatalogs();
    ASSERT_TRUE(LoadLanguageCatalog("Deutsch"));
    // Flag and full backup together keep the advice quiet, so the log holds language texts and
    // discard questions alone.
    GetGuiParameters().SetDontAnoyFlag(ConfigModel::kBackupNotice, true);
    GetGuiParameters().fullBackupDone = true;
    const std::string note =
        "notice Language selection: The language has been changed. However, text in\nopen "
        "windows won't be updated until the next\nrestart of the software.";
    {
        ConfigModel model(questions_, ActiveState());
        // The catalog active when the model is built is the one that a discard returns to.
        EXPECT_EQ(model.OpeningCatalog(), "Deutsch");
        EXPECT_TRUE(model.PickLanguage("Français"));
        EXPECT_EQ(ActiveLanguageCatalog(), "Français");
        EXPECT_TRUE(model.IsModified());
        EXPECT_TRUE(model.LanguageChanged());

        questions_.yes = false; // No keeps the dialog and the pick
        EXPECT_FALSE(model.ConfirmDiscard());
        EXPECT_EQ(ActiveLanguageCatalog(), "Français");
        questions_.yes = true;
        EXPECT_TRUE(model.ConfirmDiscard());
        // Discarding loads the opening catalog again and clears the modified state.
        EXPECT_EQ(ActiveLanguageCatalog(), "Deutsch");
        EXPECT_FALSE(model.IsModified());
        const std::string ask =
            "ask Save Configuration: Configuration was modified\nAre you sure you want to "
            "discard the changes?";
        EXPECT_EQ(questions_.seen, (std::vector<std::string>{ask, ask}));
    }
    questions_.seen.clear();
    {
        // The discard above brought Deutsch back, so this model opens on it and the pick is a
        // change again.
        ConfigModel model(questions_, ActiveState());
        ASSERT_TRUE(model.PickLanguage("Français"));
        model.Commit();
        EXPECT_EQ(ActiveLanguageCatalog(), "Français");
        // The note about open windows waits for the commit; the pick itself logged nothing in the
        // block before.
        EXPECT_EQ(questions_.seen, std::vector<std::string>{note});
    }
}

TEST_F(ConfigModelTest, ACatalogThatDoesNotLoadIsReportedAndTheCatalogBeforeStays)
{
    WriteCatalogs();
    ASSERT_TRUE(LoadLanguageCatalog("Deutsch"));
    ConfigModel model(questions_, ActiveState());
    EXPECT_FALSE(model.PickLanguage("Klingon"));
    EXPECT_EQ(questions_.seen, std::vector<std::string>{"message Language selection: The language catalog "
                                                        "\"Klingon\" could not be loaded."});
    // The failed load must not drop the active catalog, and the dialog must not count as changed
    // by it.
    EXPECT_EQ(ActiveLanguageCatalog(), "Deutsch");
    EXPECT_FALSE(model.IsModified());
    EXPECT_FALSE(model.LanguageChanged());
    questions_.seen.clear();
    EXPECT_TRUE(model.ConfirmDiscard()); // nothing to ask about
    EXPECT_TRUE(questions_.seen.empty());
}

TEST_F(ConfigModelTest, NumberFieldsReadAsLeavingThemWouldLeaveThem)
{
    // Edited text is held to the range: "abc" reads as 0 and is raised to 1, and 70000 drops to
    // 60000. Untouched text skips the range, so a stored 0 stays 0 below a minimum of 1, and "abc"
    // stays at 0.
    const struct {
        const char* text;
        bool edited;
        double minimum, maximum;
        double read;
    } cases[] = {
        {"abc", true, 1, 60000, 1}, {"70000", true, 1, 60000, 60000}, {"", true, 1, 60000, 1},
        {"0", false, 1, 100000, 0}, {"1.25", false, 1, 60000, 1.25},  {"abc", false, 1, 60000, 0},
        {"-3", true, -10, 10, -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadNumberText(c.text, c.edited, EntryRule::Float(c.minimum, c.maximum)), c.read)
            << c.text << (c.edited ? " edited" : "");
}

TEST_F(ConfigModelTest, ChoicesKeepStoredNumbersOutsideTheirEntries)
{
    MachineSettings& settings = GetMachineSettings();
    settings.ModalG53 = 9;
    settings.MachineType = 7;
    settings.RestoreTransformation = 2;
    settings.Language = "Klingon";
    GeneralValues values = LoadGeneralValues(settings, {"English", "Deutsch"});
    // -1 means that no entry is selected. The stored 2 is a valid entry of its choice, so it comes
    // through as it is.
    EXPECT_EQ(values.g53Mode, -1);
    EXPECT_EQ(values.machineType, -1);
    EXPECT_EQ(values.restoreTransformation, 2);
    EXPECT_EQ(values.language, -1);

    ConfigModel model(questions_, ActiveState());
    EXPECT_EQ(model.Kind(), 7);
    // An unselected choice leaves the stored value alone; writing the -1 would destroy settings
    // this dialog cannot show.
    StoreGeneralValues(values, settings);
    EXPECT_EQ(settings.ModalG53, 9);
    EXPECT_EQ(settings.MachineType, 7);
    EXPECT_EQ(settings.Language, "Klingon");
    model.Commit();
    EXPECT_TRUE(OnDiskHas("MachineType=7"));
    EXPECT_TRUE(OnDiskHas("ModalG53=9"));
    EXPECT_TRUE(OnDiskHas("Language=Klingon"));
    EXPECT_TRUE(GetAxisMap().HasLetter(kZ)); // the mill's letters under kind 7

    // A stored language is found letter case aside; a pick is stored by its catalog's name.
    for (const char* stored : {"deutsch", "DEUTSCH", "Deutsch"})
        EXPECT_EQ(FindNoCase({"English", "Deutsch"}, stored), 1) << stored;
    // The Ç has to match its small form, so the comparison cannot stop at ASCII letters.
    EXPECT_EQ(FindNoCase({"Deutsch", "Français"}, "FRANÇAIS"), 1);
    EXPECT_EQ(FindNoCase({"English"}, ""), -1);
    settings.Language = "deutsch";
    // "deutsch" selects entry 1, and storing that entry writes the list's spelling, which replaces
    // the old one.
    values = LoadGeneralValues(settings, {"English", "Deutsch"});
    StoreGeneralValues(values, settings);
    EXPECT_EQ(settings.Language, "Deutsch");
}

} // namespace
} // namespace talvex::test
