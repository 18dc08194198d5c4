// The edit button and "Create NC-File" behind a recording window: the external and the built-in
// editor, and the teach-in log, with a temporary configuration and real files.
#include "ui/main/control/roads/ProgramEditing.h"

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
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Stands in for the window, but StartExternal runs a real child process. Its end callback is kept
// and runs only when a test calls FinishExternal, so the time between start and end is under the
// test's control.
class RecordingEditWindow : public EditWindowPort {
public:
    bool CheckRight(RightId right, bool silent) override
    {
        rightsAsked.push_back(std::to_string(right) + (silent ? " silent" : " told"));
        return !refused.count(right);
    }
    bool IsMachineRunning() override { return false; }
    void SuspendInputDevices() override { ++suspended; }
    void ResumeInputDevices() override { --suspended; }
    std::string LoadedProgram() override { return program; }
    void IgnoreNextFileEvent(bool ignore) override { calls.push_back(ignore ? "ignore next" : "ignore none"); }
    void LoadNcFile(const std::string& path) override { calls.push_back("load " + fs::path(path).filename().string()); }
    void ClearProgramList() override {}
    std::optional<std::string> RunEditor(const std::string& path, const std::optional<std::string>& text) override
    {
        editorTexts.push_back(text ? *text : "<file " + fs::path(path).filename().string() + ">");
        // The hook is taken out before it is called, so it runs at the first opening only. An
        // editor that opens again finds the file and rights as the hook left them.
        if (whileEditing)
            std::exchange(whileEditing, nullptr)();
        // No answer left means Cancel. This also ends the reopening after a refused or failed
        // save, since a test queues only the saves it wants.
        if (editorAnswers.empty())
            return std::nullopt;
        std::optional<std::string> answer = editorAnswers.front();
        editorAnswers.erase(editorAnswers.begin());
        return answer;
    }
    bool StartExternal(const std::vector<std::string>& argv, std::string& error,
                       std::function<void()> ended) override
    {
        // A failed start returns before anything is counted or kept, so externalStarts holds
        // successful starts only and no end callback is left behind.
        if (!external.Start(argv, error))
            return false;
        ++externalStarts;
        externalEnded = std::move(ended);
        return true;
    }
    // What the window's event loop does: the end of the editor is told once it has come.
    bool FinishExternal()
    {
        // Waits at most 1000 times 10 ms, about ten seconds, so a hanging editor fails the test
        // instead of blocking it.
        for (int i = 0; i < 1000 && !external.HasEnded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!external.HasEnded() || !externalEnded)
            return false;
        // The member is emptied before the call, so the callback could start another editor
        // without its new callback being lost, and the same end is never told twice.
        std::exchange(externalEnded, nullptr)();
        return true;
    }
    void ShowError(const std::string& text, const std::string&) override { errors.push_back(text); }
    bool AskYesNo(const std::string&, const std::string& text) override
    {
        // Only the first line of the question is kept, so the expected entries do not depend on
        // the details after it.
        calls.push_back("ask " + text.substr(0, text.find('\n')));
        return answer;
    }
    std::optional<Chosen> ChooseNewFile(const std::string&) override { return chosen; }
    ChangedFileChoice AskChangedFile(const std::string& path) override
    {
        calls.push_back("changed " + fs::path(path).filename().string());
        return changedChoice;
    }

    std::set<RightId> refused;
    std::vector<std::string> rightsAsked;
    bool answer = true;
    int suspended = 0;
    std::string program;
    std::optional<Chosen> chosen;
    std::vector<std::optional<std::string>> editorAnswers;
    std::vector<std::string> editorTexts, calls, errors;
    ChildProgram external;
    std::function<void()> externalEnded;
    int externalStarts = 0;
    std::function<void()> whileEditing; // another program at the file while the editor is open
    ChangedFileChoice changedChoice = ChangedFileChoice::kCancel;
};

