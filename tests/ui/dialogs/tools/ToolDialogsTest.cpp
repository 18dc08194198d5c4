// The tool list, tool data, colour picker and material dialogs in real windows; their side
// questions and nested dialogs go through the modal answerer.
#include "machine/MachineStateFixture.h"
#include "support/ModalAnswerer.h"
#include "support/GuiTest.h"
#include "support/ModalScript.h"
#include "ui/dialogs/tools/MaterialDialog.h"
#include "ui/dialogs/tools/MaterialPicker.h"
#include "ui/dialogs/tools/ToolDialog.h"
#include "ui/dialogs/tools/ToolListCtrl.h"
#include "ui/dialogs/tools/ToolListDialog.h"
#include "ui/dialogs/tools/ToolTypeList.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/preview/Material.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>

namespace talvex {
namespace {

using test::ClickButton;
using test::Do;
using test::ModalStep;
using test::Press;
using test::Steps;
using test::TypeOver;
using test::WaitFor;

// Stands in for the window behind the tool list. It reports an idle machine, accepts each macro
// and records what it was given, so a test can check the call without a machine.
class FakeWindow : public ToolListWindowPort {
public:
    bool IsMachineRunning() override { return false; }
    void SetMacroArgument(double value) override { argument = value; }
    bool StartMacro(const std::string& line) override
    {
        lines.push_back(line);
        return true;
    }
    // Starts at a value that the test doesn't expect, so an argument that was never set shows up.
    double argument = -1;
    std::vector<std::string> lines;
};

// The state is passed twice: as the new value and as the mask that says which bit to change.
void SelectRow(wxListCtrl* list, long row)
{
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Makes a record with a fixed diameter of 6, length of 30 and material. The expected "6.0" cells
// and the automatic name "end mill D=6.0 L=30.0" come from these.
ToolRecord Tool(int number, int place, int type, const std::string& name)
{
    ToolRecord tool;
    tool.number = number;
    tool.place = place;
    tool.type = type;
    tool.name = name;
    tool.dia1 = 6;
    tool.len1 = 30;
    tool.material = "steel";
    return tool;
}

// The answerer is a member, so scripts queued in a test work the dialogs that its clicks open. The
// machine state comes from the base fixture, and the tests fill the tool table themselves.
class ToolDialogsTest : public test::MachineStateFixture {
protected:
    std::vector<std::string> Row(wxListCtrl* list, long row)
    {
        std::vector<std::string> texts;
        // Columns 1 to 4 hold number, place, name and first diameter. Column 0 is left out of the
        // comparison.
        for (int column = 1; column < 5; ++column)
            texts.push_back(list->GetItemText(row, column).utf8_string());
        return texts;
    }

    // Shows the dialog modally, worked through the steps.
    int Show(wxDialog& dialog, std::vector<ModalStep> steps)
    {
        // ShowModal blocks, so the script has to be queued before it. The lambda keeps its own
        // copy of the steps.
        answerer_.Script([steps](wxDialog&) { return steps; });
        return dialog.ShowModal();
    }

    FakeWindow window_;
    test::ModalAnswerer answerer_;
};

TEST_F(ToolDialogsTest, ToolListShowsTheTableAndFollowsTheSelection)
{
    // The records go in out of order; the list must sort them by number and then by place: 1/-1,
    // 1/0, 4/2.
    GetToolTable().Put(Tool(4, 2, 3, "ball"));
    GetToolTable().Put(Tool(1, -1, 0, "any"));
    GetToolTable().Put(Tool(1, 0, 1, "mill"));
    ToolListDialog dialog(nullptr, &window_);
    EXPECT_EQ(dialog.GetTitle(), "Tool List");
    ToolListCtrl* list = dialog.list;
    ASSERT_EQ(list->GetColumnCount(), 14);
    wxListItem title;
    list->GetColumn(4, title);
    EXPECT_EQ(title.GetText(), "Dia1");
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"1", "-1", "any", "6.0"}));
    EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"1", "0", "mill", "6.0"}));
    EXPECT_EQ(Row(list, 2), (std::vector<std::string>{"4", "2", "ball", "6.0"}));
    // With no row selected there is nothing to edit or remove.
    EXPECT_FALSE(dialog.editButton->IsEnabled());
    EXPECT_FALSE(dialog.removeButton->IsEnabled());
    // No M61 macro: no "Move ATC".
    EXPECT_FALSE(dialog.atcButton->IsShown());

    SelectRow(list, 2);
    EXPECT_TRUE(dialog.editButton->IsEnabled());
    EXPECT_TRUE(dialog.removeButton->IsEnabled());
    EXPECT_EQ(list->GetSelectedTool()->number, 4);
    ClickButton(dialog.removeButton);
    EXPECT_EQ(GetToolTable().Count(), 2);
    EXPECT_EQ(list->GetItemCount(), 2);
    // Removing the tool also drops the selection, which is what disables both buttons again.
    EXPECT_EQ(list->selectedRow, -1);
    EXPECT_FALSE(dialog.editButton->IsEnabled());
    EXPECT_FALSE(dialog.removeButton->IsEnabled());

    // Add copies the selected tool under the free number; the tool data dialog's OK stores it.
    SelectRow(list, 1);
    // The answer is queued ahead of the click, because the click returns only after the tool data
    // dialog has closed.
    answerer_.Script([](wxDialog& d) -> std::vector<ModalStep> { return {Press(d, wxID_OK)}; });
    ClickButton(dialog.addButton);
    ASSERT_EQ(list->GetItemCount(), 3);
    // After the removal of tool 4 just number 1 is in use, at two places, so the copy gets number
    // 2. Place, name and diameter come from the selected row.
    EXPECT_EQ(Row(list, 2), (std::vector<std::string>{"2", "0", "mill", "6.0"}));
    EXPECT_FALSE(dialog.editButton->IsEnabled());
    // One dialog in all: the removal before it asked no question.
    ASSERT_EQ(answerer_.Seen().size(), 1u);
    EXPECT_EQ(answerer_.Seen()[0].title, "Tool Data");
}

