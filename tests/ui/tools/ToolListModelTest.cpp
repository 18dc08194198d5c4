// The tool list's commands on a table of their own, with a scripted tool data dialog and
// questions, and the export file.
#include "ui/tools/ToolListModel.h"

#include "core/Directories.h"
#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempConfigDir.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Answer = ToolListUi::Answer;

// Each opening of the tool data dialog runs the next edit: it changes the record it is shown
// and answers OK (true) or Cancel.
using ToolEdit = std::function<bool(ToolRecord&)>;

// Plays the user for the model. Edits and answers are taken from the front of their queues, and
// everything shown or asked is recorded. An empty queue means Cancel, so a command that reopens
// the dialog ends once the script runs out.
class ScriptedUi : public ToolListUi {
public:
    bool EditTool(ToolRecord& record) override
    {
        // Copied before the edit runs, so the entry holds what the dialog opened with and not what
        // was entered in it.
        shown.push_back(record);
        if (edits.empty())
            return false;
        // Taken by value, since pop_front destroys the element that front() refers to.
        const ToolEdit edit = edits.front();
        edits.pop_front();
        return edit(record);
    }
    Answer Ask(const std::string& text, const std::string& caption) override
    {
        questions.push_back(caption + ": " + text);
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption.empty() ? text : caption + ": " + text);
    }

    std::deque<ToolEdit> edits;
    std::deque<Answer> answers;
    std::vector<ToolRecord> shown; // the record each opening showed
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

// Stands in for the window: the test sets whether the machine runs, and the macro argument and
// started lines are kept for comparison.
class FakeWindow : public ToolListWindowPort {
public:
    bool IsMachineRunning() override
    {
        // Counts only the queries answered with yes, so a command that never asks shows up as a
        // count that is too low.
        if (running)
            ++refusals;
        return running;
    }
    void SetMacroArgument(double value) override { argument = value; }
    bool StartMacro(const std::string& line) override
    {
        lines.push_back(line);
        return true;
    }

    bool running = false;
    int refusals = 0;
    // A start value that no MoveAtc case expects, so an argument that was never set cannot pass
    // for a target.
    double argument = -1;
    std::vector<std::string> lines;
};

// Type 2 differs from the type 1 proposed for a new tool on a milling machine, which lets a test
// tell a copied record from a fresh one.
ToolRecord Tool(int number, int place, const std::string& name = "")
{
    ToolRecord tool;
    tool.number = number;
    tool.place = place;
    tool.type = 2;
    tool.name = name.empty() ? "tool " + std::to_string(number) : name;
    return tool;
}

// An edit that sets number and place and names the tool.
ToolEdit SetKey(int number, int place, const std::string& name = "new")
{
    // Captures by value because the edit runs later from the queue, when the arguments of SetKey
    // are gone.
    return [=](ToolRecord& record) {
        record.number = number;
        record.place = place;
        record.name = name;
        return true;
    };
}

// One line per record, such as "4/0 new" for number 4 at place 0. Comparing the whole list also
// checks the count and the order of the records.
std::vector<std::string> Keys(const ToolTable& table)
{
    std::vector<std::string> keys;
    for (const ToolRecord& r : table.Records())
        keys.push_back(std::to_string(r.number) + "/" + std::to_string(r.place) + " " + r.name);
    return keys;
}

class ToolListModelTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process. Without the reset, the MacroDir set by one
    // test would reach the next.
    void TearDown() override { GetMachineSettings() = MachineSettings{}; }

    // Each call builds a new model on the same table, dialog script and window, so what one
    // command leaves for the next is in those objects.
    ToolListModel Model(int machineType = kMillingMachine) { return ToolListModel(table_, machineType, ui_, &window_); }

    test::TempConfigDir dir_;
    ToolTable table_;
    ScriptedUi ui_;
    FakeWindow window_;
};