class ProgramEditingTest : public ::testing::Test {
protected:
    // The order of the members matters: dirs has to exist before its data folder is passed to
    // editing. The clock is a lambda that reads "when" at each call, so the time set in the body
    // below still counts.
    ProgramEditingTest() : editing(window, [this] { return when; }, dirs.Data().string())
    {
        fs::create_directories(dirs.Data());
        fs::create_directories(Work());
        // 2026-01-03 14:05:09 local time.
        std::tm local{};
        // Years count from 1900 and months from 0, so 126 and 0 mean January 2026.
        local.tm_year = 126;
        local.tm_mon = 0;
        local.tm_mday = 3;
        local.tm_hour = 14;
        local.tm_min = 5;
        local.tm_sec = 9;
        // Leaves it to mktime to find out whether summer time applies, so the hour stays 14 in any
        // time zone.
        local.tm_isdst = -1;
        when = static_cast<std::int64_t>(std::mktime(&local));
    }
    ~ProgramEditingTest() override { GetGuiParameters() = GuiParameters{}; }
    // The blank in the folder name is deliberate: a path split at blanks on its way to the editor
    // would show up as more than one argument.
    fs::path Work() const { return dirs.Root() / "a b"; }
    void UseExternalEditor(const std::string& script)
    {
        const fs::path editor = dirs.Write("bin/editor with blank.sh", "#!/bin/sh\n" + script);
        // The script is started as a program of its own, so it needs the execute permission.
        fs::permissions(editor, fs::perms::owner_all);
        GetGuiParameters().externalEditor = true;
        GetGuiParameters().externalEditorPath = editor.string();
    }

    TempConfigDir dirs;
    RecordingEditWindow window;
    std::int64_t when = 0;
    ProgramEditing editing;
};

// Lines end in a bare carriage return, and the time is the one the fixture's constructor puts into
// "when". Tests compare it byte for byte with files and editor texts.
const std::string kHeader = "(NC-Program created by " + std::string(kProgramName) + ")\r(created 14:05:09 on 2026-01-03)\r%\r";

TEST_F(ProgramEditingTest, ExternalEditorGetsExactlyTheFileAndANewFileItsHeader)
{
    const fs::path record = dirs.Root() / "args.txt";
    // The script records its argument count and first argument. The expected "1" followed by the
    // full path proves that both blanks, in the folder and in "x y.nc", arrived unsplit.
    UseExternalEditor("printf '%s\\n' \"$#\" \"$1\" > '" + record.string() + "'\n");
    const std::string file = (Work() / "x y.nc").string();
    window.chosen = EditWindowPort::Chosen{file, Work().string()};
    editing.CreateNewFile();
    ASSERT_TRUE(window.FinishExternal());
    // The script never writes to its argument, so the header must come from CreateNewFile itself.
    EXPECT_EQ(TempConfigDir::Read(file), kHeader);
    EXPECT_EQ(TempConfigDir::Read(record), "1\n" + file + "\n");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load x y.nc"}));
    EXPECT_EQ(GetGuiParameters().ncFilePath, Work().string());
    EXPECT_EQ(window.suspended, 0);
}

