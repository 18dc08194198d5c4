// The "Assign Axes" and "Axes Config" pages without a window, on the process-wide objects in a
// private folder: the letter choices are fake lists, the page's fields a fake port and the
// questions a fake that answers Yes unless told otherwise.
#include "io/Modbus.h"
#include "machine/MachineStateFixture.h"
#include "ui/config/AssignAxesModel.h"
#include "ui/config/AxesConfigModel.h"
#include "ui/config/ConfigModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test::axis_pages {
namespace {

// Letter numbers as the channel map stores them; an entry of 0 means that the channel has no
// letter.
constexpr int kA = 4, kB = 5, kC = 6, kU = 7, kV = 8;

// A choice list in memory that keeps its selection on the same item while others come and go, so a
// test can tell whether the model moved the selection or just changed the items around it.
// Positions are not checked: Insert, Delete and GetString need one that exists, and -1 stands for
// no selection.
class FakeList : public AxisChoiceControl {
public:
    void Clear() override
    {
        items.clear();
        selection = -1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    void Insert(const std::string& text, int position) override
    {
        // An item put at or before the selected one pushes it down: with item 1 selected, an
        // insert at 0 makes the selection 2.
        items.insert(items.begin() + position, text);
        if (selection >= position)
            ++selection;
    }
    void Delete(int position) override
    {
        // Deleting the selected item leaves nothing selected, and deleting one before it moves the
        // selection up by one, so it still names the same text.
        items.erase(items.begin() + position);
        if (selection == position)
            selection = -1;
        else if (selection > position)
            --selection;
    }
    int GetSelection() const override { return selection; }
    void SetSelection(int position) override { selection = position; }
    std::string GetString(int position) const override { return items[static_cast<std::size_t>(position)]; }

    // The operator picks the item with this text.
    void Pick(const std::string& text)
    {
        // A text that is not in the list leaves the selection where it was. Nothing is told to the
        // model either, so a test has to call ChangeRowLetter or SelectionChanged afterwards.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text)
                selection = static_cast<int>(i);
    }
    std::string Selected() const { return selection < 0 ? "" : items[static_cast<std::size_t>(selection)]; }

    std::vector<std::string> items;
    int selection = -1;
};

// Logs what the models ask or report, in order, so a test can compare the whole sequence.
// Questions take their answers from the front of a queue; the other three kinds need none.
class FakeQuestions : public ConfigQuestionPort {
public:
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        // Twelve characters are enough to tell the texts apart and keep the expected strings below
        // free of the numbers that follow.
        seen.push_back("ask " + caption + ": " + text.substr(0, 12));
        if (answers.empty())
            return true;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        seen.push_back("message " + caption + ": " + text.substr(0, 12));
        // The full text of the latest message, for checks on wording beyond the twelve logged
        // characters.
        lastMessage = text;
    }
    void ShowNotice(const std::string& text, const std::string& caption) override
    {
        seen.push_back("notice " + caption + ": " + text.substr(0, 12));
    }
    void ShowDontAnoyNotice(const std::string&, const std::string& caption, int) override
    {
        seen.push_back("advice " + caption);
    }
    std::deque<bool> answers;
    std::vector<std::string> seen; // kind, caption and the text's start
    std::string lastMessage;
};

// The log entries as FakeQuestions builds them: kind, caption and the text cut after twelve
// characters. A change to the cut or to the start of a text has to be repeated here.
const std::string kHomingQuestion = "ask Axis Configuration: The homing v";
const std::string kInchingQuestion = "ask Axis Configuration: The inching ";
const std::string kSwapQuestion = "ask Axis Configuration: Max. positio";
const std::string kFrequencyNotice = "message Axis Configuration: Resolution a";
const std::string kRampNotice = "message Axis Configuration: Max. Velocit";

// The page's fields as one block of values that the model fetches with Get and replaces with Put.
// Tests change the block directly, or through Type where the model should see an operator's entry.
class FakePage : public AxisPagePort {
public:
    AxisPageValues Get() const override { return values; }
    // The whole block is replaced, edited marks included, so typed text that the model has not
    // read before this call is gone.
    void Put(const AxisPageValues& v) override
    {
        values = v;
        ++puts;
    }
    // The edited mark belongs to typing: a typed text is held to its field's range when it is
    // read, while an untouched stored value is taken as it is.
    void Type(AxisField field, const std::string& text)
    {
        values.text[field] = text;
        values.edited[field] = true;
    }
    const std::string& Text(AxisField field) const { return values.text[field]; }