TEST_F(ToolListModelTest, AddProposesTheLowestFreeNumberAndTheMachinesUsualType)
{
    EXPECT_EQ(Model().ProposeNew(std::nullopt).number, 1);
    const struct {
        int machineType, type;
    } kinds[] = {{kMillingMachine, 1}, {kKnifeCutter, 13}, {kPlasmaCutter, 15}, {kWaterjetCutter, 15}, {kFoamCutter, 1}};
    for (const auto& k : kinds)
        EXPECT_EQ(Model(k.machineType).ProposeNew(std::nullopt).type, k.type) << k.machineType;

    // Leaves a gap at 3 below the highest number, so the proposal must be 3 and not 5. Tool 2 gets
    // place 7 because a selection is found by number and place together.
    for (const int n : {1, 2, 4})
        table_.Put(Tool(n, n == 2 ? 7 : 0));
    EXPECT_EQ(Model().ProposeNew(std::nullopt).number, 3);
    // A selected row is copied whole under the free number.
    ToolRecord copy = Model().ProposeNew(ToolKey{2, 7});
    EXPECT_EQ(copy.number, 3);
    EXPECT_EQ(copy.place, 7);
    EXPECT_EQ(copy.name, "tool 2");
    EXPECT_EQ(copy.type, 2);
    // A selection the table does not hold proposes a new tool.
    copy = Model().ProposeNew(ToolKey{9, 0});
    EXPECT_EQ(copy.name, "");
    EXPECT_EQ(copy.type, 1);
}

// Tool 4 at place 0 is entered while the table already holds a tool 4. A stored place of -1
// matches every place, so that record is asked about too, and Yes replaces it: "4/0 new" is left
// alone in the table.
TEST_F(ToolListModelTest, AddOntoAnExistingToolAsksFirst)
{
    const std::string question = "Add Tool: Tool with same number already exists\nDo you want to overwrite it?";
    struct Case {
        const char* name;
        int tablePlace; // of tool 4 in the table
        Answer answer;
        bool changed;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"Yes replaces", 0, Answer::Yes, true, {"4/0 new"}},
        {"No keeps the table", 0, Answer::No, false, {"4/0 tool 4"}},
        {"any place matches", -1, Answer::Yes, true, {"4/0 new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table_.Clear();
        table_.Put(Tool(4, c.tablePlace));
        // Clears the recorded questions of the case before, so that exactly one is expected each
        // time.
        ui_ = ScriptedUi();
        ui_.edits = {SetKey(4, 0)};
        ui_.answers = {c.answer};
        EXPECT_EQ(Model().Add(std::nullopt), c.changed);
        EXPECT_EQ(ui_.questions, std::vector<std::string>{question});
        EXPECT_EQ(Keys(table_), c.keys);
    }
}

TEST_F(ToolListModelTest, CancelOfTheQuestionReopensTheEditorWithTheEnteredValues)
{
    table_.Put(Tool(4, 0));
    // The first edit collides with tool 4 and its question is cancelled. The second starts from
    // those entered values and moves to the free number 5, so tool 4 is never touched.
    ui_.edits = {SetKey(4, 0, "entered"), SetKey(5, 0, "moved")};
    ui_.answers = {Answer::Cancel};
    EXPECT_TRUE(Model().Add(std::nullopt));
    // An assertion that ends the test, since the next lines index the second opening.
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].number, 4);
    EXPECT_EQ(ui_.shown[1].name, "entered");
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"4/0 tool 4", "5/0 moved"}));
    // Cancel of the tool data dialog itself ends the command.
    ui_ = ScriptedUi();
    EXPECT_FALSE(Model().Add(std::nullopt));
    EXPECT_EQ(ui_.shown.size(), 1u);
}