TEST_F(ToolDialogsTest, MoveAtcOnlyWithTheMacroOnAMillingMachine)
{
    GetMachineSettings().MacroDir = "macros";
    // The button depends on this file in the macro folder, so it is written before the dialog is
    // built.
    dir_.Write("config/macros/M61.txt", "M0\n");
    GetToolTable().Put(Tool(3, 5, 1, "t"));
    {
        ToolListDialog dialog(nullptr, &window_);
        EXPECT_TRUE(dialog.atcButton->IsShown());
        EXPECT_EQ(dialog.atcButton->GetLabel(), "Move ATC\nto tool");
        SelectRow(dialog.list, 0);
        ClickButton(dialog.atcButton);
        // The macro gets the tool's place, 5, and not its number, 3.
        EXPECT_EQ(window_.argument, 5);
        EXPECT_EQ(window_.lines, std::vector<std::string>{"M61"});
    }
    // The macro file is still there, so the machine type alone hides the button this time.
    GetMachineSettings().MachineType = kPlasmaCutter;
    ToolListDialog plasma(nullptr, &window_);
    EXPECT_EQ(plasma.GetTitle(), "Material List");
    EXPECT_FALSE(plasma.atcButton->IsShown());
    wxListItem title;
    // Column 11 holds the material, as the cell checked below it confirms.
    plasma.list->GetColumn(11, title);
    EXPECT_EQ(title.GetText(), "Mat.");
    EXPECT_EQ(plasma.list->GetItemText(0, 11), "steel");
}

