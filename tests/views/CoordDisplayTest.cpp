// The coordinate read-outs in a real window: each display continues a page grid built as the
// main window builds it, with a small owner object standing in for the main window's handlers.
#include "views/CoordDisplay.h"

#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/AxisLetterCodes.h"
#include "support/FakeBackEnd.h"
#include "support/GuiTest.h"
#include "ui/widgets/Led.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

namespace talvex {
namespace {

namespace L = test::letters;
using test::PumpEvents;
using test::RunInWindow;

// Expected field backgrounds. kNormal is the colour at creation and of state 1, kMachine belongs
// to state 0 and kTransformed to state 2.
const wxColour kNormal(0, 70, 0), kMachine(0, 96, 0), kTransformed(100, 0, 100), kHighlight(0, 140, 0);
// Load bar colours: kLimit above 100 percent, kReady up to it.
const wxColour kLimit(255, 0, 0), kReady(0, 218, 0);

// What the main window's handlers would receive.
struct Owner {
    // Owner is no window. CoordDisplay gets pointers to these methods together with the object, so
    // the Owner must outlive every display that uses it.
    void OnButton(wxCommandEvent& event) { buttonIds.push_back(event.GetId()); }
    void OnDoubleClick(wxMouseEvent& event)
    {
        clickIds.push_back(event.GetId());
        clickObject = event.GetEventObject();
    }
    std::vector<int> buttonIds, clickIds;
    wxObject* clickObject = nullptr;
};

// A page as the main window builds it: the Coordinates grid with the page's own cells (four on
// the pages with four columns; on the home page eight caption cells first, then four).
struct Page {
    // The page's own cells are in the grid before any axis row exists. CreateAxisRows has to
    // insert its rows ahead of them, and on the home page after the captions.
    Page(wxFrame& frame, Owner& owner, int index)
    {
        panel = new wxPanel(&frame);
        const bool home = index == CoordDisplay::kHomeDisplay;
        // Zero rows lets the grid grow downwards; the column count decides at which cell each axis
        // row starts.
        grid = new wxFlexGridSizer(0, home ? 8 : 4, 0, 0);
        if (home)
            for (int i = 0; i < 8; ++i)
                grid->Add(new wxStaticText(panel, wxID_ANY, "caption"));
        // The text "own" marks these cells so a test can find where they moved to: 36 on the
        // program page, 80 on the home page.
        for (int i = 0; i < 4; ++i)
            grid->Add(new wxStaticText(panel, wxID_ANY, "own"));
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(grid, 1, wxEXPAND);
        panel->SetSizer(box);
        display = std::make_unique<CoordDisplay>(panel, grid, &Owner::OnButton, &Owner::OnDoubleClick, &owner, index);
    }
    // The destructor body runs before the members are destroyed, so the panel and its controls are
    // already gone when display goes.
    ~Page() { panel->Destroy(); }

    // Positions count the grid's cells row by row from the left. A spacer has no window, so the
    // result is null for it.
    wxWindow* Cell(std::size_t position) const { return grid->GetItem(position)->GetWindow(); }
    // A text field answers its value and another window its label; a null cell answers "<spacer>",
    // which no control here uses.
    wxString CellText(std::size_t position) const
    {
        wxWindow* window = Cell(position);
        if (auto* field = dynamic_cast<wxTextCtrl*>(window))
            return field->GetValue();
        return window ? window->GetLabel() : wxString("<spacer>");
    }
    // Needed only where real drawing or clicks matter. The panel is given the frame's client size
    // by hand and laid out at once.
    void Show()
    {
        panel->SetSize(panel->GetParent()->GetClientSize());
        panel->Layout();
        // Laid out and drawn where the clicks go.
        EXPECT_TRUE(test::WaitForDrawing(*panel));
    }

    wxPanel* panel;
    wxFlexGridSizer* grid;
    std::unique_ptr<CoordDisplay> display;
};

// The process-wide map, settings and back end, put back after each test.
class CoordDisplayTest : public ::testing::Test {
protected:
    // The settings are copied whole, while of the back end only the pointer is kept.
    void SetUp() override
    {
        savedSettings = GetMachineSettings();
        savedBackEnd = ActiveBackEnd();
    }
    void TearDown() override
    {
        GetMachineSettings() = savedSettings;
        // The map is not saved but reset to an empty one, so each test that needs axes builds its
        // own.
        GetAxisMap() = AxisMap{};
        // A fake back end is local to its test, so the pointer must not stay active for the next
        // one.
        SetActiveBackEnd(savedBackEnd);
    }
    // The position in the list is the channel number. The machine type is read during this call,
    // so a test that changes it must do so first.
    static void UseLetters(const ChannelLetters& letters)
    {
        GetAxisMap().Build(letters, GetMachineSettings().MachineType, GetAxisParameters());
    }
    // The filter asks the map each time it is called, so it follows a map rebuilt later.
    static AxisFilter Used()
    {
        return [](int axis) { return GetAxisMap().IsAxisUsed(axis); };
    }

