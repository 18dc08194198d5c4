// The hotkeys file: export as version 3, the reading of versions 1 to 3, merges, refused
// versions and entries, on the process-wide "Hotkeys.txt" and "GuiSettings.txt" objects of a
// private configuration folder.
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "input/Hotkeys.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex {
namespace {

using test::TempConfigDir;
using TableRows = std::vector<std::string>;

// Action numbers.
constexpr int kJogXPlus = 0, kJogXMinusSlow = 17, kFeedHold = 48, kFeedResume = 49, kToggleM3 = 50,
              kToggleM4 = 51, kRewind = 55;
// A modifier value, not an action number; the export test finds it again as "HK_Mod_00=2".
constexpr int kCtrl = 2;

// The file's lines joined with "\n" (the program writes CR LF).
std::string FileText(const std::vector<std::string>& lines)
{
    std::string text;
    // The last line gets its CR LF too, so the result can be compared byte for byte with a file on
    // disk. An empty list gives an empty file.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Each test gets its own fixture object and so an empty `table`, but the two parameter files and
// the three handlers outlive it. SetUp therefore redirects questions, message boxes and log lines
// into vectors of the fixture, and TearDown undoes this and closes the files. Tests usually call
// Files(), then import or export, and compare Table() and OnDisk() with literal text.
class HotkeysFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `answer` is read when the question is asked, so a test can change the reply between two
        // imports.
        previousQuestion = SetQuestionHandler([this](std::string_view caption, std::string_view text) {
            questions.push_back(std::string(caption) + "|" + std::string(text));
            return answer;
        });
        previousMessage = SetMessageBoxHandler(
            [this](std::string_view, std::string_view text) { messages.emplace_back(text); });
        previousSink = SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override
    {
        // The handlers capture `this`, so they have to be gone before the fixture is destroyed; a
        // later call would otherwise write into dead vectors.
        SetLogSink(previousSink);
        SetMessageBoxHandler(previousMessage);
        SetQuestionHandler(previousQuestion);
        // These objects are shared by the whole process. Closing them keeps one test's files from
        // staying open into the next test, which has a folder of its own.
        HotkeysTxt().Close();
        GuiSettingsTxt().Close();
    }

    static ParaFile& HotkeysTxt() { return GetParameterFile(ParamFile::Hotkeys); }
    static ParaFile& GuiSettingsTxt() { return GetParameterFile(ParamFile::GuiSettings); }
    // Writes the two files and opens their process-wide objects.
    void Files(const std::vector<std::string>& hotkeys, const std::vector<std::string>& guiSettings = {})
    {
        // Both files are written before either is opened, and a test may call this again for its
        // next case. A failed ASSERT returns from this helper only, not from the test that called
        // it.
        dir.Write("config/Hotkeys.txt", FileText(hotkeys));
        dir.Write("config/GuiSettings.txt", FileText(guiSettings));
        ASSERT_TRUE(OpenParameterFile(HotkeysTxt(), "Hotkeys.txt"));
        ASSERT_TRUE(OpenParameterFile(GuiSettingsTxt(), "GuiSettings.txt"));
    }
    std::string OnDisk() const
    {
        // Reads the file itself instead of asking the ParaFile object, so a comparison shows what
        // was really stored. The substitute for a missing file has no CR LF and can't equal any
        // FileText() of one or more lines.
        return TempConfigDir::Read(dir.Config() / "Hotkeys.txt").value_or("<missing>");
    }

    // One line per assignment: action, kind and what identifies the input.
    TableRows Table() const
    {
        // Rows come out by action number and, within an action, by position, so expected tables
        // have to be listed in that order whatever the order of the assignments was.
        TableRows rows;
        for (int a = 0; a < table.GetActionCount(); ++a) {
            HotkeyAssignment entry;
            // The number of assignments per action is not asked for: GetAssignment returning false
            // ends the inner loop.
            for (int e = 0; table.GetAssignment(a, e, entry); ++e) {
                std::string row = std::to_string(a) + " ";
                switch (entry.kind) {
                case HotkeyKind::Key:
                    row += "key " + std::to_string(entry.keyCode) + "/" + std::to_string(entry.modifiers) +
                           " " + entry.keyName;
                    break;
                case HotkeyKind::Signal:
                    row += "signal " + std::to_string(entry.signal);
                    break;
                case HotkeyKind::RemoteButton:
                    row += "usb " + std::to_string(entry.button);
                    break;
                case HotkeyKind::FunctionButton:
                    row += "fbutton " + std::to_string(entry.button);
                    break;
                // An unexpected kind still produces a row, so it fails a comparison instead of
                // vanishing from it.
                default:
                    row += "kind " + std::to_string(entry.kind);
                    break;
                }
                // For kinds other than a signal, `signal` has to be -1. Any other value lengthens
                // the row, so every comparison of Table() checks this as well.
                if (entry.kind != HotkeyKind::Signal && entry.signal != -1)
                    row += " with signal " + std::to_string(entry.signal);
                rows.push_back(row);
            }
        }
        return rows;
    }
    // The log lines that contain the text.
    TableRows LogWith(const std::string& text) const
    {
        TableRows found;
        // Cuts each match after its first space, which removes the word that stands before the
        // message. A line without a space is kept whole, because npos + 1 wraps to 0.
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                found.push_back(line.substr(line.find(' ') + 1));
        return found;
    }

    TempConfigDir dir;
    Hotkeys table;
    TableRows questions, messages, log;
    // The reply to every question unless a test changes it: true lets an input move to the new
    // action.
    bool answer = true;
    QuestionHandler previousQuestion;
    MessageBoxHandler previousMessage;
    LogSink previousSink;
};

TEST_F(HotkeysFileTest, ExportWritesEveryAssignmentAsANumberedEntryWithTheKeysOfItsKind)
{
    // This line is absent from the expected file below: with true as its first argument,
    // ExportFile leaves nothing of the old content. The test that exports with false shows the
    // other case.
    Files({"Unrelated=7"});
    // Despite its name, ReassignKey adds to an action: the three calls leave action 0 with three
    // assignments side by side.
    table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeKey('A', kCtrl, "\"A\""));
    table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeSignal(12));
    table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeRemoteButton(33));
    table.ReassignKey(kJogXMinusSlow, HotkeyAssignment::MakeKey(344, 0, "F5"));
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeFunctionButton(2));
    table.ExportFile(true, HotkeysTxt());

    // One counter runs through all actions, so action 0 takes entries 00 to 02, action 17 entry 03
    // and action 48 entry 04. Kind 1 has Char, Code and Mod, kind 2 has SigNum, kinds 3 and 4
    // share Key. The code 65 is 'A'.
    EXPECT_EQ(OnDisk(),
              FileText({"HK_File_Version=3", "HK_Actnum_00=0",  "HK_Type_00=1",   "HK_Char_00=\"A\"",
                        "HK_Code_00=65",     "HK_Mod_00=2",     "HK_Actnum_01=0", "HK_Type_01=2",
                        "HK_SigNum_01=12",   "HK_Actnum_02=0",  "HK_Type_02=3",   "HK_Key_02=33",
                        "HK_Actnum_03=17",   "HK_Type_03=1",    "HK_Char_03=F5",  "HK_Code_03=344",
                        "HK_Mod_03=0",       "HK_Actnum_04=48", "HK_Type_04=4",   "HK_Key_04=2"}));

    // Read back into an emptied table: the same assignments, non-signals without a signal.
    const TableRows before = Table();
    // Without this the comparison would also pass if the import did nothing.
    table.ClearAll();
    ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(Table(),
              (TableRows{"0 key 65/2 \"A\"", "0 signal 12", "0 usb 33", "17 key 344/0 F5", "48 fbutton 2"}));
    EXPECT_TRUE(questions.empty());
}