// A record with values no control holds is shown, and an edit that touches none keeps them.
TEST_F(ToolDialogsTest, OddStoredValuesOpenAndAreKept)
{
    // Type 25 lies beyond the 20 rows of the type list, and colour 75 beyond the 30 buttons of the
    // picker.
    ToolRecord odd = Tool(7, 0, 25, "odd");
    odd.colour = 75;
    odd.altZaxis = 9;
    odd.toolOrient = 6;
    odd.dia2 = 12000;
    GetToolTable().Put(odd);
    ToolListDialog dialog(nullptr, &window_);
    // The list is shown and its pending events are run first, so the selection and the click work
    // on a window that is really up.
    dialog.Show();
    test::PumpEvents(100);
    ASSERT_EQ(dialog.list->GetItemCount(), 1);
    SelectRow(dialog.list, 0);
    // Starting at 0 and not at wxNOT_FOUND makes the checks fail if the step that reads the
    // choices never ran.
    int shownItems[2] = {0, 0};
    answerer_.Script([&shownItems](wxDialog& d) -> std::vector<ModalStep> {
        auto& data = dynamic_cast<ToolDialog&>(d);
        return {Do([&data, &shownItems] {
                    // The choices are read while the dialog is open, since the dialog belongs to
                    // the click handler and can't be reached from the test after the click.
                    shownItems[0] = data.choices[ToolDataModel::kAltZaxis]->GetSelection();
                    shownItems[1] = data.choices[ToolDataModel::kOrientation]->GetSelection();
                }),
                Press(d, wxID_OK)};
    });
    ClickButton(dialog.editButton);
    EXPECT_EQ(shownItems[0], wxNOT_FOUND);
    EXPECT_EQ(shownItems[1], wxNOT_FOUND);
    ToolRecord kept;
    // Number and place are unchanged, so the record is found under its old key. Fields whose
    // control shows no entry must come back with the stored value and not with wxNOT_FOUND.
    ASSERT_TRUE(GetToolTable().GetTool(kept, 7, 0));
    EXPECT_EQ(kept.type, 0); // shown and stored as "custom"
    EXPECT_EQ(kept.colour, 75);
    EXPECT_EQ(kept.altZaxis, 9);
    EXPECT_EQ(kept.toolOrient, 6);
    EXPECT_EQ(kept.dia2, 12000);
    EXPECT_EQ(kept.name, "odd");
}

TEST_F(ToolDialogsTest, AnEmptiedNumberIsToldAndTheToolDataOpenAgain)
{
    ToolListDialog dialog(nullptr, &window_);
    // Three dialogs follow one another within a single click: the tool data, the message, and the
    // tool data again. Their answers are queued in that order.
    answerer_.Script([](wxDialog& d) -> std::vector<ModalStep> {
        auto& data = dynamic_cast<ToolDialog&>(d);
        return {Do([&data] {
                    // The number loses the focus to the name field after it is emptied, as it does
                    // when a user tabs on, before OK is pressed.
                    data.numberField->SetFocus();
                    data.numberField->SetValue("");
                    data.nameField->SetFocus();
                }),
                Press(d, wxID_OK)};
    });
    answerer_.Answer(wxID_OK);
    std::string reopenedNumber;
    answerer_.Script([&reopenedNumber](wxDialog& d) -> std::vector<ModalStep> {
        auto& data = dynamic_cast<ToolDialog&>(d);
        return {Do([&] { reopenedNumber = data.numberField->GetValue().utf8_string(); }), Press(d, wxID_CANCEL)};
    });
    ClickButton(dialog.addButton);
    ASSERT_EQ(answerer_.Seen().size(), 3u);
    EXPECT_EQ(answerer_.Seen()[1].message, "The tool number must be 1 or more.");
    // The emptied field counts as 0, which is below the smallest allowed number 1, and the
    // reopened dialog shows that value.
    EXPECT_EQ(reopenedNumber, "0");
    // The second round was cancelled, so the refused record must not have reached the table.
    EXPECT_EQ(GetToolTable().Count(), 0);
}