    MachineSettings savedSettings;
    BackEnd* savedBackEnd = nullptr;
    Owner owner;
};

TEST_F(CoordDisplayTest, RowsAndStatusCellsContinueThePageGrid)
{
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kProgramDisplay);
        page.display->CreateAxisRows(Used());
        // Nine rows of four cells, the page's own four, then four status rows of four.
        ASSERT_EQ(page.grid->GetItemCount(), 36u + 4u + 16u);
        // All nine rows are built whatever the filter says; it only decides which are shown. Each
        // takes button, letter, value and unit, so axis 2 fills cells 8 to 11.
        for (int axis = 0; axis < 9; ++axis) {
            EXPECT_EQ(page.Cell(axis * 4)->GetId(), CoordDisplay::AxisButtonId(axis));
            EXPECT_EQ(page.Cell(axis * 4 + 2)->GetId(), CoordDisplay::ValueFieldId(axis));
            EXPECT_EQ(page.Cell(axis * 4 + 2)->IsShown(), axis < 3) << axis;
        }
        EXPECT_EQ(page.CellText(1), "X");
        EXPECT_EQ(page.CellText(5), "Y");
        EXPECT_EQ(page.CellText(9), "Z");
        EXPECT_EQ(page.CellText(2), "0.000");
        EXPECT_EQ(page.CellText(3), "mm");
        EXPECT_EQ(page.Cell(0)->GetToolTipText(), "Reset axis to 0");
        EXPECT_EQ(page.CellText(36), "own");
        // Three shown axes give 18 points; six accepted axes give 13 in the last test.
        EXPECT_EQ(page.display->FontSize(), 18);
        EXPECT_EQ(page.display->LargeFont().GetPointSize(), 18);
        EXPECT_EQ(page.display->SmallFont().GetPointSize(), 9);
        EXPECT_EQ(dynamic_cast<wxStaticText*>(page.Cell(3))->GetFont().GetPointSize(), 9);

        // Feed 41-43, spindle 45-47, load 48-50, voltage 53-55; spacers in the first column.
        const std::vector<std::pair<std::size_t, wxString>> cells = {
            {40, "<spacer>"}, {41, "F"},    {43, "/min"}, {44, "<spacer>"}, {45, "S"},
            {47, "/min"},     {48, "Load"}, {50, "%"}, {51, "<spacer>"}, {52, "<spacer>"}, {53, "V"},
            {55, "V"}};
        // The status cells start at 36 + 4 = 40, right behind the page's own four.
        for (const auto& [position, text] : cells) {
            EXPECT_EQ(page.CellText(position), text) << position;
        }
        EXPECT_EQ(page.Cell(42), page.display->FeedField());
        EXPECT_EQ(page.Cell(46), page.display->SpindleField());
        EXPECT_EQ(page.Cell(49), page.display->LoadGauge());
        EXPECT_EQ(page.Cell(54), page.display->VoltageField());
        EXPECT_EQ(page.display->LoadGauge()->GetRange(), 150);
        EXPECT_EQ(page.display->FeedField()->GetToolTipText(), "Double click to enter value or offset");
        // The feed field also reports double clicks, so its id must not be taken for an axis.
        EXPECT_EQ(CoordDisplay::AxisFromId(page.display->FeedField()->GetId()), -1);

        page.display->ShowStatusRows(true, false, false, true);
        EXPECT_TRUE(page.display->FeedField()->IsShown());
        EXPECT_FALSE(page.display->SpindleField()->IsShown());
        EXPECT_FALSE(page.grid->GetItem(44)->IsShown()) << "the spindle row's spacer goes with it";
        EXPECT_FALSE(page.display->VoltageField()->IsShown());
        EXPECT_TRUE(page.display->LoadGauge()->IsShown());