TEST_F(HotkeysFileTest, EntryHundredAndUpHasThreeDigits)
{
    Files({});
    // Entries 00 to 100 get the buttons 100 to 200, so the last one is the first whose number
    // needs three digits.
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(table.ReassignKey(kRewind, HotkeyAssignment::MakeRemoteButton(100 + i)));
    table.ExportFile(true, HotkeysTxt());
    // The leading CR LF ties the match to the start of a line, and the run of three lines fixes
    // the order of the keys.
    EXPECT_NE(OnDisk().find("\r\nHK_Actnum_100=55\r\nHK_Type_100=3\r\nHK_Key_100=200\r\n"),
              std::string::npos);
    table.ClearAll();
    table.ImportFile(false, HotkeysTxt());
    // The reader has to build the three-digit names too; if it stopped at 99, this would be 100.
    EXPECT_EQ(Table().size(), 101u);
}

TEST_F(HotkeysFileTest, ExportIntoASectionThatHeldMoreEntriesLeavesNoneOfTheOldOnes)
{
    Files({});
    const auto path =
        dir.Write("export.txt", FileText({"Other=1", "HK_File_Version=3", "HK_Actnum_00=50", "HK_Type_00=3",
                                          "HK_Key_00=5", "HK_Actnum_01=51", "HK_Type_01=3", "HK_Key_01=6",
                                          "HK_Actnum_02=55", "HK_Type_02=3", "HK_Key_02=7", "After=2"}));
    ParaFile target(ParaFile::kUpdate);
    ASSERT_TRUE(target.Open(path));
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeRemoteButton(9));
    // With false the lines around the section survive, which the searches for "Other=1" and
    // "After=2" check.
    table.ExportFile(false, target);

    const std::string written = TempConfigDir::Read(path).value_or("");
    EXPECT_NE(written.find("Other=1\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("After=2\r\n"), std::string::npos) << written;
    // A leftover entry 01 would follow the new entry 00 without a gap, so the next import would
    // take it for a valid assignment.
    EXPECT_EQ(written.find("HK_Actnum_01"), std::string::npos) << written;
    table.ClearAll();
    // A second object opened from the path, so the import depends on the file and not on what
    // `target` still holds in memory.
    ParaFile reread(ParaFile::kUpdate);
    ASSERT_TRUE(reread.Open(path));
    table.ImportFile(false, reread);
    EXPECT_EQ(Table(), (TableRows{"48 usb 9"}));
}

TEST_F(HotkeysFileTest, Version3ReadsUpToTheFirstGapAndSkipsIncompleteOrUnknownEntries)
{
    struct Case {
        const char* what;
        std::vector<std::string> file;
        TableRows table;
        TableRows logged;
    };
    // In the first case entry 02 is missing, so entry 03 is never reached and nothing is logged.
    // In the second, entry 01 has just its action number, yet it counts as present: it is dropped
    // with a log line and reading goes on to entry 03. The third has one refused value per rule,
    // followed by a valid entry that must still arrive.
    const Case cases[] = {
        {"entries 0, 1, 3",
         {"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=3", "HK_Key_00=1", "HK_Actnum_01=49",
          "HK_Type_01=3", "HK_Key_01=2", "HK_Actnum_03=50", "HK_Type_03=3", "HK_Key_03=3"},
         {"48 usb 1", "49 usb 2"},
         {}},
        {"a signal entry without its number, an entry without a kind, an unknown kind",
         {"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=2", "HK_Actnum_01=49", "HK_Actnum_02=50",
          "HK_Type_02=7", "HK_Key_02=4", "HK_Actnum_03=51", "HK_Type_03=2", "HK_SigNum_03=77"},
         {"51 signal 77"},
         {"Hotkeys: entry 0 dropped: a key of kind 2 is missing", "Hotkeys: entry 1 dropped: no kind",
          "Hotkeys: entry 2 dropped: unknown kind 7"}},
        {"inputs the table refuses",
         {"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=2", "HK_SigNum_00=5000", "HK_Actnum_01=49",
          "HK_Type_01=3", "HK_Key_01=0", "HK_Actnum_02=0", "HK_Type_02=4", "HK_Key_02=1", "HK_Actnum_03=139",
          "HK_Type_03=3", "HK_Key_03=8", "HK_Actnum_04=50", "HK_Type_04=4", "HK_Key_04=4", "HK_Actnum_05=51",
          "HK_Type_05=4", "HK_Key_05=3"},
         {"51 fbutton 3"},
         {"Hotkeys: entry 0 dropped: input signal 5000 outside 0..2047",
          "Hotkeys: entry 1 dropped: USB button code 0",
          "Hotkeys: entry 2 dropped: function button on the motion action \"Jog X+\"",
          "Hotkeys: entry 3 dropped: action 139 outside 0..138",
          "Hotkeys: entry 4 dropped: function button 4 outside 1..3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files(c.file);
        // The log grows across the cases; without this, the lines of earlier cases would be
        // compared again.
        log.clear();
        // No expected table contains this key, so each case also shows that an import without
        // "KeepExisting" empties the table first. Action 51 is used by the later cases too, where
        // only the file's entry may remain.
        table.ReassignKey(kToggleM4, HotkeyAssignment::MakeKey('Q', 0)); // replaced
        ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
        EXPECT_EQ(Table(), c.table);
        EXPECT_EQ(LogWith("Hotkeys: entry"), c.logged);
        EXPECT_EQ(OnDisk(), FileText(c.file)) << "a versioned file is not rewritten";
    }
}

TEST_F(HotkeysFileTest, KeepExistingAddsToTheTableAndStoresTheUnion)
{
    Files({"HK_File_Version=3"});
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeSignal(20));
    const auto path = dir.Write(
        "settings.txt", FileText({"KeepExisting=1", "HK_File_Version=3", "HK_Actnum_00=49", "HK_Type_00=1",
                                  "HK_Char_00=\"B\"", "HK_Code_00=66", "HK_Mod_00=4"}));
    ParaFile merge(ParaFile::kUpdate);
    ASSERT_TRUE(merge.Open(path));
    ASSERT_TRUE(table.ImportFile(false, merge));
    EXPECT_EQ(Table(), (TableRows{"48 signal 20", "49 key 66/4 \"B\""}));
    // The import read "settings.txt", but the union is stored in "Hotkeys.txt". Entries are
    // numbered afresh: action 48 comes first, so the merged entry 00 becomes 01.
    EXPECT_EQ(OnDisk(), FileText({"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=2", "HK_SigNum_00=20",
                                  "HK_Actnum_01=49", "HK_Type_01=1", "HK_Char_01=\"B\"", "HK_Code_01=66",
                                  "HK_Mod_01=4"}));
}

TEST_F(HotkeysFileTest, FunctionButtonsOnlyTakesKindFourAndWritesNothing)
{
    // One entry of each kind, so everything except entry 03 has to be passed over.
    const std::vector<std::string> file = {
        "HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=1",    "HK_Char_00=x",   "HK_Code_00=88",
        "HK_Mod_00=0",       "HK_Actnum_01=49", "HK_Type_01=2",    "HK_SigNum_01=3", "HK_Actnum_02=50",
        "HK_Type_02=3",      "HK_Key_02=9",     "HK_Actnum_03=51", "HK_Type_03=4",   "HK_Key_03=1"};
    Files(file);
    // This key is missing afterwards: the restriction applies to what is read, while the table is
    // still emptied as a whole.
    table.ReassignKey(kRewind, HotkeyAssignment::MakeKey('Q', 0));
    ASSERT_TRUE(table.ImportFile(true, HotkeysTxt()));
    EXPECT_EQ(Table(), (TableRows{"51 fbutton 1"}));
    EXPECT_EQ(OnDisk(), FileText(file));

    // A legacy file too stays as it is.
    const std::vector<std::string> legacy = {"ExtraFile=1", "HK_SignalType_48=16", "HotFunctionKey_48=2"};
    Files(legacy);
    ASSERT_TRUE(table.ImportFile(true, HotkeysTxt()));
    EXPECT_EQ(Table(), (TableRows{"48 fbutton 2"}));
    EXPECT_EQ(OnDisk(), FileText(legacy));
}

TEST_F(HotkeysFileTest, LegacyLayoutsAreReadPerActionAndRewrittenAsVersion3)
{
    // Action 48: a key, a signal, a USB button and a function button; 49 the older form of a
    // signal, 50 of a key; 51 a key code of 0 ends the action; 55 a key without its code gives
    // its signal still.
    const std::vector<std::string> legacy = {
        "HK_SignalType_48=30", "Hotkey_Code_48=65",  "Hotkey_Mask_48=2",    "Hotkey_Char_48=\"A\"",
        "HotHkey_Code_48=11",  "HotRkey_Code_48=21", "HotFunctionKey_48=1", "Hotkey_IsHard_49=1",
        "HotHkey_Code_49=12",  "Hotkey_IsHard_50=0", "Hotkey_Code_50=344",  "Hotkey_Mask_50=0",
        "Hotkey_Char_50=F5",   "HK_SignalType_51=6", "Hotkey_Code_51=0",    "Hotkey_Mask_51=0",
        "Hotkey_Char_51=?",    "HotHkey_Code_51=13", "HK_SignalType_55=6",  "Hotkey_Mask_55=0",
        "Hotkey_Char_55=?",    "HotHkey_Code_55=14", "HK_SignalType_119=8", "HotRkey_Code_119=99"};
    // "HK_SignalType" is a sum of 2 for a key, 4 for a signal, 8 for a USB button and 16 for a
    // function button: 30 on action 48 gives all four rows. Action 51 has 6, but its key code 0
    // also costs it signal 13, while action 55, with no code line, keeps signal 14. Action 119
    // yields no row.
    const TableRows expected = {"48 key 65/2 \"A\"", "48 signal 11",    "48 usb 21",   "48 fbutton 1",
                                "49 signal 12",      "50 key 344/0 F5", "55 signal 14"};
    const std::string rewritten = FileText(
        {"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=1",    "HK_Char_00=\"A\"", "HK_Code_00=65",
         "HK_Mod_00=2",       "HK_Actnum_01=48", "HK_Type_01=2",    "HK_SigNum_01=11",  "HK_Actnum_02=48",
         "HK_Type_02=3",      "HK_Key_02=21",    "HK_Actnum_03=48", "HK_Type_03=4",     "HK_Key_03=1",
         "HK_Actnum_04=49",   "HK_Type_04=2",    "HK_SigNum_04=12", "HK_Actnum_05=50",  "HK_Type_05=1",
         "HK_Char_05=F5",     "HK_Code_05=344",  "HK_Mod_05=0",     "HK_Actnum_06=55",  "HK_Type_06=2",
         "HK_SigNum_06=14"});

    {
        SCOPED_TRACE("version 2: \"Hotkeys.txt\" with \"ExtraFile\"");
        std::vector<std::string> file = legacy;
        // The presence of "ExtraFile" selects the layout; its value here is arbitrary, and other
        // tests use 1.
        file.insert(file.begin(), "ExtraFile=whatever");
        // The settings file holds a decoy: were it read, action 48 would show key 66 instead of
        // 65.
        Files(file, {"HK_SignalType_48=2", "Hotkey_Code_48=66", "Hotkey_Mask_48=0", "Hotkey_Char_48=B"});
        ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
        EXPECT_EQ(Table(), expected);
        EXPECT_EQ(OnDisk(), rewritten);
    }
    {
        SCOPED_TRACE("version 1: the keys in \"GuiSettings.txt\"");
        std::vector<std::string> settings = legacy;
        settings.insert(settings.begin(), "LanguageFile=en");
        // Now the decoy is in "Hotkeys.txt", which lacks "ExtraFile". The import is handed this
        // file alone and reaches the settings through their process-wide object, which is why
        // Files() opens both. The result still goes to "Hotkeys.txt".
        Files({"HK_SignalType_49=2", "Hotkey_Code_49=66", "Hotkey_Mask_49=0", "Hotkey_Char_49=B"}, settings);
        ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
        EXPECT_EQ(Table(), expected);
        EXPECT_EQ(OnDisk(), rewritten);
    }
    {
        SCOPED_TRACE("only function buttons: an action with a key too gives nothing");
        // 18 is 2 + 16, a key and a function button, so action 48 is skipped whole; 16 on action
        // 49 is a function button alone.
        Files({"ExtraFile=1", "HK_SignalType_48=18", "Hotkey_Code_48=65", "Hotkey_Mask_48=0",
               "Hotkey_Char_48=A", "HotFunctionKey_48=1", "HK_SignalType_49=16", "HotFunctionKey_49=2"});
        ASSERT_TRUE(table.ImportFile(true, HotkeysTxt()));
        EXPECT_EQ(Table(), (TableRows{"49 fbutton 2"}));
    }
    EXPECT_TRUE(questions.empty());
}

TEST_F(HotkeysFileTest, AVersionItCannotReadLeavesTableAndFileAsTheyWere)
{
    // "nonsense" is treated like 0, while 4 and -1 are numbers outside the readable range and take
    // the other path below.
    for (const char* version : {"0", "4", "-1", "nonsense"}) {
        SCOPED_TRACE(version);
        const std::vector<std::string> file = {"KeepExisting=1", std::string("HK_File_Version=") + version,
                                               "HK_Actnum_00=49", "HK_Type_00=3", "HK_Key_00=5"};
        Files(file);
        messages.clear();
        log.clear();
        table.ClearAll();
        // Were the file read, "KeepExisting" would add "49 usb 5" to this row, so the single row
        // left shows that the refusal comes before any change.
        table.ReassignKey(kToggleM3, HotkeyAssignment::MakeRemoteButton(4));
        EXPECT_FALSE(table.ImportFile(false, HotkeysTxt()));
        EXPECT_EQ(Table(), (TableRows{"50 usb 4"}));
        EXPECT_EQ(OnDisk(), FileText(file));
        // The two kinds of refusal differ in how they are reported: 0 opens a message box, the
        // others write one log line and no box.
        const bool zero = std::string(version) == "0" || std::string(version) == "nonsense";
        if (zero) {
            EXPECT_EQ(messages,
                      (TableRows{"The given import file for Hotkeys has a wrong or too old format.\nNo "
                                 "conversiation is possible."}));
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(LogWith("cannot be read").size(), 1u);
        }
    }
}

TEST_F(HotkeysFileTest, AnInputTwiceInAFileAsksBeforeItMoves)
{
    // Entries 00 and 01 differ in name but share code 344 and modifier 4. That makes them the same
    // input: the name plays no part in the comparison.
    const std::vector<std::string> file = {"HK_File_Version=3", "HK_Actnum_00=48", "HK_Type_00=1",
                                           "HK_Char_00=F5",     "HK_Code_00=344",  "HK_Mod_00=4",
                                           "HK_Actnum_01=49",   "HK_Type_01=1",    "HK_Char_01=other name",
                                           "HK_Code_01=344",    "HK_Mod_01=4",     "HK_Actnum_02=51",
                                           "HK_Type_02=3",      "HK_Key_02=8"};
    Files(file);
    // Refusing leaves the key with action 48, which got it first, and drops entry 01 alone; entry
    // 02 is still read and the import returns true.
    answer = false;
    ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
    EXPECT_EQ(Table(), (TableRows{"48 key 344/4 F5", "51 usb 8"}));
    ASSERT_EQ(questions.size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the question's wording is left
    // open.
    EXPECT_EQ(questions[0].rfind("Re-assign hotkeys|This hotkey is already being used by Feed hold(48).", 0),
              0u)
        << questions[0];
    EXPECT_EQ(LogWith("Hotkeys: entry"),
              (TableRows{"Hotkeys: entry 1 dropped: its input stays with the action that holds it"}));

    // The second import empties the table and meets the same conflict again. This time the key
    // leaves action 48 for action 49 and carries the name given in entry 01.
    answer = true;
    ASSERT_TRUE(table.ImportFile(false, HotkeysTxt()));
    EXPECT_EQ(Table(), (TableRows{"49 key 344/4 other name", "51 usb 8"}));
}

} // namespace
} // namespace talvex