TEST_F(ProgramEditingTest, ExternalEditRefusesBothCommandsUntilTheEditorEndsThenReloads)
{
    const fs::path stop = dirs.Root() / "stop";
    // The script changes the program at once and then waits for the stop file. That keeps the
    // editor running for as long as the test needs to try the other commands.
    UseExternalEditor("printf 'G1 X9\\n' > \"$1\"\nwhile [ ! -e '" + stop.string() +
                      "' ]; do sleep 0.02; done\n");
    const fs::path file = dirs.Write("a b/part.nc", "G0 X1\n");
    window.program = file.string();
    editing.EditProgram();
    EXPECT_TRUE(editing.IsExternalEditorRunning());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next"}));
    EXPECT_EQ(window.suspended, 1) << "input devices stay off while the editor runs";

    // Both commands are tried while the first editor runs. Neither may start a second one, add a
    // call, suspend the input devices again or create "new.nc".
    editing.EditProgram();
    window.chosen = EditWindowPort::Chosen{(Work() / "new.nc").string(), Work().string()};
    editing.CreateNewFile();
    EXPECT_EQ(window.externalStarts, 1);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next"}));
    EXPECT_EQ(window.suspended, 1);
    EXPECT_FALSE(fs::exists(Work() / "new.nc"));

    // Lets the script's loop end. The reload and the resume come with the callback in
    // FinishExternal, not with the script's earlier write.
    dirs.Write("stop", "");
    ASSERT_TRUE(window.FinishExternal());
    EXPECT_FALSE(editing.IsExternalEditorRunning());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next", "load part.nc"}));
    EXPECT_EQ(window.suspended, 0);
    EXPECT_EQ(TempConfigDir::Read(file), "G1 X9\n");

    // Over: the commands work again.
    editing.CreateNewFile();
    // The stop file is still there, so this second editor ends by itself. It works on "new.nc",
    // which is still the chosen file.
    EXPECT_EQ(window.externalStarts, 2);
    ASSERT_TRUE(window.FinishExternal());
    EXPECT_EQ(window.calls.back(), "load new.nc");
    EXPECT_EQ(window.suspended, 0);
}

TEST_F(ProgramEditingTest, MissingExternalEditorIsReported)
{
    GetGuiParameters().externalEditor = true;
    // The path does not exist, so the start fails. The input devices must be resumed on this path
    // too, as no end callback will ever come to do it.
    GetGuiParameters().externalEditorPath = (dirs.Root() / "no-such-editor").string();
    window.chosen = EditWindowPort::Chosen{(Work() / "new.nc").string(), Work().string()};
    editing.CreateNewFile();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find("no-such-editor"), std::string::npos);
    EXPECT_TRUE(window.calls.empty()) << "loaded although the editor never ran";
    EXPECT_EQ(window.suspended, 0);
    EXPECT_FALSE(editing.IsExternalEditorRunning());
}

TEST_F(ProgramEditingTest, BuiltInEditorSavesSevenBitTextAndReloads)
{
    const fs::path file = dirs.Write("a b/part.nc", "G0 X1\n");
    window.program = file.string();
    // The first character outside ASCII takes two bytes and the second three. Each becomes a
    // single underscore, not one for each byte, so the stored line is "(M_nnle _)".
    window.editorAnswers = {std::string("(M\xC3\xA4nnle \xE2\x82\xAC)\nG1 X2\n")};
    editing.EditProgram();
    EXPECT_EQ(TempConfigDir::Read(file), "(M_nnle _)\nG1 X2\n");
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{"<file part.nc>"}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next", "load part.nc"}));
}