// "Save as .csv" chooses in a save chooser; the file chosen is replaced only after a question, and
// the program's own are refused. It used to be an open chooser that wrote over any file unasked.
TEST_F(ToolDialogsTest, SaveAsCsvAsksBeforeReplacingAndRefusesTheProgramsOwnFiles)
{
    GetToolTable().Put(Tool(1, 0, 1, "mill"));
    // Each file holds a text of its own, so a write to either of them would show when it is read
    // back.
    const std::filesystem::path mine = dir_.Write("data/tools.csv", "mine");
    const std::filesystem::path toolTable = dir_.Write("config/ToolTable.txt", "tool table");
    ToolListDialog dialog(nullptr, &window_);
    // Gathers the open and save bits of each chooser, which can be read only while it is up.
    std::vector<long> styles;
    // The chooser answered OK on the file once it shows it (GTK may drop a path set while it
    // still reads the folder). Its ShowModal passes the hook twice: the first goes on.
    const auto choose = [&](const std::filesystem::path& file) {
        const wxString path = wxString::FromUTF8(file.string());
        // This answer is for the first pass through the hook, which lets the chooser carry on to
        // the second, where the script waits.
        answerer_.Answer(wxID_NONE);
        answerer_.Script([path, &styles](wxDialog& shown) -> std::vector<ModalStep> {
            auto& chooser = static_cast<wxFileDialog&>(shown);
            styles.push_back(chooser.GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE));
            // The counter is shared through a pointer, so it keeps counting even if the step is
            // copied. It also has to outlive the script that creates it.
            auto ticks = std::make_shared<int>(0);
            return {Do([&chooser, path] { chooser.SetPath(path); }),
                    WaitFor([&chooser, path, ticks] {
                        if (chooser.GetPath() == path) {
                            // The chooser is ended from code once it reports the path, so no
                            // button of the native window has to be found.
                            chooser.EndModal(wxID_OK);
                            return true;
                        }
                        // The path is set again at every 25th failed look, not at each one, which
                        // leaves the chooser time to take it in between.
                        if (++*ticks % 25 == 0)
                            chooser.SetPath(path);
                        return false;
                    })};
        });
    };
    // Queues the chooser first and the answer to the question after it, in the order in which one
    // click brings them up.
    choose(mine);
    answerer_.Answer(wxID_NO); // replace it?
    ClickButton(dialog.csvButton);
    choose(toolTable);
    answerer_.Answer(wxID_OK); // refused
    ClickButton(dialog.csvButton);

    // Both choosers have the save bit and not the open bit.
    EXPECT_EQ(styles, (std::vector<long>{wxFD_SAVE, wxFD_SAVE}));
    EXPECT_EQ(test::TempConfigDir::Read(mine), "mine");
    EXPECT_EQ(test::TempConfigDir::Read(toolTable), "tool table");
    std::vector<std::string> messages;
    // The choosers carry no message and drop out here, which leaves the program's question and its
    // refusal.
    for (const test::SeenDialog& seen : answerer_.Seen())
        if (!seen.message.empty())
            messages.push_back(seen.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"The file " + mine.string() +
                                                      " already exists.\nDo you want to replace it?",
                                                  "The file is one of the program's own files."}));
    // An answer left in the queue would mean that an expected dialog never came up.
    EXPECT_EQ(answerer_.Pending(), 0u);
}

TEST_F(ToolDialogsTest, TypePicturesGiveCustomTheQuestionMark)
{
    ToolDialog dialog(nullptr, Tool(1, 0, 1, ""));
    ToolTypeList* types = dialog.typeList;
    ASSERT_EQ(types->GetItemCount(), 20);
    // There is one more picture than there are types. The extra one, at index 20, is the question
    // mark for row 0, "custom", while rows 1 to 19 use the picture of their own number.
    EXPECT_EQ(types->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 21);
    wxListItem item;
    for (long row = 0; row < types->GetItemCount(); ++row) {
        item.SetId(row);
        // GetItem fills in only what the mask asks for, so id and mask are set before each call.
        item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
        ASSERT_TRUE(types->GetItem(item));
        EXPECT_EQ(item.GetImage(), row == 0 ? 20 : row) << row;
    }
    EXPECT_EQ(types->GetItemText(0), "custom");
}

