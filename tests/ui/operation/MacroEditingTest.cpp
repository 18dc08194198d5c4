// The macro dialog's editing without its window, on a scripted editor, folder chooser and
// hotkeys in a private configuration: a missing, an unreadable and a written file, a write that
// fails, Cancel, and the folders stored on OK.
#include "ui/operation/MacroEditing.h"

#include "core/Directories.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "interp/MacroTable.h"
#include "machine/MachineStateFixture.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Positions in the macro table, whose files are M6.txt and User01.txt.
constexpr int kM6 = 3, kUser01 = 36;

// Takes the place of the editor window, the folder chooser, the message box and the hotkey switch.
// It answers from a script and records each text, message and hotkey state, so a test can check
// afterwards what the user would have seen.
class ScriptedMacroEdit : public MacroEditPort {
public:
    // Each editor run takes the next reply: a text is typed and saved, nothing is Cancel.
    bool RunEditor(std::string& text) override
    {
        shown.push_back(text);
        // The state during the editor run is kept separately, because the hotkeys are restored by
        // the time the test can look.
        hotkeysInEditor.push_back(hotkeys);
        // An empty script counts as Cancel, so a retry the test did not expect ends instead of
        // looping for ever.
        if (replies.empty())
            return false;
        const std::optional<std::string> reply = replies.front();
        replies.pop_front();
        if (!reply)
            return false;
        text = *reply;
        return true;
    }
    std::optional<std::string> ChooseFolder(const std::string& start, const std::string& message) override
    {
        // Records the message together with the start folder, so one comparison covers both.
        chooser.push_back(message + " at " + start);
        return chosen;
    }
    bool HotkeysEnabled() override { return hotkeys; }
    void EnableHotkeys(bool on) override { hotkeys = on; }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }

    std::deque<std::optional<std::string>> replies;
    std::vector<std::string> shown, chooser, messages;
    std::vector<bool> hotkeysInEditor;
    std::optional<std::string> chosen;
    bool hotkeys = true;
};

// Gives each test a private configuration with an existing macro folder. The folders are set both
// in the machine settings, which are stored, and in the ones in force.
class MacroEditingTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        GetMachineSettings().MacroDir = "macros";
        GetMachineSettings().IconDir = "icons";
        SetMacroDir("macros");
        SetIconDir("icons");
        // Only the macro folder is created, because saving a macro does not create a missing
        // folder.
        fs::create_directories(Macros());
    }
    void TearDown() override
    {
        // The folders in force belong to the whole process, so they are put back before the next
        // test.
        SetMacroDir("macros");
        SetIconDir("icons");
        MachineStateFixture::TearDown();
    }
    // The relative name "macros" is resolved against the configuration folder.
    fs::path Macros() const { return dir_.Config() / "macros"; }

    ScriptedMacroEdit port_;
};

TEST_F(MacroEditingTest, AMissingFileOpensEmptyAndSaveCreatesItWithLfLineEnds)
{
    MacroEditing editing(port_);
    // The text mixes all three line ends, CR LF, a lone CR and LF; the file must hold LF only. The
    // umlaut checks that the text stays UTF-8.
    port_.replies = {"#LABEL \"Wechsel für T\"\r\nM6\rG0 Z0\n"};
    EXPECT_TRUE(editing.EditMacro(kM6));
    EXPECT_EQ(port_.shown, (std::vector<std::string>{""}));
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M6.txt"), "#LABEL \"Wechsel für T\"\nM6\nG0 Z0\n");
    // The description is taken from the #LABEL line without its quotes, and is up to date straight
    // after the save.
    EXPECT_EQ(GetMacroDescription(kM6), "Wechsel für T");
    EXPECT_TRUE(editing.MacrosChanged());
    EXPECT_TRUE(LogHas("Create Macro_File: " + (Macros() / "M6.txt").string()));

    // Read back as written; a file of the 8-bit code page shows as its text.
    dir_.Write("config/macros/User01.txt", "(Fr\xe4sen)\n");
    // Both runs are cancelled, since only the texts offered to the editor matter here.
    port_.replies = {std::nullopt, std::nullopt};
    editing.EditMacro(kM6);
    editing.EditMacro(kUser01);
    EXPECT_EQ(port_.shown[1], "#LABEL \"Wechsel für T\"\nM6\nG0 Z0\n");
    // The byte E4 is no valid UTF-8 in this place, so it is read as the code page's letter and
    // reaches the editor as UTF-8.
    EXPECT_EQ(port_.shown[2], "(Fräsen)\n");
}