        page.display->SetLabel1(1500);
        // SetLabel3 writes the voltage field, although voltage is the fourth status row. A value
        // that is no number shows as NAN.
        page.display->SetLabel3(std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(page.display->FeedField()->GetValue(), "1500.0");
        EXPECT_EQ(page.display->VoltageField()->GetValue(), "NAN");
        page.Show();
    });
}

TEST_F(CoordDisplayTest, WaterjetSpindleRowShowsPressure)
{
    // Set before UseLetters and CreateAxisRows, since the map is built with the machine type and
    // the row captions depend on it.
    GetMachineSettings().MachineType = kWaterjetCutter;
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kJogDisplay);
        page.display->CreateAxisRows(Used());
        // The same cells read "S" and "/min" on the program page of the test above.
        EXPECT_EQ(page.CellText(45), "P");
        EXPECT_EQ(page.CellText(47), "bar");
    });
}

TEST_F(CoordDisplayTest, HomeAndCustomDisplaysHaveNoStatusRows)
{
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page home(frame, owner, CoordDisplay::kHomeDisplay);
        home.display->CreateAxisRows(Used());
        // Eight captions, nine rows of eight cells, the page's own four.
        ASSERT_EQ(home.grid->GetItemCount(), 8u + 72u + 4u);
        // The first axis row starts behind the eight captions. Its value is at 8 + 2 = 10 and its
        // lamps fill 12 to 15; the next row starts at 16.
        EXPECT_EQ(home.Cell(8)->GetId(), CoordDisplay::AxisButtonId(0));
        EXPECT_EQ(home.Cell(8)->GetToolTipText(), "referencing axis");
        EXPECT_EQ(home.Cell(10)->GetId(), CoordDisplay::ValueFieldId(0));
        EXPECT_EQ(home.Cell(12), home.display->AxisLamp(0, CoordDisplay::kLimitMinus));
        EXPECT_EQ(home.Cell(15), home.display->AxisLamp(0, CoordDisplay::kReady));
        EXPECT_EQ(home.Cell(18)->GetId(), CoordDisplay::ValueFieldId(1));
        EXPECT_EQ(home.CellText(80), "own");

        Page custom(frame, owner, CoordDisplay::kCustomDisplay);
        custom.display->CreateAxisRows(Used());
        EXPECT_EQ(custom.grid->GetItemCount(), 36u + 4u);
        // Nothing to address: ignored, not a crash.
        for (Page* page : {&home, &custom}) {
            page->display->ShowStatusRows(true, true, true, true);
            page->display->SetLabel1(1);
            page->display->SetLoad(50);
            page->display->SetHighlight(true);
            EXPECT_EQ(page->display->LoadGauge(), nullptr);
        }
        // The calls above must not have built status rows as a side effect.
        EXPECT_EQ(custom.grid->GetItemCount(), 36u + 4u);
    });
}