    AxisPageValues values;
    int puts = 0;
};

// Sets up the process-wide objects, then opens both pages on them the way the dialog does. A test
// calls Store to choose what is stored, changes records if it needs to, and then Open, which
// builds the models; a change to the stored objects between the two still reaches them.
class AxisPagesModelTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        // The index outlives a test because it is shared by the process; without the reset the
        // page could open on the axis that an earlier test left shown.
        AxesConfigModel::LastShownIndex() = 0;
        AxisParameters& axes = GetAxisParameters();
        for (std::size_t a = 0; a < axes.Axes.size(); ++a) {
            AxisRecord& r = axes.Axes[a];
            r.Resolution = 100 + static_cast<double>(a); // tells the records apart
            // These values pass the checks of ReadBack without a question: homing 20 is below 100,
            // the ramp allows 1000 * 1.5 = 1500, and 100 steps * 100 is far below the step rate
            // limit. A notice in a test therefore comes from what that test changed.
            r.MaxVelocity = 100;
            r.RefVelocity = 20;
            r.StopAcceler = r.WorkAcceler = 1000;
            r.MaxPosition = 600;
            r.RefTolerance = 1;
            r.HomeSwitchMode = 1;
        }
    }
    void TearDown() override
    {
        // The step modes live in the process-wide Modbus object, so one set by a test would show
        // in the signal column of the next.
        for (int channel = 0; channel < 9; ++channel)
            GetModbus().SetAxisStepMode(channel, 0);
        MachineStateFixture::TearDown();
    }
    // The stored kind, configuration and channel letters the dialog opens on.
    static void Store(int kind, int configuration, ChannelLetters letters, int gantry = 0)
    {
        GetMachineSettings().MachineType = kind;
        GetAxisParameters().AxisConfig = configuration;
        GetAxisParameters().GantryConfig = gantry;
        // The map comes last because it is built from the kind and from the axis parameters with
        // the configuration just stored.
        GetAxisMap().Build(letters, kind, GetAxisParameters());
    }
    void Open()
    {
        // The order matters. The pages are built on the dialog's model, and the rows are bound
        // before Load fills them. The assignment page loads first because it may rebuild the
        // channel map for a predefined configuration, and the axis page then lists the letters of
        // that map.
        model_ = std::make_unique<ConfigModel>(questions_, ActiveState());
        axes_ = std::make_unique<AxesConfigModel>(*model_, page_);
        assign_ = std::make_unique<AssignAxesModel>(*model_, *axes_);
        for (int r = 0; r < kAxisRowCount; ++r)
            assign_->BindRow(r, &rows_[static_cast<std::size_t>(r)]);
        assign_->SetMapChangedHandler([this] { ++mapChanges_; });
        assign_->Load();
        axes_->Load(&select_);
    }
    ChannelLetters Letters() const { return model_->Map().Entries(); }
    std::vector<int> Types() const
    {
        std::vector<int> types;
        for (int r = 0; r < kAxisRowCount; ++r)
            types.push_back(assign_->Row(r).type);
        return types;
    }
    std::string ConfigurationName() const
    {
        const int entry = assign_->Configuration();
        return entry < 0 ? "(none)" : assign_->Configurations()[static_cast<std::size_t>(entry)];
    }
    // The dialog's own copy of the record, not the process-wide one, so it shows what the pages
    // have stored before a commit.
    AxisRecord& Record(int axis) { return model_->Axes().Axes[static_cast<std::size_t>(axis)]; }
    // The axis with this letter shown, as "Select Axis" picks it.
    void ShowAxis(const std::string& letter)
    {
        // The list does not report the pick by itself, so the model is told, as the control's
        // event would do.
        select_.Pick(letter);
        axes_->SelectionChanged();
    }

    FakeQuestions questions_;
    FakePage page_;
    std::array<FakeList, kAxisRowCount> rows_;
    FakeList select_;
    // Members are destroyed in reverse order, so the assignment page goes before the axis page and
    // both before the model they were built on.
    std::unique_ptr<ConfigModel> model_;
    std::unique_ptr<AxesConfigModel> axes_;
    std::unique_ptr<AssignAxesModel> assign_;
    int mapChanges_ = 0;
};