TEST_F(ToolListModelTest, EditAsksBeforeItOverwritesAnotherTool)
{
    table_.Put(Tool(3, 0));
    table_.Put(Tool(4, 0));
    // Onto tool 4: No drops the edit, Cancel reopens, Yes replaces tool 4.
    ui_.edits = {SetKey(4, 0, "a")};
    ui_.answers = {Answer::No};
    EXPECT_FALSE(Model().Edit(ToolKey{3, 0}));
    EXPECT_EQ(ui_.questions.size(), 1u);
    EXPECT_NE(ui_.questions[0].find("Edit Tool: Tool with same number"), std::string::npos);
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"3/0 tool 3", "4/0 tool 4"}));

    ui_ = ScriptedUi();
    // Two rounds of one command: Cancel leads back to the dialog with "b" in it, then Yes accepts
    // "c". The edited record leaves its old key 3/0 and takes the place of tool 4, so one record
    // remains of two.
    ui_.edits = {SetKey(4, 0, "b"), SetKey(4, 0, "c")};
    ui_.answers = {Answer::Cancel, Answer::Yes};
    EXPECT_TRUE(Model().Edit(ToolKey{3, 0}));
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].name, "b");
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"4/0 c"}));

    // Keeping its own number and place asks nothing, moving to a free one neither.
    ui_ = ScriptedUi();
    // One edit for each of the two calls below. The first keeps 4/0, which must not count as a
    // collision with itself, and the second moves the record to 6/2 and leaves nothing at 4/0.
    ui_.edits = {SetKey(4, 0, "d"), SetKey(6, 2, "e")};
    EXPECT_TRUE(Model().Edit(ToolKey{4, 0}));
    EXPECT_TRUE(Model().Edit(ToolKey{4, 0}));
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"6/2 e"}));
    // Nothing selected, or a row the table lost: no dialog.
    EXPECT_FALSE(Model().Edit(std::nullopt));
    EXPECT_FALSE(Model().Edit(ToolKey{9, 0}));
    // Still the two openings of the edits above, which shows that the last two calls opened none.
    EXPECT_EQ(ui_.shown.size(), 2u);
}

// A row of place 2 is its own record, not the record of place -1 that matches it.
TEST_F(ToolListModelTest, ARecordOfAnyPlaceAndOneOfTheSameNumberAreEditedApart)
{
    table_.Put(Tool(4, -1, "any"));
    table_.Put(Tool(4, 2, "two"));
    ToolRecord copy = Model().ProposeNew(ToolKey{4, 2});
    EXPECT_EQ(copy.name, "two");
    // Changes the name only, so the key stays 4/2. The record at place -1 matches that key but
    // must neither be opened in its place nor raise the overwrite question.
    ui_.edits = {[](ToolRecord& r) {
        r.name += " edited";
        return true;
    }};
    EXPECT_TRUE(Model().Edit(ToolKey{4, 2}));
    EXPECT_EQ(ui_.shown.at(0).name, "two");
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"4/-1 any", "4/2 two edited"}));
    ui_.edits = {[](ToolRecord& r) {
        r.name += " edited";
        return true;
    }};
    EXPECT_TRUE(Model().Edit(ToolKey{4, -1}));
    EXPECT_EQ(Keys(table_), (std::vector<std::string>{"4/-1 any edited", "4/2 two edited"}));
    EXPECT_TRUE(Model().Remove(ToolKey{4, 2}));
    EXPECT_EQ(Keys(table_), std::vector<std::string>{"4/-1 any edited"});
    // The row is gone by now, and the remaining record of place -1 must not be removed in its
    // stead.
    EXPECT_FALSE(Model().Remove(ToolKey{4, 2}));
}

// Add and Edit share the rule: a number of 0 brings the message and the dialog again, before the
// table is changed. Only one edit is queued, so the second opening is cancelled and the command
// returns false.
TEST_F(ToolListModelTest, ANumberBelowOneIsNeverStored)
{
    table_.Put(Tool(2, 0));
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "Add" : "Edit");
        ui_ = ScriptedUi();
        ui_.edits = {SetKey(0, 0, "no number")};
        EXPECT_FALSE(add ? Model().Add(std::nullopt) : Model().Edit(ToolKey{2, 0}));
        EXPECT_EQ(ui_.messages, std::vector<std::string>{"The tool number must be 1 or more."});
        // The dialog opened again with what was entered; its Cancel ended the command.
        ASSERT_EQ(ui_.shown.size(), 2u);
        EXPECT_EQ(ui_.shown[1].name, "no number");
        EXPECT_EQ(Keys(table_), std::vector<std::string>{"2/0 tool 2"});
    }
}

