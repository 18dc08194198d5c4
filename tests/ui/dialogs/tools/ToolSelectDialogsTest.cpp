// "Change Tool" and "Select Tool" in real windows, and the tool picker of the drawing imports
// filling its field through "Select Tool".
#include "importers/dxf/DxfImportModel.h"
#include "importers/post/PostProcessor.h"
#include "machine/MachineStateFixture.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"
#include "ui/dialogs/import/LayerDialog.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/dialogs/tools/SelectToolDialog.h"
#include "ui/dialogs/tools/ToolChangeDialog.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalStep;
using test::Press;
using test::WaitFor;

// Dialogs built directly in a test are inspected without a modal loop. Those opened by PickTool()
// run modally and take their steps from answerer_, whose script must be queued before the call
// that opens the dialog.
class ToolSelectDialogsTest : public test::MachineStateFixture {
protected:
    void TearDown() override
    {
        // Puts the machine back to tool 0 before the base class tears down, so a current tool set
        // by one test, such as 35, does not preselect a row in the next.
        ActiveState().SetCurrTool(0, 0, 0.0);
        test::MachineStateFixture::TearDown();
    }
    // Tools 1..count in place 1, each of type 1.
    static void PutTools(int count)
    {
        // Numbers start at 1 because the lists keep row 0 for "no tool". Row n then shows tool n,
        // and the diameter equals the number, so row 35 must read "35.0".
        for (int number = 1; number <= count; ++number) {
            ToolRecord tool;
            tool.number = number;
            tool.place = 1;
            tool.type = 1;
            tool.name = "tool " + std::to_string(number);
            tool.dia1 = number;
            GetToolTable().Put(tool);
        }
    }
    static void Choose(wxChoice* choice, int index)
    {
        // SetSelection() sends no event in wxWidgets, so the dialog's handler would not run. The
        // event is built by hand and carries the index as a user's choice would.
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    static void Select(wxListCtrl* list, long row, bool on = true)
    {
        // The last argument is the mask of states to change. State 0 under the selected mask
        // therefore deselects the row and leaves its other states alone.
        list->SetItemState(row, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }

    test::ModalAnswerer answerer_;
};

TEST_F(ToolSelectDialogsTest, ToolChangeOpensOnTheSettingsKind)
{
    const struct {
        // Modes 0 to 2 map to the entry of the same index. Values outside that range, here 3 and
        // -1, must fall back to entry 0 and not leave the choice empty.
        int mode, kind;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the dialog is built, because the selection is checked straight after
        // construction without showing the window.
        GetMachineSettings().ToolChangeMode = c.mode;
        ToolChangeDialog dialog(nullptr);
        EXPECT_EQ(dialog.modeChoice->GetSelection(), c.kind);
        EXPECT_FALSE(dialog.measureLength->GetValue());
    }
}

TEST_F(ToolSelectDialogsTest, ChangeNumberOnlyUnticksMeasureLengthWhichMayBeTickedAgain)
{
    ToolChangeDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Change Tool");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    // Ticked first, so that the steps below can tell which choice clears it: entry 1 leaves the
    // tick, entry 2 removes it. A tick set again under entry 2 survives the change to entry 0.
    dialog.measureLength->SetValue(true);
    Choose(dialog.modeChoice, 1);
    EXPECT_TRUE(dialog.measureLength->GetValue());
    Choose(dialog.modeChoice, 2);
    EXPECT_FALSE(dialog.measureLength->GetValue());
    dialog.measureLength->SetValue(true);
    Choose(dialog.modeChoice, 0);
    EXPECT_TRUE(dialog.measureLength->GetValue());
}

TEST_F(ToolSelectDialogsTest, TheListOpensOnTheCurrentToolInView)
{
    PutTools(40);
    // Row 35 of 41 lies far down the list, so it has to be scrolled to. With tool 1 the view test
    // below would pass without any scrolling.
    ActiveState().SetCurrTool(35, 1, 0.0);
    ToolChangeDialog dialog(nullptr);
    ToolSelectCtrl* list = dialog.toolList;
    ASSERT_EQ(list->GetItemCount(), 41);
    ASSERT_EQ(list->GetColumnCount(), 6);
    EXPECT_EQ(list->GetItemText(0, 3), "no tool (T0, ejected)");
    EXPECT_EQ(list->GetItemText(35, 1), "35");
    EXPECT_EQ(list->GetItemText(35, 4), "35.0");
    dialog.Show();
    ASSERT_TRUE(test::WaitUntilDrawn(dialog)); // the row scrolled to once the list is laid out
    EXPECT_EQ(list->GetItemState(35, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->SelectedRow(), 35);
    // Visible rows run from top to top + page - 1. With top 20 and 18 rows a page, for instance,
    // the last is 37, and row 35 passes as 35 < 38.
    const long top = list->GetTopItem();
    EXPECT_LE(top, 35);
    EXPECT_LT(35, top + list->GetCountPerPage());
    // A click on a column title sorts nothing.
    wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(list->GetItemText(1, 1), "1");
    dialog.Hide();
}

TEST_F(ToolSelectDialogsTest, SelectToolIsCentredAndFixedAndADoubleClickOnlySelects)
{
    PutTools(3);
    test::RunInWindow([&](wxFrame& frame) {
        frame.SetSize(100, 80, 700, 500);
        ASSERT_TRUE(test::WaitForDrawing(frame)); // where the dialog is centred
        // Starts at a number that no row has, so the 2 expected at the end can only come from
        // PickTool().
        std::optional<int> picked = 99;
        answerer_.Script([&frame](wxDialog& d) -> std::vector<ModalStep> {
            auto& dialog = dynamic_cast<SelectToolDialog&>(d);
            SelToolListCtrl* list = dialog.toolList;
            // Position and row rectangles mean little before the window is on screen, and the
            // simulated mouse needs a real target, so the first step waits for that.
            return {WaitFor([&dialog] { return dialog.IsShownOnScreen(); }), Do([&dialog, &frame, list] {
                        EXPECT_EQ(dialog.GetTitle(), "Select Tool");
                        EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
                        // Compares the middles of both windows in screen coordinates. Two pixels
                        // of play absorb the rounding when odd sizes are halved.
                        const wxPoint centre = dialog.GetScreenRect().GetPosition() + dialog.GetSize() / 2;
                        const wxPoint parentCentre = frame.GetScreenRect().GetPosition() + frame.GetSize() / 2;
                        EXPECT_LE(std::abs(centre.x - parentCentre.x), 2);
                        EXPECT_LE(std::abs(centre.y - parentCentre.y), 2);
                        EXPECT_GE(list->GetSize().x, 400);
                        EXPECT_EQ(list->GetItemCount(), 4);
                        wxRect row;
                        list->GetItemRect(2, row);
                        wxUIActionSimulator mouse;
                        // The simulator works in screen coordinates, while GetItemRect() gives
                        // them relative to the list. The point lies 60 pixels into row 2, at half
                        // its height.
                        mouse.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(60, row.height / 2)));
                        mouse.MouseDblClick();
                    }),
                    WaitFor([list] { return list->SelectedRow() == 2; }), Do([] { test::PumpEvents(200); }),
                    Do([&dialog] { EXPECT_TRUE(dialog.IsShownOnScreen()); }), Press(d, wxID_OK)};
        });
        // Blocks until the script presses OK. The events pumped after the double click give a
        // dialog that wrongly closes on it time to do so before the visibility check.
        picked = PickTool(&frame);
        EXPECT_EQ(picked, 2);
    });
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// The field of an import dialog takes the number "Use selected" gives and keeps its own text
// otherwise; the list opens on the machine's current tool, not on the field's number.
TEST_F(ToolSelectDialogsTest, PickToolFillsTheFieldOnlyWithAChosenTool)
{
    PutTools(3);
    // The machine's tool 3 differs from the "9" put in the field, so the opening row shows which
    // of the two the list follows.
    ActiveState().SetCurrTool(3, 1, 0.0);
    PostProcessor pp;
    pp.AddLayer("CUT");
    DxfImportConfig config;
    DxfImportModel model(config, pp);
    using Steps = std::function<std::vector<ModalStep>(SelectToolDialog&)>;
    // `steps` answers the dialog and `field` is the text expected afterwards. Row 0 is a real
    // answer that writes "0", whereas Cancel, the close box and OK without a selected row leave
    // "9".
    const struct {
        const char* name;
        Steps steps;
        const char* field;
    } cases[] = {
        {"row 2", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             return {Do([&d] { Select(d.toolList, 2); }), Press(d, wxID_OK)};
         }, "2"},
        {"the current tool as opened", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             return {Press(d, wxID_OK)};
         }, "3"},
        {"no tool", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             return {Do([&d] { Select(d.toolList, 0); }), Press(d, wxID_OK)};
         }, "0"},
        {"Cancel", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             return {Do([&d] { Select(d.toolList, 1); }), Press(d, wxID_CANCEL)};
         }, "9"},
        {"close box", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             return {Do([&d] { d.Close(); })};
         }, "9"},
        {"no row selected", [](SelectToolDialog& d) -> std::vector<ModalStep> {
             // Row 3 is preselected as the current tool, so it has to be deselected to reach OK
             // with nothing chosen.
             return {Do([&d] { Select(d.toolList, 3, false); }), Press(d, wxID_OK)};
         }, "9"},
    };
    test::RunInWindow([&](wxFrame& frame) {
        LayerDialog layer(&frame, model);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Reset for each case, since the layer dialog is shared by all of them. ChangeValue()
            // sets the text without sending a text event.
            layer.ToolField()->ChangeValue("9");
            // Stays -1 if the dialog does not open, which then fails the comparison with 3 below.
            int opened = -1;
            answerer_.Script([&c, &opened](wxDialog& d) -> std::vector<ModalStep> {
                auto& dialog = dynamic_cast<SelectToolDialog&>(d);
                opened = dialog.toolList->SelectedRow();
                return c.steps(dialog);
            });
            test::ClickButton(layer.SelectToolButton());
            EXPECT_EQ(opened, 3);
            EXPECT_EQ(layer.ToolField()->GetValue(), c.field);
        }
    });
    EXPECT_EQ(answerer_.Pending(), 0u);
}

} // namespace
} // namespace talvex