// --- kind and configuration --------------------------------------------------------------------

TEST_F(AxisPagesModelTest, AKindChangeCarriesTheConfigurationByTheKindsNumbering)
{
    Store(kMillingMachine, 0, {kX, kY, kZ}, 3); // "3 Axis XYZ", "double XY"
    Open();
    // Setting the kind does not touch the page; KindChanged is what carries configuration, gantry
    // and map over to it.
    model_->SetKind(kLaserEngraver);
    assign_->KindChanged();
    EXPECT_EQ(ConfigurationName(), "3 Axis XYZ");
    EXPECT_EQ(assign_->Gantries().size(), 7u);
    EXPECT_EQ(assign_->Gantry(), 3); // still in range
    // Open adds nothing to the count, so this one change is the work of KindChanged.
    EXPECT_EQ(mapChanges_, 1);

    // "2 Axis XY" has no counterpart on a mill; its three variants lose "double XY".
    assign_->PickConfiguration(0);
    // With three variants left, the stored number 3 lies past the end and falls back to 0, "none".
    EXPECT_EQ(assign_->Gantries(), (std::vector<std::string>{"none", "double X", "double Y"}));
    EXPECT_EQ(assign_->Gantry(), 0);
    model_->SetKind(kMillingMachine);
    assign_->KindChanged();
    // Without a counterpart the first configuration is taken, and its letters replace the two of
    // the laser's.
    EXPECT_EQ(assign_->Configuration(), 0);
    EXPECT_EQ(assign_->Configurations().back(), "Custom");
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY, kZ}));
}

TEST_F(AxisPagesModelTest, AKindWithoutConfigurationsListsNoneAndIsEditedByHand)
{
    Store(7, 2, {kX, kY});
    Open();
    EXPECT_TRUE(assign_->Configurations().empty());
    EXPECT_TRUE(assign_->IsCustom());
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY}));
    // The row offers "-", its own letter and the letters no channel uses. Y is missing because
    // channel 1 holds it.
    EXPECT_EQ(rows_[0].items, (std::vector<std::string>{"-", "X", "Z", "A", "B", "C", "U", "V", "W"}));
    assign_->Store();
    EXPECT_EQ(model_->Axes().AxisConfig, 2); // kept while nothing is selected
}

// --- assignment --------------------------------------------------------------------------------

TEST_F(AxisPagesModelTest, APredefinedConfigurationRebuildsTheChannelsAndOffersOnlyTheirLetters)
{
    Store(kMillingMachine, 1, {kX, kY, kZ, kW, kV}); // "4 Axis XYZA" over another map
    Open();
    EXPECT_FALSE(assign_->IsCustom());
    // Opening already replaces the stored W and V by the letters of "4 Axis XYZA".
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY, kZ, kA}));
    EXPECT_EQ(Types(), (std::vector<int>{kRowLinear, kRowLinear, kRowLinear, kRowRotary, kRowDisabled,
                                         kRowDisabled, kRowDisabled, kRowDisabled}));
    // A single entry leaves the operator nothing to change by hand in a predefined configuration.
    EXPECT_EQ(rows_[0].items, (std::vector<std::string>{"X"}));
    EXPECT_EQ(rows_[3].items, (std::vector<std::string>{"A"}));
    EXPECT_EQ(rows_[4].items, (std::vector<std::string>{"-"}));
    EXPECT_EQ(rows_[3].Selected(), "A");
    EXPECT_EQ(select_.items, (std::vector<std::string>{"X", "Y", "Z", "A"}));

    // "double X": the slave right after its master.
    assign_->PickGantry(1);
    // The second X pushes Y, Z and A one channel up. SlaveChannel takes an axis, here 0 for X, and
    // gives the channel of its second letter.
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kX, kY, kZ, kA}));
    EXPECT_EQ(Types()[1], kRowSlave);
    EXPECT_EQ(model_->Map().SlaveChannel(0), 1);
    EXPECT_TRUE(model_->IsModified());
}