TEST_F(ToolListModelTest, NothingChangesOrRunsWhileTheMachineRuns)
{
    table_.Put(Tool(2, 0));
    window_.running = true;
    // Queued so that Add or Edit would have something to store if either went on despite the
    // running machine.
    ui_.edits = {SetKey(3, 0)};
    ToolListModel model = Model();
    EXPECT_FALSE(model.Add(std::nullopt));
    EXPECT_FALSE(model.Edit(ToolKey{2, 0}));
    EXPECT_FALSE(model.Remove(ToolKey{2, 0}));
    model.MoveAtc(ToolKey{2, 0});
    // One for each of the four commands above. They are refused before a dialog opens or a macro
    // starts.
    EXPECT_EQ(window_.refusals, 4);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_TRUE(window_.lines.empty());
    EXPECT_EQ(Keys(table_), std::vector<std::string>{"2/0 tool 2"});

    window_.running = false;
    EXPECT_FALSE(model.Remove(std::nullopt));
    EXPECT_TRUE(model.Remove(ToolKey{2, 0}));
    EXPECT_EQ(table_.Count(), 0);
}

// The target is the place when the tool has one and otherwise its number: 7/0 gives 7 and 7/5
// gives 5. It is passed as the macro argument, and the started line is the bare "M61".
TEST_F(ToolListModelTest, MoveAtcHandsThePlaceOrTheNumberToM61)
{
    const struct {
        ToolKey key;
        double target;
    } cases[] = {{{7, 0}, 7}, {{7, 5}, 5}};
    for (const auto& c : cases) {
        window_.lines.clear();
        Model().MoveAtc(c.key);
        EXPECT_EQ(window_.argument, c.target);
        EXPECT_EQ(window_.lines, std::vector<std::string>{"M61"});
    }
    // Drops the line of the last case, so the empty list below proves that no macro started
    // without a selection.
    window_.lines.clear();
    Model().MoveAtc(std::nullopt);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"No tool selected."});
    EXPECT_TRUE(window_.lines.empty());
}

TEST_F(ToolListModelTest, MoveAtcIsOfferedWithAReadableM61OnMillingMachines)
{
    // The folder name is relative to the configuration directory, which is why the macro is
    // written under config/macros. The offer depends on the file itself: the same call is false
    // before the write and true after it.
    GetMachineSettings().MacroDir = "macros";
    EXPECT_FALSE(ToolListModel::OffersMoveAtc(kMillingMachine));
    dir_.Write("config/macros/M61.txt", "G0 X0\n");
    EXPECT_TRUE(ToolListModel::OffersMoveAtc(kMillingMachine));
    EXPECT_TRUE(ToolListModel::OffersMoveAtc(kKnifeCutter));
    // The macro is there by now, so these two are turned down for their machine type alone.
    EXPECT_FALSE(ToolListModel::OffersMoveAtc(kPlasmaCutter));
    EXPECT_FALSE(ToolListModel::OffersMoveAtc(kWaterjetCutter));
}

// A fixed time makes the title comparable as text. std::tm counts years from 1900 and months from
// 0, so 126 and 0 stand for January 2026.
std::tm When()
{
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 0;
    when.tm_mday = 3;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    return when;
}

// The line ends are part of the expected text: CR LF after the first line, but two bare CRs after
// the second.
const std::string kTitle = "Tool list Talvex2T\r\n(created 14:05:09 on 2026-01-03)\r\r";

TEST_F(ToolListModelTest, CsvOfAnEmptyTable)
{
    // Without records the column header is left out as well.
    EXPECT_EQ(Model().CsvText(When()), kTitle + "no tools found");
}