// A failed write must not lose what was typed: after the message the editor opens again with the
// same text, until a write works or the user cancels.
TEST_F(MacroEditingTest, AFailedWriteOffersTheTextAgainUntilCancelled)
{
    MacroEditing editing(port_);
    // The folder does not exist, so the file cannot be created in it.
    editing.macroField = (dir_.Root() / "gone").string();
    port_.replies = {"G0 X1\n", std::nullopt};
    EXPECT_FALSE(editing.EditMacro(kM6));
    const std::string path = (dir_.Root() / "gone" / "M6.txt").string();
    // The first run shows an empty text for the missing file, the second the text that could not
    // be written.
    EXPECT_EQ(port_.shown, (std::vector<std::string>{"", "G0 X1\n"}));
    EXPECT_EQ(port_.messages, (std::vector<std::string>{"Edit Macro: The macro file " + path +
                                                        " could not be written: No such file or directory"}));
    EXPECT_TRUE(LogHas("Could not create Macro_File: " + path));
    // The flag is set by a successful write, not by an attempt.
    EXPECT_FALSE(editing.MacrosChanged());

    // A second try that works.
    fs::create_directories(dir_.Root() / "gone");
    // The same object is used again, so the earlier failure must leave nothing behind that blocks
    // a save.
    port_.replies = {"G0 X2\n"};
    EXPECT_TRUE(editing.EditMacro(kM6));
    EXPECT_EQ(TempConfigDir::Read(path), "G0 X2\n");
    EXPECT_TRUE(editing.MacrosChanged());
}

// A folder that takes no new file: the file there stays as it was, the text is offered again.
TEST_F(MacroEditingTest, AReadOnlyFolderKeepsTheFileAndOffersTheTextAgain)
{
    dir_.Write("config/macros/M6.txt", "old\n");
    // The outcome, the flag, the shown texts and the first message are packed into one string,
    // because the helper hands back only text.
    const std::optional<std::string> answer = InReadOnlyFolder(Macros(), [&] {
        MacroEditing editing(port_);
        // The first reply meets the failed write, the second cancels the editor that is offered
        // again.
        port_.replies = {"new\n", std::nullopt};
        const bool written = editing.EditMacro(kM6);
        return std::string(written ? "written" : "kept") + (editing.MacrosChanged() ? " changed|" : "|") +
               testing::PrintToString(port_.shown) + "|" + (port_.messages.empty() ? "" : port_.messages[0]);
    });
    ASSERT_TRUE(answer);
    const std::string path = (Macros() / "M6.txt").string();
    // The reason is the system's: a read-only mount for root, no permission otherwise.
    const std::string told = "kept|{ \"old\\n\", \"new\\n\" }|Edit Macro: The macro file " + path +
                             " could not be written: ";
    // Compares only the part up to the reason, as the wording after it depends on the system; the
    // next check makes sure that some reason follows.
    EXPECT_EQ(answer->substr(0, told.size()), told);
    EXPECT_GT(answer->size(), told.size());
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M6.txt"), "old\n");
    // Only M6.txt may be in the folder, so a failed write must not leave a second file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Macros()), fs::directory_iterator()), 1);
}

// A full disk is told as one, and the message list keeps the file after the box.
TEST_F(MacroEditingTest, AFullDiskIsToldWithTheFileInTheBoxAndTheMessageList)
{
    dir_.Write("config/macros/M6.txt", "old\n");
    const std::optional<std::string> answer = OnAFullDisk([&] {
        MessageRing messages;
        RegisterMessageList(&messages);
        MacroEditing editing(port_);
        // The new text has to fail on the disk once and is then dropped by Cancel, which leaves
        // one message to compare.
        port_.replies = {"new\n", std::nullopt};
        editing.EditMacro(kM6);
        std::string text;
        for (const std::string& message : port_.messages)
            text += message + "|";
        for (int i = 0; i < messages.Count(); ++i)
            text += "list " + messages.LineAt(i) + "|";
        return text;
    });
    ASSERT_TRUE(answer);
    const std::string path = (Macros() / "M6.txt").string();
    // The box adds its caption and "The macro file" in front, while the line in the list starts
    // with the path.
    EXPECT_EQ(*answer, "Edit Macro: The macro file " + path + " could not be written: the disk is full|list " + path +
                           " could not be written: the disk is full|");
    // The old content must survive, so the file may not be emptied before the new text is safely
    // written.
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M6.txt"), "old\n");
}