// Editing needs "Edit NC-File" besides "Open NC-File", asked at the button and again at the
// built-in editor's Save; a refusal is told and writes nothing. A new file needs neither.
TEST_F(ProgramEditingTest, EditAndItsSaveNeedTheEditRight)
{
    const fs::path file = dirs.Write("a b/part.nc", "G0 X1\n");
    window.program = file.string();
    const std::string open = std::to_string(Rights::MenuFileOpenNC) + " told";
    const std::string edit = std::to_string(Rights::MenuFileEditNC) + " told";
    // The order of the questions shows in the list: with the open right refused the edit right is
    // never asked for, with the edit right refused both are.
    for (const RightId refused : {Rights::MenuFileOpenNC, Rights::MenuFileEditNC}) {
        SCOPED_TRACE(refused);
        window.refused = {refused};
        window.rightsAsked.clear();
        editing.EditProgram();
        EXPECT_TRUE(window.editorTexts.empty());
        EXPECT_TRUE(window.calls.empty());
        EXPECT_EQ(window.suspended, 0);
        const std::vector<std::string> asked =
            refused == Rights::MenuFileOpenNC ? std::vector<std::string>{open} : std::vector<std::string>{open, edit};
        EXPECT_EQ(window.rightsAsked, asked);
    }

    // The right taken away while the editor is open: the Save writes nothing, the editor opens
    // again with the edits, and Cancel leaves the file as it was.
    window.refused.clear();
    window.rightsAsked.clear();
    // One save only. When the editor opens again the queue is empty, which counts as Cancel.
    window.editorAnswers = {std::string("G1 X2\n")};
    // Takes the right away after the button's own check has passed, so the third entry in
    // rightsAsked below is the one made at Save.
    window.whileEditing = [&] { window.refused = {Rights::MenuFileEditNC}; };
    editing.EditProgram();
    EXPECT_EQ(TempConfigDir::Read(file), "G0 X1\n");
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{"<file part.nc>", "G1 X2\n"}));
    EXPECT_EQ(window.rightsAsked, (std::vector<std::string>{open, edit, edit}));
    // "ignore none" takes back the earlier "ignore next", because the refused save produced no
    // file event of its own. The file is loaded again even so.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next", "ignore none", "load part.nc"}));
    EXPECT_EQ(window.suspended, 0);

    // The edit right is still refused from the step above, so the new file is created without it
    // and without any question about rights.
    const std::string created = (Work() / "n.nc").string();
    window.chosen = EditWindowPort::Chosen{created, Work().string()};
    window.editorAnswers = {kHeader + "G0 X3\n"};
    window.rightsAsked.clear();
    editing.CreateNewFile();
    EXPECT_EQ(TempConfigDir::Read(created), kHeader + "G0 X3\n");
    EXPECT_TRUE(window.rightsAsked.empty());
}

// Another program writes the file while the editor has it open: the Save asks before it writes
// over that text. Reload opens the editor on the file as it is now; Cancel goes back to the edits.
TEST_F(ProgramEditingTest, SaveOverAFileChangedOnDiskAsksFirst)
{
    // Each row is one way the file can change under the open editor. Reload and Cancel both open
    // the editor twice, but with Reload the second entry is the file marker and with Cancel it is
    // the unsaved "G1 X2".
    const struct {
        const char* name;
        const char* outside; // nullptr: the file is deleted
        ChangedFileChoice choice;
        std::vector<std::string> editorTexts;
        // Only the reload row saves a second time. Its calls hold "changed part.nc" just once, so
        // after a reload the save is compared with the text read then and not with the first one.
        std::optional<std::string> secondSave; // the editor's answer when it opens again
        std::string stored;
        std::vector<std::string> calls;
    } cases[] = {
        {"overwrite", "G0 X5 (posted)\n", ChangedFileChoice::kOverwrite, {"<file part.nc>"}, std::nullopt,
         "G1 X2\n", {"ignore next", "changed part.nc", "load part.nc"}},
        {"reload", "G0 X5 (posted)\n", ChangedFileChoice::kReload, {"<file part.nc>", "<file part.nc>"},
         "G0 X5 (posted)\nG1 X6\n", "G0 X5 (posted)\nG1 X6\n",
         {"ignore next", "changed part.nc", "load part.nc"}},
        {"cancel", "G0 X5 (posted)\n", ChangedFileChoice::kCancel, {"<file part.nc>", "G1 X2\n"}, std::nullopt,
         "G0 X5 (posted)\n", {"ignore next", "changed part.nc", "ignore none", "load part.nc"}},
        // Nothing on disk is lost by writing a file that is gone.
        {"deleted meanwhile", nullptr, ChangedFileChoice::kCancel, {"<file part.nc>"}, std::nullopt, "G1 X2\n",
         {"ignore next", "load part.nc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the original text back each round, since the round before left its own result in
        // the same file.
        const fs::path file = dirs.Write("a b/part.nc", "G0 X1\n");
        window.program = file.string();
        window.calls.clear();
        window.editorTexts.clear();
        // Rows that open the editor once leave the second answer unused, and this assignment drops
        // it before the next row.
        window.editorAnswers = {std::string("G1 X2\n"), c.secondSave};
        window.changedChoice = c.choice;
        window.whileEditing = [&] {
            if (c.outside)
                dirs.Write("a b/part.nc", c.outside);
            else
                fs::remove(file);
        };
        editing.EditProgram();
        EXPECT_EQ(window.editorTexts, c.editorTexts);
        EXPECT_EQ(TempConfigDir::Read(file), c.stored);
        EXPECT_EQ(window.calls, c.calls);
    }
}

// A new file's editor read no file: one that appears meanwhile is no less another's text.
TEST_F(ProgramEditingTest, SaveOfANewFileOverOneThatAppearedMeanwhileAsksFirst)
{
    const std::string file = (Work() / "n.nc").string();
    window.chosen = EditWindowPort::Chosen{file, Work().string()};
    window.editorAnswers = {kHeader + "G0 X3\n"};
    window.whileEditing = [&] { dirs.Write("a b/n.nc", "G0 X5 (posted)\n"); };
    // With Overwrite the file ends up as the editor's text. The calls show that the question came
    // first and that a new file has no "ignore next" before it.
    window.changedChoice = ChangedFileChoice::kOverwrite;
    editing.CreateNewFile();
    EXPECT_EQ(TempConfigDir::Read(file), kHeader + "G0 X3\n");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"changed n.nc", "load n.nc"}));
}