TEST_F(AxisPagesModelTest, CustomKeepsTheStoredMapAndOffersTheFreeLetters)
{
    // 6 is the "Custom" entry of a mill, which is why the stored W survives here while a
    // predefined configuration would replace it.
    Store(kMillingMachine, 6, {kX, kY, kZ, kW});
    Open();
    EXPECT_TRUE(assign_->IsCustom());
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY, kZ, kW}));
    // W is missing since channel 3 uses it, and Y and Z belong to rows 1 and 2. Row 4 has no
    // letter of its own, so its list lacks X too.
    EXPECT_EQ(rows_[0].items, (std::vector<std::string>{"-", "X", "A", "B", "C", "U", "V"}));
    EXPECT_EQ(rows_[4].items, (std::vector<std::string>{"-", "A", "B", "C", "U", "V"}));
    EXPECT_EQ(rows_[4].Selected(), "-");

    // Picking Custom again cautions each time and keeps the map.
    assign_->PickConfiguration(6);
    assign_->PickConfiguration(6);
    EXPECT_EQ(questions_.seen, (std::vector<std::string>(2, "notice Custom Axis Configuration: Caution! Cus")));
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY, kZ, kW}));
}

// --- type and letter ---------------------------------------------------------------------------

TEST_F(AxisPagesModelTest, RotaryTakesTheFirstFreeRotaryLetterAndWithoutOneNothingChanges)
{
    Store(kMillingMachine, 6, {kX, kY, kZ, kW});
    Open();
    ASSERT_TRUE(assign_->ChangeRowType(0, kRowRotary));
    ASSERT_TRUE(assign_->ChangeRowType(1, kRowRotary));
    ASSERT_TRUE(assign_->ChangeRowType(2, kRowRotary));
    // The rows take A, B and C in turn, and that uses up the rotary letters.
    EXPECT_EQ(Letters(), (ChannelLetters{kA, kB, kC, kW}));
    const int changes = mapChanges_;
    // The refusal has to leave everything as it was: the type shown goes back to linear, the
    // letter stays W, and no map change is announced.
    EXPECT_FALSE(assign_->ChangeRowType(3, kRowRotary));
    EXPECT_EQ(Letters(), (ChannelLetters{kA, kB, kC, kW}));
    EXPECT_EQ(assign_->Row(3).type, kRowLinear);
    EXPECT_EQ(rows_[3].Selected(), "W");
    EXPECT_EQ(mapChanges_, changes);

    // "(disabled)" leaves the channel without a letter.
    ASSERT_TRUE(assign_->ChangeRowType(3, kRowDisabled));
    EXPECT_EQ(rows_[3].Selected(), "-");
    EXPECT_EQ(Letters()[3], 0);
}