// An existing file that cannot be read is not opened: a save of the empty editor would wipe it.
TEST_F(MacroEditingTest, AnUnreadableFileOpensNoEditor)
{
    // A folder with the macro file's name exists but cannot be read as a file, which is not the
    // same as a missing file.
    fs::create_directory(Macros() / "M6.txt");
    dir_.Write("config/macros/M3.txt", std::string("\xff\xfe\x41", 3)); // UTF-16 of odd length
    MacroEditing editing(port_);
    EXPECT_FALSE(editing.EditMacro(kM6));
    // Position 0 is M3, whose file was written above with a byte order mark and half a character.
    EXPECT_FALSE(editing.EditMacro(0));
    EXPECT_TRUE(port_.shown.empty());
    EXPECT_EQ(port_.messages,
              (std::vector<std::string>{"Edit Macro: Cannot open file " + (Macros() / "M6.txt").string(),
                                        "Edit Macro: Cannot open file " + (Macros() / "M3.txt").string()}));
    // The bytes are compared unchanged: a file that cannot be shown must not be converted or
    // rewritten either.
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M3.txt"), std::string("\xff\xfe\x41", 3));
    // Giving up before the editor opens must leave the hotkeys on as well.
    EXPECT_TRUE(port_.hotkeys);
}

// The hotkeys are off while the editor runs, so that typing cannot trigger them. Afterwards they
// return to their earlier state, which may have been off, and are not simply switched on.
TEST_F(MacroEditingTest, CancelWritesNothingAndTheHotkeysComeBackAsTheyWere)
{
    dir_.Write("config/macros/M6.txt", "old\n");
    MacroEditing editing(port_);
    for (const bool before : {true, false}) {
        port_.hotkeys = before;
        port_.replies = {std::nullopt};
        EXPECT_FALSE(editing.EditMacro(kM6));
        EXPECT_EQ(port_.hotkeys, before);
    }
    // Both runs saw them off, whichever state they started from.
    EXPECT_EQ(port_.hotkeysInEditor, (std::vector<bool>{false, false}));
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M6.txt"), "old\n");
    EXPECT_FALSE(editing.MacrosChanged());
    // After a save, Cancel leaves the flag set.
    port_.replies = {"new\n", std::nullopt};
    // The first call saves and the second is cancelled, so the flag tells whether anything was
    // written since the dialog opened, not how the last run ended.
    editing.EditMacro(kM6);
    editing.EditMacro(kM6);
    EXPECT_TRUE(editing.MacrosChanged());
    EXPECT_EQ(TempConfigDir::Read(Macros() / "M6.txt"), "new\n");
}

// "Edit Macro" opens the file in the folder the field names; the descriptions stay with the
// stored folder until OK.
TEST_F(MacroEditingTest, TheFileComesFromTheFieldAndOkStoresBothFolders)
{
    // A second folder next to the stored one, so that it is clear which of the two each step uses.
    fs::create_directories(dir_.Config() / "other");
    MacroEditing editing(port_);
    // The fields start with the stored relative names, not with the full paths.
    EXPECT_EQ(editing.macroField, "macros");
    EXPECT_EQ(editing.iconField, "icons");
    editing.macroField = "other";
    port_.replies = {"#LABEL Elsewhere\n"};
    ASSERT_TRUE(editing.EditMacro(kUser01));
    EXPECT_TRUE(fs::exists(dir_.Config() / "other" / "User01.txt"));
    // The label was written to "other", but the stored folder has no User01.txt, so the built-in
    // description still holds.
    EXPECT_EQ(GetMacroDescription(kUser01), "User defined macro #1");

    editing.iconField = "pictures";
    // Puts both fields in force, reads the descriptions again from the new folder and writes the
    // parameter file.
    editing.StoreFolders();
    EXPECT_EQ(GetMacroDir(), (dir_.Config() / "other").string());
    EXPECT_EQ(GetIconDir(), (dir_.Config() / "pictures").string());
    EXPECT_EQ(GetMacroDescription(kUser01), "Elsewhere");
    // The file keeps the relative name and CR LF line ends, while GetMacroDir returns the full
    // path.
    EXPECT_NE(OnDisk().find("MacroDir=other\r\n"), std::string::npos) << OnDisk();
    EXPECT_NE(OnDisk().find("IconDir=pictures\r\n"), std::string::npos);
    EXPECT_TRUE(port_.messages.empty());
}