TEST_F(CoordDisplayTest, PositionsAreWrittenOnlyWhenTheyChange)
{
    // Channels Y, X, Z, A, B: the logical axes X 0, Y 1, Z 2, A 3, B 4.
    UseLetters({L::Y, L::X, L::Z, L::A, L::B});
    // Set before the rows are built, as their unit labels are checked right after. Inches apply to
    // linear axes; A keeps its degree sign.
    GetMachineSettings().DisplayInch = true;
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kProgramDisplay);
        CoordDisplay& display = *page.display;
        display.CreateAxisRows([](int axis) { return axis != 4; }); // B hidden
        EXPECT_EQ(display.UnitLabel(0)->GetLabel(), "inch");
        EXPECT_EQ(display.UnitLabel(3)->GetLabel(), "^0");

        AxisVector positions;
        // A new vector is all zeros, the same as the fresh rows, so nothing counts as changed.
        EXPECT_FALSE(display.SetPositions(positions)) << "all nine equal what is shown";

        positions[0] = 25.4;
        positions[3] = 90;
        positions[4] = 7; // hidden
        EXPECT_TRUE(display.SetPositions(positions));
        // 25.4 mm is exactly one inch, written with five decimals; the angle of A keeps three.
        EXPECT_EQ(display.ValueField(0)->GetValue(), "1.00000");
        EXPECT_EQ(display.ValueField(1)->GetValue(), "0.000") << "stays until a value first differs from 0";
        EXPECT_EQ(display.ValueField(3)->GetValue(), "90.000");
        EXPECT_EQ(display.ValueField(4)->GetValue(), "0.000") << "a hidden row keeps its text";

        // The hidden B still differs, so the vector is not the one shown; the shown rows are
        // left alone as their values did not change.
        display.ValueField(0)->ChangeValue("mark");
        EXPECT_TRUE(display.SetPositions(positions));
        EXPECT_EQ(display.ValueField(0)->GetValue(), "mark");

        // B shown now: its value is written on the next change of the vector.
        display.CreateAxisRows([](int) { return true; });
        // -0.0004 mm is about -0.0000157 inch, which rounds to -0.00002. The change of Y also
        // brings the pending 7 of B onto the screen.
        positions[1] = -0.0004;
        EXPECT_TRUE(display.SetPositions(positions));
        EXPECT_EQ(display.ValueField(1)->GetValue(), "-0.00002");
        EXPECT_EQ(display.ValueField(4)->GetValue(), "7.000");
        EXPECT_EQ(display.ValueField(0)->GetValue(), "mark");
        // With every row shown and written, the same vector again counts as no change.
        EXPECT_FALSE(display.SetPositions(positions));

        GetMachineSettings().DisplayInch = false;
        // Too large for the field's number format, so the display writes OVFL instead of digits.
        positions[0] = 5e9;
        positions[2] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(display.SetPositions(positions));
        EXPECT_EQ(display.ValueField(0)->GetValue(), "OVFL");
        EXPECT_EQ(display.ValueField(2)->GetValue(), "NAN");
        // The mark is overwritten this time: NaN compares unequal even to itself, so the field is
        // written on each call.
        display.ValueField(2)->ChangeValue("mark");
        EXPECT_TRUE(display.SetPositions(positions)) << "a NaN never equals what is shown";
        EXPECT_EQ(display.ValueField(2)->GetValue(), "NAN");
    });
}

TEST_F(CoordDisplayTest, IdsNameTheAxisOnEveryDisplayAndReachTheOwner)
{
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page program(frame, owner, CoordDisplay::kProgramDisplay);
        program.display->CreateAxisRows(Used());
        Page home(frame, owner, CoordDisplay::kHomeDisplay);
        home.display->CreateAxisRows(Used());
        // Both displays use the same id for the same axis, so one owner handler can serve all
        // pages.
        EXPECT_EQ(program.display->ValueField(1)->GetId(), home.display->ValueField(1)->GetId());
        EXPECT_EQ(CoordDisplay::AxisFromId(program.display->ValueField(1)->GetId()), 1);
        EXPECT_EQ(CoordDisplay::AxisFromId(home.display->ValueField(1)->GetId()), 1);
        EXPECT_EQ(CoordDisplay::AxisFromId(home.display->AxisButton(2)->GetId()), 2);
        EXPECT_EQ(CoordDisplay::AxisFromId(CoordDisplay::ValueFieldId(8)), 8);
        // Ids outside the axis buttons and value fields give -1, even that of a letter label in an
        // axis row.
        for (int other : {-1, 0, int(wxID_OK), program.panel->GetId(), program.display->LetterLabel(1)->GetId()})
            EXPECT_EQ(CoordDisplay::AxisFromId(other), -1) << other;

        // Real clicks of the virtual display on the shown program page.
        home.panel->Hide();
        program.Show();
        wxUIActionSimulator mouse;
        const wxRect button = program.display->AxisButton(1)->GetScreenRect();
        // Aims at the middle of the button, well away from its edges.
        mouse.MouseMove(button.GetLeftTop() + wxPoint(button.width / 2, button.height / 2));
        mouse.MouseClick();
        wxTextCtrl* field = program.display->ValueField(2);
        const wxRect rect = field->GetScreenRect();
        mouse.MouseMove(rect.GetLeftTop() + wxPoint(rect.width / 2, rect.height / 2));
        mouse.MouseDblClick();
        // Sends the requests still waiting on the toolkit's X connection and returns once the
        // server has dealt with them.
        XSync(wxGetX11Display(), False);
        // The double click was made last, so once it has arrived the earlier button click should
        // have been delivered too.
        EXPECT_TRUE(test::PumpUntil([&] { return !owner.clickIds.empty(); }));
        EXPECT_EQ(owner.buttonIds, std::vector<int>{CoordDisplay::AxisButtonId(1)});
        // front() on an empty vector is undefined, hence ASSERT and not EXPECT.
        ASSERT_FALSE(owner.clickIds.empty());
        EXPECT_EQ(owner.clickIds.front(), CoordDisplay::ValueFieldId(2));
        EXPECT_EQ(owner.clickObject, field);
    });
}