TEST_F(AxisPagesModelTest, TheLaterChannelWithARepeatedLetterIsTheSlave)
{
    const struct {
        ChannelLetters stored;
        int row;
        std::vector<int> types;
    } cases[] = {
        // "Slave to" on row 3, then X picked.
        {{kX, kY, kZ}, 2, {kRowLinear, kRowLinear, kRowSlave}},
        // The same on row 1 while row 3 is X: row 3 becomes the slave.
        {{kY, kZ, kX}, 0, {kRowLinear, kRowLinear, kRowSlave}},
    };
    for (const auto& c : cases) {
        Store(kMillingMachine, 6, c.stored);
        Open();
        ASSERT_TRUE(assign_->ChangeRowType(c.row, kRowSlave));
        // For a slave the list holds the letters in use, sorted by letter and not by channel: Y,
        // Z, X on the channels still reads X, Y, Z.
        EXPECT_EQ(rows_[static_cast<std::size_t>(c.row)].items, (std::vector<std::string>{"-", "X", "Y", "Z"}));
        rows_[static_cast<std::size_t>(c.row)].Pick("X");
        assign_->ChangeRowLetter(c.row);
        const std::vector<int> types = Types();
        EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 3), c.types) << c.row;
        // The first case ends as X, Y, X and the second as X, Z, X, so in both the repeat sits on
        // channel 2, whichever row was edited.
        EXPECT_EQ(model_->Map().SlaveChannel(model_->Map().AxisOfLetter(kX)), 2) << c.row;
    }
}

TEST_F(AxisPagesModelTest, StoringTheRowsClearsTheSpindlesChannel)
{
    // The ninth entry belongs to the spindle. The page has eight rows, so none of them shows this
    // V.
    Store(kMillingMachine, 6, {kX, kY, kZ, 0, 0, 0, 0, 0, kV});
    Open();
    EXPECT_EQ(Letters()[8], kV);
    assign_->Store();
    // Entries left out of the expected list are 0, so this also checks that entry 8 was emptied.
    EXPECT_EQ(Letters(), (ChannelLetters{kX, kY, kZ}));
}

TEST_F(AxisPagesModelTest, TheSignalColumnShowsAModbusStepMode)
{
    // Set before Open, because the signal of a row is checked right after loading. Row and Modbus
    // channel share the number 2.
    GetModbus().SetAxisStepMode(2, 1);
    Store(kMillingMachine, 0, {kX, kY, kZ});
    Open();
    EXPECT_EQ(assign_->Row(1).signal, 0);
    EXPECT_EQ(assign_->Row(2).signal, 1);
}

// --- the map under the dialog's kind -----------------------------------------------------------

TEST_F(AxisPagesModelTest, TheShownLetterIsTheRecordTheDialogsKindGivesIt)
{
    // A foam cutter keeps X, Y and Z for the first side: U is axis 3, on a mill axis 2.
    Store(kFoamCutter, 0, {kX, kY, kU, kV});
    Open();
    ShowAxis("U");
    EXPECT_EQ(page_.Text(kResolutionField), "103.0");

    // A mill in Custom with the same letters: the text typed for U reaches U's record under the
    // mill's map before the map is rebuilt for the foam cutter, which then shows its own U.
    Store(kMillingMachine, 6, {kX, kY, kU, kV});
    Open();
    ShowAxis("U");
    ASSERT_EQ(page_.Text(kResolutionField), "102.0");
    page_.Type(kResolutionField, "2222");
    model_->SetKind(kFoamCutter);
    assign_->KindChanged();
    // 2222 went to the record U had when it was typed. Record 3 keeps its own 100 + 3, which is
    // what the page shows after the rebuild.
    EXPECT_EQ(Record(2).Resolution, 2222);
    EXPECT_EQ(Record(3).Resolution, 103);
    EXPECT_EQ(select_.Selected(), "U");
    EXPECT_EQ(page_.Text(kResolutionField), "103.0");
}

TEST_F(AxisPagesModelTest, ThePageFollowsItsLetterWhenAnotherLetterTakesItsRecord)
{
    // On a foam cutter A takes axis 3 from U, which moves on to axis 4.
    Store(kFoamCutter, 1, {kX, kY, kU});
    Open();
    ShowAxis("U");
    ASSERT_EQ(page_.Text(kResolutionField), "103.0");
    page_.Type(kResolutionField, "3333");
    rows_[3].Pick("A");
    assign_->ChangeRowLetter(3);
    // The typed text was stored before A took over record 3, so it stays with the record and not
    // with the letter. U now shows record 4, untouched at 104.
    EXPECT_EQ(Record(3).Resolution, 3333);
    EXPECT_EQ(select_.Selected(), "U");
    EXPECT_EQ(page_.Text(kResolutionField), "104.0");
    ShowAxis("A");
    // Switching to A reads U's page back first; the value must come out of that unchanged.
    EXPECT_EQ(Record(4).Resolution, 104);
    EXPECT_EQ(page_.Text(kResolutionField), "3333.0");
}