TEST_F(ToolDialogsTest, ToolDataOpensWithTheAutomaticNameAndTypingANameClearsIt)
{
    ToolDialog dialog(nullptr, Tool(1, 0, 1, ""));
    EXPECT_EQ(dialog.GetTitle(), "Tool Data");
    // An empty name in the record turns the automatic name on. It is put together from the type,
    // the diameter and the length.
    EXPECT_TRUE(dialog.automatic->GetValue());
    EXPECT_EQ(dialog.nameField->GetValue(), "end mill D=6.0 L=30.0");
    EXPECT_EQ(dialog.typeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    // The new diameter has to reach the automatic name before the name is typed. Otherwise that
    // update could come late and write over the "x".
    const int result = Show(dialog, Steps({TypeOver(dialog.valueFields[0], "8", "8"),
                                              {WaitFor([&] { return dialog.nameField->GetValue() == "end mill D=8.0 L=30.0"; })},
                                              TypeOver(dialog.nameField, "x", "x"),
                                              {Do([&] { EXPECT_FALSE(dialog.automatic->GetValue()); }),
                                               Press(dialog, wxID_OK)}}));
    EXPECT_EQ(result, wxID_OK);
    ToolRecord out;
    dialog.GetTool(out);
    EXPECT_EQ(out.name, "x");
    EXPECT_EQ(out.dia1, 8);
    // The material was not edited and must come through the dialog unchanged.
    EXPECT_EQ(out.material, "steel");
}

TEST_F(ToolDialogsTest, DefaultSTakesTheMachineKindsRange)
{
    for (const int machine : {kMillingMachine, kPlasmaCutter}) {
        SCOPED_TRACE(machine);
        // The machine type is set before the dialog is built, since title and ranges depend on it.
        GetMachineSettings().MachineType = machine;
        ToolDialog dialog(nullptr, Tool(1, 0, 1, "n"));
        // The same typed 1000000 stays on a milling machine and is cut to 10000 on a plasma
        // cutter. TypeOver gets this as the text the field must end up with.
        const char* expected = machine == kMillingMachine ? "1000000" : "10000";
        Show(dialog, Steps({TypeOver(dialog.valueFields[4], "1000000", expected), {Press(dialog, wxID_OK)}}));
        ToolRecord out;
        dialog.GetTool(out);
        EXPECT_EQ(out.defaultS, machine == kMillingMachine ? 1000000 : 10000);
        if (machine == kPlasmaCutter) {
            EXPECT_EQ(dialog.GetTitle(), "Material properties");
            EXPECT_EQ(out.maxRpm, 0);
        }
    }
}

TEST_F(ToolDialogsTest, PickedColourCountsOnlyAfterOk)
{
    ToolRecord tool = Tool(1, 0, 1, "n");
    tool.colour = 2;
    // Colour 2 gives way to 5 only if both dialogs end with OK. Each of the other two cases
    // cancels one of them.
    const struct {
        int picker, toolDialog, colour;
    } cases[] = {{wxID_OK, wxID_CANCEL, 2}, {wxID_OK, wxID_OK, 5}, {wxID_CANCEL, wxID_OK, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picker << " " << c.toolDialog);
        ToolDialog dialog(nullptr, tool);
        EXPECT_EQ(dialog.colourButton->GetBackgroundColour(), ToolPathColour(2));
        // The tool data dialog opens the picker, where the sixth button is clicked.
        answerer_.Script([&dialog, &c](wxDialog&) -> std::vector<ModalStep> {
            // The click blocks until the picker is closed, so the press after it reaches the tool
            // data dialog. The picker's own script is the second in the queue.
            return {Do([&dialog] { ClickButton(dialog.colourButton); }), Press(dialog, c.toolDialog)};
        });
        answerer_.Script([&c](wxDialog& d) -> std::vector<ModalStep> {
            auto& picker = dynamic_cast<MaterialPicker&>(d);
            return {Do([&picker] { ClickButton(picker.GridButtons()[5]); }), Press(d, c.picker)};
        });
        const int result = dialog.ShowModal();
        EXPECT_EQ(result, c.toolDialog);
        // The button follows the picker's result alone. In the first case it shows colour 5
        // although the tool data dialog is cancelled and the record keeps 2.
        EXPECT_EQ(dialog.colourButton->GetBackgroundColour(), ToolPathColour(c.picker == wxID_OK ? 5 : 2));
        // The opener takes the record only after OK.
        ToolRecord out = tool;
        if (result == wxID_OK)
            dialog.GetTool(out);
        EXPECT_EQ(out.colour, c.colour);
    }
}

TEST_F(ToolDialogsTest, ColourPickerGridAndClicks)
{
    MaterialPicker picker(nullptr);
    EXPECT_EQ(picker.GetTitle(), "Color selection");
    const std::vector<wxButton*>& grid = picker.GridButtons();
    ASSERT_EQ(grid.size(), 30u);
    // The names run from ID_BUTTON30 to ID_BUTTON59, so button k carries the number 30 + k.
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(grid[k]->GetName(), wxString::Format("ID_BUTTON%d", 30 + k));
    // Ten rows of three, in palette order.
    for (int k = 0; k < 30; ++k) {
        const wxPoint at = grid[k]->GetPosition();
        // k - k % 3 is the first button of the row: for k = 7 it is 6, and both must have the same
        // height.
        EXPECT_EQ(at.y, grid[k - k % 3]->GetPosition().y) << k;
        // The first button of a row has no neighbour to its left, and the first three buttons have
        // none above them.
        if (k % 3) {
            EXPECT_GT(at.x, grid[k - 1]->GetPosition().x) << k;
        }
        if (k >= 3) {
            EXPECT_GT(at.y, grid[k - 3]->GetPosition().y) << k;
        }
    }
    // Button k shows what the 3-D view draws for index k.
    EXPECT_EQ(grid[0]->GetBackgroundColour(), ToolPathColour(0));
    // Button 3 takes its colour from palette entry 33, which is 30 + 3.
    const Rgb swatch33 = ToolPathPalette().Colour(33);
    EXPECT_EQ(grid[3]->GetBackgroundColour(), wxColour(swatch33.red, swatch33.green, swatch33.blue));

    // Index 7 is set first to show that a click replaces it. The latest click counts, first 3 and
    // then 12.
    picker.SetColourIndex(7);
    ClickButton(grid[3]);
    // GetColour returns the colour and writes the index through its argument. Starting at -1 shows
    // whether it was written.
    int index = -1;
    EXPECT_EQ(picker.GetColour(index), wxColour(swatch33.red, swatch33.green, swatch33.blue));
    EXPECT_EQ(index, 3);
    ClickButton(grid[12]);
    picker.GetColour(index);
    EXPECT_EQ(index, 12);
    // The last pick was 12, so getting 0 proves that an index out of range goes back to the first
    // colour and doesn't keep the old one.
    for (const int outside : {-1, 60}) {
        picker.SetColourIndex(outside);
        EXPECT_EQ(picker.GetColour(index), ToolPathColour(0));
        EXPECT_EQ(index, 0);
    }
}

TEST_F(ToolDialogsTest, MaterialFormStartsOnFirstEntriesAndSaveEndsWithOk)
{
    MaterialDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Material definition");
    EXPECT_EQ(dialog.shapeChoice->GetStringSelection(), "rectangular sheet/box");
    EXPECT_EQ(dialog.renderingChoice->GetStringSelection(), "wire frame");
    EXPECT_EQ(dialog.offsetChoice->GetStringSelection(), "G53 (none)");
    EXPECT_EQ(dialog.offsetChoice->GetCount(), 8u);
    EXPECT_FALSE(dialog.fileButton->IsEnabled());
    const int result = Show(dialog, {Do([&] {
                                             // SetSelection raises no event, so the choice event
                                             // is built and sent by hand to make the dialog react
                                             // to the new shape.
                                             dialog.shapeChoice->SetSelection(1);
                                             wxCommandEvent pick(wxEVT_CHOICE, dialog.shapeChoice->GetId());
                                             pick.SetInt(1);
                                             pick.SetEventObject(dialog.shapeChoice);
                                             dialog.shapeChoice->ProcessWindowEvent(pick);
                                             // ChangeValue sets the text without a text event,
                                             // unlike SetValue. The odd text "abc" doesn't keep
                                             // "Save" from ending the dialog.
                                             dialog.fields[0]->ChangeValue("abc");
                                             EXPECT_FALSE(dialog.fileButton->IsEnabled());
                                         }),
                                         Press(dialog, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    // The button reads "Save" but has the id wxID_OK, so the opener gets the usual result.
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "Save");
}

} // namespace
} // namespace talvex