TEST_F(CoordDisplayTest, StateAndHighlightColourTheFields)
{
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kProgramDisplay);
        CoordDisplay& display = *page.display;
        display.SetState(0); // no fields yet: nothing to colour
        display.CreateAxisRows(Used());
        // The state set before the rows existed is not carried over: new fields start in the
        // normal colour, not in that of state 0.
        EXPECT_EQ(display.ValueField(0)->GetBackgroundColour(), kNormal);
        // The list ends with state 2 so that the check of state 3 below compares with a colour
        // other than the initial one.
        const std::pair<int, wxColour> states[] = {{0, kMachine}, {2, kTransformed}, {1, kNormal}, {2, kTransformed}};
        for (const auto& [state, colour] : states) {
            display.SetState(state);
            EXPECT_EQ(display.State(), state);
            for (int axis : {0, 5}) // shown and hidden rows alike
                EXPECT_EQ(display.ValueField(axis)->GetBackgroundColour(), colour) << state;
        }
        display.SetState(3);
        EXPECT_EQ(display.State(), 3);
        EXPECT_EQ(display.ValueField(0)->GetBackgroundColour(), kTransformed) << "3 changes no colour";
        EXPECT_EQ(display.FeedField()->GetBackgroundColour(), kNormal) << "status fields keep theirs";

        // The two highlights are separate: the first colours the feed field, the second the
        // spindle field.
        display.SetHighlight(true);
        display.SetHighlight2(true);
        EXPECT_EQ(display.FeedField()->GetBackgroundColour(), kHighlight);
        EXPECT_EQ(display.SpindleField()->GetBackgroundColour(), kHighlight);
        display.SetHighlight2(false);
        // Switching off returns to the normal colour and not to the transformed one that the axis
        // fields still show.
        EXPECT_EQ(display.SpindleField()->GetBackgroundColour(), kNormal);

        display.EnableAxisButtons(false);
        EXPECT_FALSE(display.AxisButton(0)->IsEnabled());
        // Axis 8 is hidden here, yet its button follows as well.
        EXPECT_FALSE(display.AxisButton(8)->IsEnabled());
        display.EnableAxisButtons(true);
        EXPECT_TRUE(display.AxisButton(0)->IsEnabled());
    });
}

TEST_F(CoordDisplayTest, LoadBarAndLabel)
{
    UseLetters({L::X, L::Y, L::Z});
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kProgramDisplay);
        CoordDisplay& display = *page.display;
        // There is no gauge yet, so the call must pass without effect.
        display.SetLoad(50); // before the rows exist
        display.CreateAxisRows(Used());
        wxGauge* gauge = display.LoadGauge();
        struct Case {
            double percent;
            int bar;
            const wxColour& colour;
            const char* label;
        };
        // The bar cuts off and the label rounds: 99.6 gives bar 99 and "100%". The colour follows
        // the unrounded value, so 100.5 is already red with the bar at 100. The bar stays within 0
        // to 150, while the label goes on up to the largest 32-bit int.
        for (const Case& c : {Case{100.0, 100, kReady, "100%"}, Case{100.5, 100, kLimit, "101%"},
                              Case{99.6, 99, kReady, "100%"}, Case{200, 150, kLimit, "200%"},
                              Case{-5, 0, kReady, "-5%"}, Case{1e12, 150, kLimit, "2147483647%"}}) {
            display.SetLoad(c.percent);
            EXPECT_EQ(gauge->GetValue(), c.bar) << c.percent;
            EXPECT_EQ(gauge->GetForegroundColour(), c.colour) << c.percent;
            EXPECT_EQ(display.LoadPercent()->GetLabel(), c.label) << c.percent;
        }
        // NaN leaves the bar and the label as the last case, 1e12, set them.
        display.SetLoad(std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(gauge->GetValue(), 150);
        EXPECT_EQ(display.LoadPercent()->GetLabel(), "2147483647%");
    });
}