// The values show the rounding: lengths get two decimals, so 30.125 becomes 30.12, and the later
// columns get none, so 24000.4 becomes 24000, 12000.6 becomes 12001 and 1.5 becomes 2. One record
// serves all three layouts, and only the machine type changes.
TEST_F(ToolListModelTest, CsvRowsOfEachLayout)
{
    ToolRecord t = Tool(3, 2, "cutter");
    t.dia1 = 6;
    t.len1 = 30.125;
    t.dia2 = 8.5;
    t.len2 = 40;
    t.maxRpm = 24000.4;
    t.defaultS = 12000.6;
    t.defaultF = 800;
    t.maxLife = 60;
    t.useTime = 1.5;
    table_.Put(t);
    EXPECT_EQ(Model().CsvText(When()),
              kTitle +
                  "Name;Type;T-No.;Place;Dia 1;Len 1;Dia 2;Len 2;max rpm;default S;default F;max Life;used Time\r\n"
                  "cutter;2;3;2;6.00;30.12;8.50;40.00;24000;12001;800;60;2\r\n");
    // The plasma layout also reorders the values: dia2 (8.50) comes before len1 (30.12), because
    // the material height stands ahead of the pierce height.
    EXPECT_EQ(Model(kPlasmaCutter).CsvText(When()),
              kTitle +
                  "Name;Type;T-No.;Place;Kerf;Mat-H;Pierce H;Pierce D;max rpm;Current;default F;max Life;used Time\r\n"
                  "cutter;2;3;2;6.00;8.50;30.12;40.00;24000;12001;800;60;2\r\n");
    // The waterjet layout drops the four dimensions and shows defaultS under "sand".
    EXPECT_EQ(Model(kWaterjetCutter).CsvText(When()),
              kTitle + "Name;Type;T-No.;Place;max rpm;sand;default F;max Life;used Time\r\n"
                       "cutter;2;3;2;24000;12001;800;60;2\r\n");
}

// Fields of a line outside quotes.
std::size_t FieldCount(const std::string& line)
{
    // Starts at one because a line has one field more than it has separators.
    std::size_t fields = 1;
    bool quoted = false;
    for (const char c : line) {
        // A doubled quote inside a quoted field flips the state twice and so leaves it as it was.
        // In "a;""b""";2 only the last semicolon is outside quotes, which gives two fields.
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            ++fields;
    }
    return fields;
}

TEST_F(ToolListModelTest, CsvQuotesANameThatWouldSplitItsRow)
{
    // A separator, a line break and a lone quote each force the name into quotes, with inner
    // quotes doubled. Spaces and letters outside ASCII do not.
    table_.Put(Tool(1, 0, "a;\"b\""));
    table_.Put(Tool(2, 0, "two\r\nlines"));
    table_.Put(Tool(3, 0, "plain \"x"));
    table_.Put(Tool(4, 0, "Fräser Ø6"));
    const std::string text = Model(kWaterjetCutter).CsvText(When());
    // The title has a CR LF of its own. It is cut off first so that the first one found ends the
    // header row.
    const std::string body = text.substr(kTitle.size());
    const std::string header = body.substr(0, body.find("\r\n"));
    EXPECT_NE(body.find("\r\n\"a;\"\"b\"\"\";2;1;0;"), std::string::npos) << body;
    EXPECT_NE(body.find("\r\n\"two\r\nlines\";2;2;0;"), std::string::npos) << body;
    EXPECT_NE(body.find("\r\n\"plain \"\"x\";2;3;0;"), std::string::npos) << body;
    EXPECT_NE(body.find("\r\nFräser Ø6;2;4;0;"), std::string::npos) << body;
    const std::size_t first = body.find("\"a;");
    // The semicolon in the name must not add a column. The row can be cut at the next CR LF
    // because this name, unlike that of tool 2, contains none.
    EXPECT_EQ(FieldCount(body.substr(first, body.find("\r\n", first) - first)), FieldCount(header));
}