TEST_F(AxisPagesModelTest, MapChangesKeepTextTypedOnTheAxisPage)
{
    Store(kMillingMachine, 0, {kX, kY, kZ});
    Open();
    ShowAxis("Y");
    page_.Type(kMaxVelocityField, "77");
    assign_->PickGantry(1); // "double X"
    // The map change reads the page back before showing it again. "77.0" instead of the typed "77"
    // shows that the field was written anew from the record.
    EXPECT_EQ(Record(1).MaxVelocity, 77);
    EXPECT_EQ(page_.Text(kMaxVelocityField), "77.0");
    page_.Type(kMaxVelocityField, "66");
    assign_->PickBacklashMode(2);
    EXPECT_EQ(Record(1).MaxVelocity, 66);
    EXPECT_EQ(model_->Axes().BacklashEna, 2);
    EXPECT_TRUE(page_.values.enabled[kBacklashField]);
    assign_->PickBacklashMode(0);
    EXPECT_FALSE(page_.values.enabled[kBacklashField]);
}

TEST_F(AxisPagesModelTest, WithNoAxisAssignedNothingIsShownOrReadBack)
{
    Store(kMillingMachine, 6, {40, 0}); // a letter outside the table
    Open();
    EXPECT_TRUE(rows_[0].items.empty());
    EXPECT_TRUE(select_.items.empty());
    EXPECT_EQ(axes_->ShownLetter(), 0);
    page_.Type(kResolutionField, "5");
    // Having nothing to store counts as success, so a page without an axis does not hold up the
    // dialog.
    EXPECT_TRUE(axes_->ReadBack());
    for (const AxisRecord& r : model_->Axes().Axes)
        EXPECT_NE(r.Resolution, 5);
    // A number without a picture gives -1, while one in range is returned as it is.
    EXPECT_EQ(OrientationPicture(9), -1);
    EXPECT_EQ(OrientationPicture(2), 2);
}

// --- read-back ---------------------------------------------------------------------------------

TEST_F(AxisPagesModelTest, ReadBackAsksToCorrectAndKeepsTheValueOnNo)
{
    // A "yes" moves the value to the limit it broke (200 to the maximum of 100, 30 to the homing
    // velocity of 20) or swaps the crossed ends. A "no" stores it as typed.
    const struct {
        const char* what;
        std::vector<std::pair<AxisField, const char*>> typed;
        bool yes;
        std::string question;
        double AxisRecord::*member;
        double expected;
    } cases[] = {
        {"homing above max.", {{kRefVelocityField, "200"}}, true, kHomingQuestion, &AxisRecord::RefVelocity, 100},
        {"homing above max.", {{kRefVelocityField, "200"}}, false, kHomingQuestion, &AxisRecord::RefVelocity, 200},
        {"inching above homing", {{kInchingField, "30"}}, true, kInchingQuestion, &AxisRecord::RefInching, 20},
        {"inching above homing", {{kInchingField, "30"}}, false, kInchingQuestion, &AxisRecord::RefInching, 30},
        {"crossed travel", {{kMinPositionField, "500"}, {kMaxPositionField, "-500"}}, true, kSwapQuestion,
         &AxisRecord::MinPosition, -500},
        {"crossed travel", {{kMinPositionField, "500"}, {kMaxPositionField, "-500"}}, false, kSwapQuestion,
         &AxisRecord::MinPosition, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.yes ? " yes" : " no"));
        Store(kMillingMachine, 0, {kX, kY, kZ});
        Open();
        page_.values.inching = true;
        for (const auto& [field, text] : c.typed)
            page_.Type(field, text);
        questions_.seen.clear();
        questions_.answers = {c.yes};
        // After "no" the result is false although the value is stored, so a caller can tell that
        // the operator declined the correction.
        EXPECT_EQ(axes_->ReadBack(), c.yes);
        EXPECT_EQ(questions_.seen, std::vector<std::string>{c.question});
        EXPECT_EQ(Record(0).*c.member, c.expected);
        // The page shows what was typed until the axis is shown again.
        EXPECT_EQ(page_.Text(c.typed[0].first), c.typed[0].second);
    }
}