TEST_F(CoordDisplayTest, HomeLampsFollowTheInputsOfTheAxisChannel)
{
    // Channels Y, X, Z: X is on channel 1, Y on 0, Z on 2.
    UseLetters({L::Y, L::X, L::Z});
    // Declared outside the window callback, so it outlives the displays that read inputs from it.
    test::FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    RunInWindow([&](wxFrame& frame) {
        Page home(frame, owner, CoordDisplay::kHomeDisplay);
        CoordDisplay& display = *home.display;
        display.CreateAxisRows([](int axis) { return axis != 2; }); // Z hidden
        // Collects the four lamps of an axis in enum order: limit minus, home, limit plus, ready.
        auto lamps = [&](int axis) {
            std::array<bool, 4> on{};
            for (int k = 0; k < 4; ++k)
                on[k] = display.AxisLamp(axis, CoordDisplay::Lamp(k))->IsOn();
            return on;
        };
        // X: limit minus 21, home 31; Y: limit plus 40, ready 10; Z (hidden): all four.
        for (int id : {21, 31, 40, 10, 22, 32, 42, 12})
            backEnd.inputs[id] = true;
        // An input id is a tens digit for the lamp plus the channel: 20 limit minus, 30 home, 40
        // limit plus, 10 ready. X is axis 0 on channel 1, so its home input is 31 and not 30.
        display.UpdateHomeState();
        EXPECT_EQ(lamps(0), (std::array<bool, 4>{true, true, false, false}));
        EXPECT_EQ(lamps(1), (std::array<bool, 4>{false, false, true, true}));
        EXPECT_EQ(lamps(2), (std::array<bool, 4>{false, false, false, false})) << "a hidden row stays as it was";

        // X now leaves the minus limit and reaches the plus limit, while its home input stays on.
        backEnd.inputs[21] = false;
        backEnd.inputs[41] = true;
        display.UpdateHomeState();
        EXPECT_EQ(lamps(0), (std::array<bool, 4>{false, true, true, false}));

        // Shown again, Z follows; off again when its inputs drop.
        display.CreateAxisRows([](int) { return true; });
        // Showing the row again is followed by an update, which reads the inputs of Z that were on
        // all the time.
        display.UpdateHomeState();
        EXPECT_EQ(lamps(2), (std::array<bool, 4>{true, true, true, true}));
        for (int id : {22, 32, 42, 12})
            backEnd.inputs[id] = false;
        display.UpdateHomeState();
        EXPECT_EQ(lamps(2), (std::array<bool, 4>{false, false, false, false}));

        // Another display has no lamps to update.
        Page program(frame, owner, CoordDisplay::kProgramDisplay);
        program.display->CreateAxisRows(Used());
        program.display->UpdateHomeState();
        EXPECT_EQ(program.display->AxisLamp(0, CoordDisplay::kReady), nullptr);
    });
}

TEST_F(CoordDisplayTest, ALaterFilterShowsOtherRowsAndCreatesNothing)
{
    UseLetters({L::X, L::Y, L::Z, L::A, L::B, L::C});
    RunInWindow([&](wxFrame& frame) {
        Page page(frame, owner, CoordDisplay::kProgramDisplay);
        CoordDisplay& display = *page.display;
        display.CreateAxisRows([](int axis) { return axis < 3; });
        // Taken after the first call, so any cell or control added by a later call shows up as a
        // difference.
        const std::size_t cells = page.grid->GetItemCount();
        const std::size_t children = page.panel->GetChildren().GetCount();
        wxTextCtrl* field = display.ValueField(0);

        // Accepts axes 2 to 5: X and Y disappear, Z stays, and A, B and C appear.
        display.CreateAxisRows([](int axis) { return axis >= 2 && axis < 6; });
        EXPECT_EQ(page.grid->GetItemCount(), cells);
        EXPECT_EQ(page.panel->GetChildren().GetCount(), children);
        // The same control must be reused, since other code may hold the pointer and the handlers
        // are bound to it.
        EXPECT_EQ(display.ValueField(0), field);
        for (int axis = 0; axis < 9; ++axis)
            EXPECT_EQ(display.ValueField(axis)->IsShown(), axis >= 2 && axis < 6) << axis;
        // C was hidden at first; once shown, it must carry its letter and its degree unit.
        EXPECT_EQ(display.LetterLabel(5)->GetLabel(), "C");
        EXPECT_EQ(display.UnitLabel(5)->GetLabel(), "^0");

        // Six accepted: 13 points for what is built later; the existing controls keep 18.
        display.CreateAxisRows([](int axis) { return axis < 6; });
        EXPECT_EQ(display.FontSize(), 13);
        EXPECT_EQ(display.ValueField(0)->GetFont().GetPointSize(), 18);
    });
}

} // namespace
} // namespace talvex