TEST_F(ProgramEditingTest, FailedSaveKeepsTheEditsAndOpensTheEditorAgain)
{
    // A folder where the file should be: no one can write it, not even root.
    const fs::path blocked = Work() / "blocked.nc";
    fs::create_directories(blocked);
    window.program = blocked.string();
    // The save fails on the folder, and the second opening is handed "G1 X7" back instead of
    // reading the file, so nothing typed is lost.
    window.editorAnswers = {std::string("G1 X7\n")}; // the second time: Cancel
    editing.EditProgram();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find("blocked.nc"), std::string::npos);
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{"<file blocked.nc>", "G1 X7\n"}));
    // Nothing was written: the reload is not taken for the editor's own save.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next", "ignore none", "load blocked.nc"}));
}

TEST_F(ProgramEditingTest, EditWithoutProgramOnlyAnnouncesTheSave)
{
    // No program is set, so LoadedProgram returns an empty name. The editor stays closed and the
    // input devices must still be resumed.
    editing.EditProgram();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ignore next"}));
    EXPECT_TRUE(window.editorTexts.empty());
    EXPECT_EQ(window.suspended, 0);
}

TEST_F(ProgramEditingTest, TeachInLogBecomesTheProgramWithoutHeader)
{
    // The log lies in the data folder that the fixture passes to ProgramEditing, and the window's
    // default answer to the question is yes.
    const fs::path log = dirs.Write("data/TeachLog.txt", "G0 X1\nG0 X2\n");
    const std::string file = (Work() / "taught.nc").string();
    window.chosen = EditWindowPort::Chosen{file, Work().string()};
    window.editorAnswers = {std::string("G0 X1\nG0 X2\nM30\n")};
    editing.CreateNewFile();
    EXPECT_FALSE(fs::exists(log));
    // The file marker, not a header text, shows that the log's lines were already in the new file
    // when the editor opened.
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{"<file taught.nc>"}));
    EXPECT_EQ(TempConfigDir::Read(file), "G0 X1\nG0 X2\nM30\n");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ask Teach in program file found", "load taught.nc"}));
}