TEST_F(AxisPagesModelTest, TheStepRateAndTheRampTimeLimitTheVelocity)
{
    // Two limits apply in turn. The step rate allows 1600000 per second, so 1000 steps give at
    // most 1600; the ramp allows acceleration * 1.5. In the fourth case 2000 first drops to 1600,
    // then to 1000 * 1.5 = 1500, with a notice for both. Exactly 1600 passes without one.
    const struct {
        const char* resolution;
        const char* velocity;
        const char* acceleration;
        std::vector<std::string> notices;
        double velocityStored;
    } cases[] = {
        {"1000", "2000", "2000", {kFrequencyNotice}, 1600},
        {"1000", "1600", "2000", {}, 1600},
        {"100", "300", "100", {kRampNotice}, 150},
        {"1000", "2000", "1000", {kFrequencyNotice, kRampNotice}, 1500},
        {"100", "100", "0", {kRampNotice}, 1.5}, // typed 0 reads as 1, the field's minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.velocity << " " << c.acceleration);
        Store(kMillingMachine, 0, {kX, kY, kZ});
        Open();
        page_.Type(kResolutionField, c.resolution);
        page_.Type(kMaxVelocityField, c.velocity);
        page_.Type(kWorkAccelField, c.acceleration);
        questions_.seen.clear();
        // These limits are applied and reported without a question, so the result stays true.
        EXPECT_TRUE(axes_->ReadBack());
        EXPECT_EQ(questions_.seen, c.notices);
        EXPECT_DOUBLE_EQ(Record(0).MaxVelocity, c.velocityStored);
    }
    // The last case ends with the ramp notice, so lastMessage holds its text.
    EXPECT_NE(questions_.lastMessage.find("greater than 1.5 seconds."), std::string::npos);
    EXPECT_NE(questions_.lastMessage.find("acceleration times 1.5 seconds."), std::string::npos);
}

TEST_F(AxisPagesModelTest, StoredZerosGiveTheNoticesAndNoDivisionByZero)
{
    // The zeros are stored, not typed, so reading does not raise them to the field's minimum.
    GetAxisParameters().Axes[0].Resolution = 0;
    GetAxisParameters().Axes[0].WorkAcceler = 0;
    Store(kMillingMachine, 0, {kX, kY, kZ});
    Open();
    EXPECT_TRUE(axes_->ReadBack());
    // 0 steps give no step rate to limit, so that notice stays out. The ramp allows 0 * 1.5 = 0,
    // and the velocity follows it.
    EXPECT_EQ(questions_.seen, std::vector<std::string>{kRampNotice});
    EXPECT_EQ(Record(0).MaxVelocity, 0);
}

TEST_F(AxisPagesModelTest, ReadBackLimitsHomeAndKeepsWhatTheFieldsDoNotHold)
{
    Store(kMillingMachine, 0, {kX, kY, kZ});
    GetAxisParameters().Axes[0].SlaveInverted = true;
    GetAxisParameters().Axes[0].HomeSwitchMode = 3;
    Open();
    EXPECT_FALSE(page_.values.slaveEnabled);
    // X has no slave, so the box cannot show the stored true. ReadBack must not copy the box into
    // the record, or the setting would be lost.
    EXPECT_FALSE(page_.values.slaveInverted); // mirrors the master's direction
    page_.Type(kMaxPositionField, "300");
    page_.Type(kHomePositionField, "500");
    EXPECT_TRUE(axes_->ReadBack());
    EXPECT_TRUE(questions_.seen.empty());
    // The home position is pulled to the new maximum of 300 without a question.
    EXPECT_EQ(Record(0).HomePosition, 300);
    EXPECT_TRUE(Record(0).SlaveInverted);
}