TEST_F(ToolListModelTest, CsvWriteFailureIsToldAndKeepsTheOldFile)
{
    table_.Put(Tool(1, 0));
    const std::filesystem::path folder = dir_.Data() / "export";
    // Written before the folder turns read-only, so there is old content that a failed save could
    // damage.
    const std::filesystem::path file = dir_.Write("data/export/tools.csv", "old");
    ui_.answers = {Answer::Yes, Answer::Yes}; // replace it, both times
    // The result and the first message are joined to one string inside the callback, so both are
    // checked as they stood while the folder was read-only.
    const std::optional<std::string> answer = test::InReadOnlyFolder(folder, [&] {
        const bool saved = Model().SaveCsv(file);
        return std::string(saved ? "saved" : "refused") + "|" + (ui_.messages.empty() ? "" : ui_.messages[0]);
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "refused|" + file.string() + ": Could not open file " + file.string());
    EXPECT_EQ(test::TempConfigDir::Read(file), "old");

    // The same call succeeds once the folder can be written again, so the refusal came from the
    // folder and not from the path or the table.
    EXPECT_TRUE(Model().SaveCsv(file));
    const std::optional<std::string> written = test::TempConfigDir::Read(file);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("tool 1;2;1;0;"), std::string::npos);
}

// An existing file is replaced only on Yes; a file of the program's own (the tool table, a macro,
// or a link to one) is refused unasked and stays as it was. The export used to write over any of
// them: the tool table became CSV and the tools were gone after the next start.
TEST_F(ToolListModelTest, CsvOverAnExistingFileIsAskedAndOverTheProgramsOwnFilesRefused)
{
    table_.Put(Tool(1, 0));
    const std::filesystem::path mine = dir_.Write("data/export/tools.csv", "mine");
    const std::string question = "Save as .csv: The file " + mine.string() +
                                 " already exists.\nDo you want to replace it?";
    // Both answers must leave the file alone and without a message, since not replacing it is the
    // user's choice and no error.
    for (const Answer answer : {Answer::No, Answer::Cancel}) {
        ui_ = ScriptedUi();
        ui_.answers = {answer};
        EXPECT_FALSE(Model().SaveCsv(mine));
        EXPECT_EQ(ui_.questions, std::vector<std::string>{question});
        EXPECT_TRUE(ui_.messages.empty());
        EXPECT_EQ(test::TempConfigDir::Read(mine), "mine");
    }
    ui_ = ScriptedUi();
    ui_.answers = {Answer::Yes};
    EXPECT_TRUE(Model().SaveCsv(mine));
    EXPECT_EQ(ui_.questions, std::vector<std::string>{question});
    EXPECT_NE(test::TempConfigDir::Read(mine).value_or("").find("tool 1;2;1;0;"), std::string::npos);

    // A new file is written unasked.
    ui_ = ScriptedUi();
    const std::filesystem::path fresh = dir_.Data() / "export" / "new.csv";
    EXPECT_TRUE(Model().SaveCsv(fresh));
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_TRUE(std::filesystem::exists(fresh));

    const std::filesystem::path toolTable = dir_.Write("config/ToolTable.txt", "tool table");
    const std::filesystem::path macro = dir_.Write("config/macros/M6.txt", "M0");
    // Lies in the export folder under an ordinary name, so its path alone does not give away that
    // writing to it would change the tool table.
    const std::filesystem::path link = dir_.Data() / "export" / "link.csv";
    std::filesystem::create_symlink(toolTable, link);
    for (const std::filesystem::path& own : {toolTable, macro, link}) {
        ui_ = ScriptedUi();
        // A Yes is ready, so a question asked by mistake would let the export go ahead and change
        // the file. The empty question list shows that the refusal comes first.
        ui_.answers = {Answer::Yes};
        const std::string before = test::TempConfigDir::Read(own).value_or("");
        EXPECT_FALSE(Model().SaveCsv(own)) << own;
        EXPECT_TRUE(ui_.questions.empty()) << own;
        EXPECT_EQ(ui_.messages, std::vector<std::string>{own.string() + ": The file is one of the program's own files."})
            << own;
        EXPECT_EQ(test::TempConfigDir::Read(own), before) << own;
    }
    // The content read through the link would look the same if a copy had taken its place, so the
    // link itself is checked too.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

} // namespace
} // namespace talvex