TEST_F(ProgramEditingTest, FailedTeachInCopyFallsBackToTheHeaderAndKeepsTheLog)
{
    const fs::path log = dirs.Write("data/TeachLog.txt", "G0 X1\n");
    // The parent folder is never created, so the log cannot be copied there. The editor then gets
    // the header as text, and its Cancel leaves neither a file nor a load.
    const std::string file = (Work() / "missing folder" / "t.nc").string();
    window.chosen = EditWindowPort::Chosen{file, Work().string()};
    editing.CreateNewFile(); // the editor is cancelled
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{kHeader}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ask Teach in program file found"}));
}

TEST_F(ProgramEditingTest, DeclinedTeachInOrCancelledChooserKeepTheLog)
{
    const fs::path log = dirs.Write("data/TeachLog.txt", "G0 X1\n");
    // First round: the teach-in is declined, so the new file starts from the header. The second
    // round accepts it but cancels the chooser. The single check at the end covers the log for
    // both.
    window.answer = false;
    window.chosen = EditWindowPort::Chosen{(Work() / "n.nc").string(), Work().string()};
    window.editorAnswers = {kHeader + "G0 X3\n"};
    editing.CreateNewFile();
    EXPECT_EQ(window.editorTexts, (std::vector<std::string>{kHeader}));
    EXPECT_EQ(TempConfigDir::Read(Work() / "n.nc"), kHeader + "G0 X3\n");
    window.answer = true;
    window.chosen.reset();
    editing.CreateNewFile();
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(window.suspended, 0);
}

// The chooser asks before it replaces a file, but a file of the program's own (the tool table, the
// teach-in log itself) never becomes a new program: with the teach-in log it used to be replaced
// by the log at once, and the external editor wrote the header over it before it started.
TEST_F(ProgramEditingTest, ANewFileIsNeverOneOfTheProgramsOwn)
{
    const fs::path toolTable = dirs.Write("config/ToolTable.txt", "tool table");
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "external editor" : "built-in editor");
        // The setting stays on after the loop, so the last part of this test also runs with the
        // external editor.
        if (external)
            UseExternalEditor("exit 0\n");
        const fs::path log = dirs.Write("data/TeachLog.txt", "G0 X1\n");
        // The log is tried as its own target while the answer is yes, the case where source and
        // destination are the same file.
        for (const fs::path& own : {toolTable, log}) {
            window.errors.clear();
            window.calls.clear();
            window.chosen = EditWindowPort::Chosen{own.string(), own.parent_path().string()};
            // A save is ready in the queue, so if the built-in editor did open, the file's text
            // would change and editorTexts would not be empty.
            window.editorAnswers = {std::string("G0 X9\n")};
            const std::string before = TempConfigDir::Read(own).value_or("");
            editing.CreateNewFile();
            EXPECT_EQ(window.errors, std::vector<std::string>{"Could not write the file " + own.string() +
                                                              "\nThe file is one of the program's own files."})
                << own;
            EXPECT_EQ(TempConfigDir::Read(own), before) << own;
            // The question about the log still comes, but no load follows it.
            EXPECT_EQ(window.calls, std::vector<std::string>{"ask Teach in program file found"}) << own;
            EXPECT_TRUE(fs::exists(log));
            EXPECT_EQ(window.suspended, 0);
            EXPECT_FALSE(editing.IsExternalEditorRunning());
        }
        EXPECT_TRUE(window.editorTexts.empty());
        EXPECT_EQ(window.externalStarts, 0);
    }
    // A new file replaces nothing: it may stand in the program's folders.
    fs::remove(dirs.Root() / "data/TeachLog.txt");
    const fs::path fresh = dirs.Root() / "config/macros/MyProgram.nc";
    fs::create_directories(fresh.parent_path());
    window.errors.clear();
    window.chosen = EditWindowPort::Chosen{fresh.string(), fresh.parent_path().string()};
    editing.CreateNewFile();
    EXPECT_TRUE(window.errors.empty()) << ::testing::PrintToString(window.errors);
    // The script only exits, so the file can come from CreateNewFile alone, and the check need not
    // wait for the editor to end.
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace
} // namespace talvex::test