TEST_F(AxisPagesModelTest, VelocitiesShowAndReadInTheChosenTimeUnit)
{
    Store(kMillingMachine, 0, {kX, kY, kZ});
    Open();
    page_.values.unit = 1;
    // Selecting the shown axis again writes its fields in the new unit: 100 per second becomes
    // 6000 per minute, and the range grows by 60 as well.
    axes_->SelectionChanged();
    EXPECT_EQ(page_.Text(kMaxVelocityField), "6000.0");
    EXPECT_EQ(page_.values.range[kMaxVelocityField].maximum, 6000000);
    EXPECT_EQ(page_.values.velocityUnit, "mm/min");
    page_.Type(kMaxVelocityField, "3000");
    EXPECT_TRUE(axes_->ReadBack());
    // The record keeps velocities per second whatever the page shows: 3000 / 60 = 50.
    EXPECT_EQ(Record(0).MaxVelocity, 50);

    // Ticking inching takes the typed homing velocity per second first.
    page_.Type(kRefVelocityField, "600");
    page_.values.inching = true;
    axes_->InchingToggled(true);
    // 600 / 60 = 10. Had the toggle rewritten the page before reading it, the typed text would
    // have been lost.
    EXPECT_EQ(Record(0).RefVelocity, 10);
    EXPECT_EQ(page_.Text(kInchingField), "60.0");
    EXPECT_TRUE(page_.values.enabled[kInchingField]);
}

// --- "Home Switch at" ----------------------------------------------------------------------------

TEST_F(AxisPagesModelTest, TheHomeSwitchFieldFollowsTheMode)
{
    // Mode 1 shows the lower end of the travel, mode 2 the upper, and both bar negative offsets.
    // Mode 3 holds the stored position to the travel: 500 becomes 400, and with the ends crossed
    // at 10 and 5 the lower end wins. Mode 0 leaves the field blank.
    const struct {
        int mode;
        double home, minimum, maximum;
        const char* shown;
        bool editable;
        const char* offset; // what "-5" in the master's offset becomes
        double offsetMinimum;
    } cases[] = {
        {0, 500, 0, 400, "", false, "-5", -1000},
        {2, 500, 0, 400, "400.0", false, "0.0", 0},
        {3, 500, 0, 400, "400.0", true, "-5", -1000},
        {3, 500, 10, 5, "10.0", true, "-5", -1000},
        {1, 500, -20, 400, "-20.0", false, "0.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        AxisRecord& r = GetAxisParameters().Axes[0];
        r.HomeSwitchMode = 4; // inside: the offsets accept -1000 when the page opens
        r.HomePosition = c.home;
        r.MinPosition = c.minimum;
        r.MaxPosition = c.maximum;
        Store(kMillingMachine, 0, {kX, kY, kZ});
        Open();
        page_.Type(kRefOffsetField, "-5");
        // The control's value changes first and the handler then reads it, as with a real choice
        // box.
        page_.values.homeSwitchMode = c.mode;
        axes_->HomeSwitchModeChanged();
        EXPECT_EQ(page_.Text(kHomePositionField), c.shown);
        EXPECT_EQ(page_.values.enabled[kHomePositionField], c.editable);
        EXPECT_EQ(page_.Text(kRefOffsetField), c.offset);
        // The master's and the slave's offset share the limit, so both ranges have to follow the
        // mode.
        EXPECT_EQ(page_.values.range[kRefOffsetField].minimum, c.offsetMinimum);
        EXPECT_EQ(page_.values.range[kSlaveOffsetField].minimum, c.offsetMinimum);
    }
}

} // namespace
} // namespace talvex::test::axis_pages