// Without OK nothing is stored; a write failure of the parameter file is told, the folders stay
// in force.
TEST_F(MacroEditingTest, FoldersAreStoredOnlyOnOkAndAFailedWriteIsTold)
{
    {
        // Destroyed without StoreFolders, as on Cancel, so its field must have no effect.
        MacroEditing cancelled(port_);
        cancelled.macroField = "elsewhere";
    }
    EXPECT_EQ(GetMacroDir(), Macros().string());
    EXPECT_EQ(OnDisk().find("MacroDir=elsewhere"), std::string::npos);

    fs::remove(dir_.Config() / "ParameterTable.txt");
    // A folder in place of the parameter file makes the write fail for any user, root included.
    fs::create_directory(dir_.Config() / "ParameterTable.txt");
    MacroEditing editing(port_);
    editing.macroField = "elsewhere";
    editing.StoreFolders();
    ASSERT_EQ(port_.messages.size(), 1u);
    // Finding the text at position 0 means the message starts with it; the system's reason after
    // it is left open.
    EXPECT_EQ(port_.messages[0].rfind("System error!: Could not write Parameterfile.\n" +
                                          (dir_.Config() / "ParameterTable.txt").string() + ": ",
                                      0),
              0u)
        << port_.messages[0];
    // The new folder is in force although it could not be stored, so it holds for this run of the
    // program.
    EXPECT_EQ(GetMacroDir(), (dir_.Config() / "elsewhere").string());
    fs::remove(dir_.Config() / "ParameterTable.txt");
}

// A chosen folder up to three levels below the configuration folder is kept as a relative name,
// such as a/b/c. One level deeper, a/b/c/d is kept as a full path. Cancelling the chooser leaves
// the field alone.
TEST_F(MacroEditingTest, AChosenFolderNearTheConfigurationIsKeptRelative)
{
    const struct {
        std::optional<std::string> chosen; // below the configuration folder
        std::string field;
    } cases[] = {
        {"macros", "macros"},
        {"a/b/c", "a/b/c"},
        {"a/b/c/d", "(absolute)"},
        {std::nullopt, "start"},
    };
    for (const auto& c : cases) {
        MacroEditing editing(port_);
        editing.macroField = "start";
        port_.chosen = c.chosen ? std::optional((dir_.Config() / *c.chosen).string()) : std::nullopt;
        port_.chooser.clear();
        editing.ChooseMacroFolder();
        const std::string expected = c.field == "(absolute)" ? (dir_.Config() / *c.chosen).string() : c.field;
        EXPECT_EQ(editing.macroField, expected);
        // The chooser opens at the folder named in the field, made absolute first. This holds for
        // the cancelled case too.
        EXPECT_EQ(port_.chooser, (std::vector<std::string>{"Select macro directory at " +
                                                           (dir_.Config() / "start").string()}));
    }
    MacroEditing editing(port_);
    port_.chosen = (dir_.Config() / "icons2").string();
    editing.ChooseIconFolder();
    EXPECT_EQ(editing.iconField, "icons2");
    EXPECT_EQ(port_.chooser.back(), "Select macro icon directory at " + (dir_.Config() / "icons").string());
    // Choosing changes only the field; the folder in force stays until StoreFolders.
    EXPECT_EQ(GetIconDir(), (dir_.Config() / "icons").string());
}

} // namespace
} // namespace talvex::test
