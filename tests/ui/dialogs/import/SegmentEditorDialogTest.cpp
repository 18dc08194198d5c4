// The segment editor in a real window, opened through ShowPreview from a parent dialog and
// worked as the operator would: rows clicked, values typed, the canvas dragged.
#include "ui/dialogs/import/dxfDrawPanel.h"

#include "importers/post/ImportYield.h"
#include "importers/post/PostProcessor.h"
#include "importers/post/SegmentEditor.h"
#include "machine/AxisParameters.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/import/SegmentListCtrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex::segment_editor_dialog_test {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::WaitFor;

// A flat element from start to end. The last two values of both points stay 0, so depth comes from
// the layer's zValue and not from the geometry.
tElement Line(double x1, double y1, double x2, double y2)
{
    tElement e;
    e.type = kElementLine;
    e.start = {x1, y1, 0, 0};
    e.end = {x2, y2, 0, 0};
    return e;
}

// Three layers of 2, 1 and 3 horizontal lines over 100 by 50 mm.
void ThreeLayers(PostProcessor& pp)
{
    // y runs on from layer to layer and is not reset: layer 0 gets y 0 and 10, layer 1 gets 20,
    // layer 2 gets 30, 40 and 50. In the editor's list these are rows 0 to 5, so row 3 is the
    // first segment of layer 2. The tests below count on that.
    const int counts[] = {2, 1, 3};
    double y = 0;
    for (int li = 0; li < 3; ++li) {
        tLayer& layer = pp.layers.emplace_back();
        layer.name = "Layer" + std::to_string(li);
        // Depths of -1, -2 and -3 differ by layer, so a depth shown in the editor tells which
        // layer it came from.
        layer.zValue = -1 - li;
        layer.xyFeed = 1000;
        layer.tool = 2;
        for (int s = 0; s < counts[li]; ++s, y += 10) {
            tSegment& segment = layer.segments.emplace_back();
            segment.elements.push_back(Line(0, y, 100, y));
            // The elements are pushed straight into the segment, so the extents have to be told of
            // both end points here.
            pp.UpdateExtents(li, {0, y, 0, 0});
            pp.UpdateExtents(li, {100, y, 0, 0});
        }
    }
}

std::string Value(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

void Settle()
{
    // Lets the toolkit handle what the simulated mouse has just caused before the next move is
    // sent. Without a pause between them, moves of a drag could be merged or arrive before the
    // button press is handled.
    wxYield();
    test::PumpEvents(30);
}

// A real click on the list's row, done once the list has had it.
ModalStep ClickRow(dxfDrawPanel& d, int row)
{
    // The row's rectangle is asked for when the step runs, not when the script is built, so it
    // fits the list as it is by then. The point clicked is 30 pixels in from the left and half way
    // down the row. The panel is held by reference and must outlive the step.
    return test::AfterRelease([&d, row] {
        wxRect rect;
        d.GetList()->GetItemRect(row, rect);
        wxUIActionSimulator sim;
        sim.MouseMove(d.GetList()->ClientToScreen(rect.GetLeftTop() + wxPoint(30, rect.height / 2)));
        sim.MouseClick();
    });
}

// Focus the field and type into it, its text replaced; done once the field has had every key.
ModalStep Type(wxTextCtrl* field, const char* text)
{
    return test::TypeInto(field, text);
}

// A drag with the mouse button over the canvas from its point `from` by (dx, dy), in steps;
// done once the canvas has had the release.
ModalStep Drag(BasicDrawPane* canvas, wxMouseButton button, wxPoint from, int dx, int dy)
{
    // Everything is captured by value, because the step runs long after Drag has returned and its
    // parameters are gone.
    return test::AfterRelease([=] {
        wxUIActionSimulator sim;
        sim.MouseMove(canvas->ClientToScreen(from));
        Settle();
        sim.MouseDown(button);
        Settle();
        // Five equal moves in whole pixels: dx 40 gives 8, 16, 24, 32 and 40. Multiplying before
        // dividing makes the last move land exactly on dx and dy, even when they do not divide by
        // 5, so the whole distance is covered before the release.
        for (int i = 1; i <= 5; ++i) {
            sim.MouseMove(canvas->ClientToScreen(from + wxPoint(dx * i / 5, dy * i / 5)));
            Settle();
        }
        sim.MouseUp(button);
    });
}

class SegmentEditorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The axis parameters are shared by the whole process, so the old speed is kept here and
        // put back in TearDown; otherwise later tests would run with 50.
        savedVelocity_ = GetAxisParameters().Axes[0].MaxVelocity;
        GetAxisParameters().Axes[0].MaxVelocity = 50; // own feeds up to 3000 mm/min
        ThreeLayers(pp_);
    }
    void TearDown() override { GetAxisParameters().Axes[0].MaxVelocity = savedVelocity_; }

    // ShowPreview from a shown parent dialog, the editor worked through the steps.
    bool Show(std::function<std::vector<ModalStep>(dxfDrawPanel&)> steps)
    {
        // Runs one editor session and returns what ShowPreview answered. The steps come as a
        // function because the editor does not exist until ShowPreview builds it; the answerer
        // hands the dialog over once it is shown, and only then can steps refer to its controls.
        bool shown = false;
        test::RunInWindow([&](wxFrame& frame) {
            wxDialog parent(&frame, wxID_ANY, "DXF Import");
            parent.Show();
            ModalAnswerer answerer;
            answerer.Script([&](wxDialog& dialog) {
                // An unchecked cast: it holds only while the editor is the first modal dialog
                // ShowPreview opens.
                auto& editor = static_cast<dxfDrawPanel&>(dialog);
                // The simulated mouse works in screen coordinates, so no step may run before the
                // window is on the screen and its layout has settled.
                std::vector<ModalStep> all{WaitFor([&dialog] { return dialog.IsShownOnScreen(); }),
                                           Do([] { Settle(); })};
                for (ModalStep& step : steps(editor))
                    all.push_back(std::move(step));
                return all;
            });
            shown = ShowPreview(&parent, pp_);
            // No script left over and exactly one dialog met: the editor did come up, and no
            // further modal box appeared during the session.
            EXPECT_EQ(answerer.Pending(), 0u);
            EXPECT_EQ(answerer.Seen().size(), 1u);
        });
        return shown;
    }

    PostProcessor pp_;
    double savedVelocity_ = 0;
};

TEST_F(SegmentEditorDialogTest, ListsAndDrawsTheDrawingAndEndsWithOkOrTheCloseBox)
{
    // The starting values are ones the checks below would reject, so a step that never ran cannot
    // pass for a good result.
    int rows = -1, columns = -1, strokes = -1;
    std::string firstLabel, title4;
    bool moveToFirst = true, fieldsEnabled = true;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        return {WaitFor([&d] { return d.GetCanvas()->PaintCount() > 0; }), Do([&] {
                    rows = d.GetList()->GetItemCount();
                    columns = d.GetList()->GetColumnCount();
                    wxListItem column;
                    column.SetMask(wxLIST_MASK_TEXT);
                    d.GetList()->GetColumn(4, column);
                    title4 = column.GetText().utf8_string();
                    strokes = static_cast<int>(d.GetCanvas()->Drawn().strokes.size());
                    firstLabel = d.GetFirstLabel()->GetLabel().utf8_string();
                    moveToFirst = d.GetMoveToFirstButton()->IsEnabled();
                    fieldsEnabled = d.GetFirstField()->IsEnabled();
                }),
                Press(d, wxID_OK)};
    }));
    // 2 + 1 + 3 segments, one row for each; the stroke count below is the same because each
    // segment holds a single line.
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(title4, "Z-depth");
    EXPECT_EQ(strokes, 6);
    EXPECT_EQ(firstLabel, "Z-depth");
    // No row has been clicked, so there is nothing to move or edit.
    EXPECT_FALSE(moveToFirst);
    EXPECT_FALSE(fieldsEnabled);

    // The same processor is shown a second time. The first field now stands for the laser's power
    // instead of a depth, and closing the window must also make ShowPreview return true.
    pp_.laserMode = true;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        return {Do([&] { firstLabel = d.GetFirstLabel()->GetLabel().utf8_string(); }),
                Do([&d] { d.Close(); })};
    }));
    EXPECT_EQ(firstLabel, "Power");
}

TEST_F(SegmentEditorDialogTest, AllLayersUnusedGiveColumnsWithoutRowsAndABlankCanvas)
{
    // The segments stay in their layers; only the layers are marked unused, which must be enough
    // to keep them out of both list and canvas.
    for (tLayer& l : pp_.layers)
        l.used = false;
    int rows = -1, columns = -1, strokes = -1, paints = 0;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        return {WaitFor([&d] { return d.GetCanvas()->PaintCount() > 0; }), Do([&] {
                    rows = d.GetList()->GetItemCount();
                    columns = d.GetList()->GetColumnCount();
                    strokes = static_cast<int>(d.GetCanvas()->Drawn().strokes.size());
                    paints = d.GetCanvas()->PaintCount();
                }),
                Press(d, wxID_OK)};
    }));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(strokes, 0);
    // Shows that the canvas really was painted, so zero strokes means a blank picture and not one
    // that was never drawn.
    EXPECT_GT(paints, 0);
}

TEST_F(SegmentEditorDialogTest, ARowClickedIsEditedAndTypedValuesAreKept)
{
    std::string enabled, filtered;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        return {
            ClickRow(d, 3),
            WaitFor([&d] { return d.Editor().HasSelection(); }),
            Do([&] {
                // Row 3 comes after the two rows of layer 0 and the one of layer 1, hence layer 2,
                // segment 0.
                EXPECT_EQ(d.Editor().View().selectedLayer, 2);
                EXPECT_EQ(d.Editor().View().selectedSegment, 0);
                EXPECT_TRUE(d.GetEnabledBox()->GetValue());
                // SetValue changes the box without sending an event, so the event a click would
                // send is built by hand and processed at once. The fields can then be checked in
                // this same step.
                d.GetOwnValuesBox()->SetValue(true);
                wxCommandEvent tick(wxEVT_CHECKBOX, d.GetOwnValuesBox()->GetId());
                tick.SetEventObject(d.GetOwnValuesBox());
                tick.SetInt(1);
                d.GetOwnValuesBox()->GetEventHandler()->ProcessEvent(tick);
                EXPECT_TRUE(d.GetFeedField()->IsEnabled());
                // Until own values are typed, the fields start from the layer's: feed 1000, tool 2
                // and zValue -1 - 2 = -3.
                EXPECT_EQ(Value(d.GetFeedField()), "1000.0");
                EXPECT_EQ(Value(d.GetToolField()), "2");
                EXPECT_EQ(Value(d.GetFirstField()), "-3.0");
            }),
            // Letters are filtered; the feed is left for the tool field without Enter.
            Type(d.GetFeedField(), "7x5y0"),
            Do([&] { filtered = Value(d.GetFeedField()); }),
            Type(d.GetToolField(), "7"),
            // Another row: the tool typed without Enter is kept.
            ClickRow(d, 0),
            WaitFor([&d] { return d.Editor().View().selectedLayer == 0; }),
            Do([&] { EXPECT_FALSE(d.GetFeedField()->IsEnabled()); }),
            ClickRow(d, 3),
            WaitFor([&d] { return d.Editor().View().selectedLayer == 2; }),
            Do([&] { EXPECT_EQ(Value(d.GetToolField()), "7"); }),
            // Enter stores the depth and moves on to the feed, the editor staying open.
            Type(d.GetFirstField(), "-4.5"),
            Do([] { test::PressKey(WXK_RETURN); }),
            WaitFor([&d] { return wxWindow::FindFocus() == d.GetFeedField(); }),
            Do([&] {
                EXPECT_TRUE(d.IsModal());
                // Read from the processor while the dialog is still open: edits go straight into
                // it and do not wait for OK.
                EXPECT_EQ(pp_.layers[2].segments[0].ownDepth, -4.5);
            }),
            // A depth typed and OK pressed at once is kept too.
            Type(d.GetFirstField(), "-4.25"),
            Press(d, wxID_OK),
        };
    }));
    // x and y are dropped key by key, leaving 7, 5 and 0.
    EXPECT_EQ(filtered, "750");
    const tSegment& s = pp_.layers[2].segments[0];
    EXPECT_TRUE(s.ownValues);
    EXPECT_EQ(s.ownXYFeed, 750);
    EXPECT_EQ(s.ownTool, 7);
    // The later -4.25 has replaced the -4.5 that Enter stored before it.
    EXPECT_EQ(s.ownDepth, -4.25);
}

// A real click on a check box or button, done once it has had it.
ModalStep ClickOn(wxWindow* window)
{
    // The point lies half the height in from the left edge as well as down from the top: a window
    // of 120 by 20 is clicked at (10, 10). On a check box this is the end where its square is, not
    // the middle of a long label.
    return test::AfterRelease([window] {
        wxUIActionSimulator sim;
        const wxRect rect = window->GetScreenRect();
        sim.MouseMove(rect.GetLeftTop() + wxPoint(rect.height / 2, rect.height / 2));
        sim.MouseClick();
    });
}

TEST_F(SegmentEditorDialogTest, EditsShowAtOnceAndOptimizeTakesNoInput)
{
    // Enough open segments apart that the optimiser yields to the toolkit.
    tLayer& many = pp_.layers.emplace_back();
    many.name = "Many";
    for (int i = 0; i < 200; ++i) {
        many.segments.emplace_back().elements.push_back(Line(0, 60 + i, 1, 60 + i));
        pp_.UpdateExtents(3, {1, 60.0 + i, 0, 0});
    }
    int yields = 0, inputDuringYield = 0, drawnDuringYield = 0;
    // Takes the current yield hook out and keeps it. The test's own hook can only be set inside
    // Show, because it looks at the dialog.
    const auto previous = SetImportYield({});
    std::vector<std::string> onColumn;
    int rowsAfterMove = 0, selectedAfterMove = -1;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        // The hook is called long after this lambda has returned, so it binds to the dialog
        // itself. It also refers to the counters of the test, which must outlive it.
        SetImportYield([&, &d = d] {
            ++yields;
            for (wxWindow* w :
                 std::initializer_list<wxWindow*>{d.GetList(), d.GetEnabledBox(), d.GetMoveToEndButton(),
                                                  d.GetOptimizeButton(), d.GetResetButton()})
                inputDuringYield += w->IsEnabled() ? 1 : 0;
            // Both sums have to stay 0: a single control enabled, or a processor still offered for
            // drawing, during a single yield is enough to fail. The segments are being reordered
            // at that time, so neither input nor painting may reach them.
            drawnDuringYield += d.DrawnProcessor() ? 1 : 0;
        });
        return {
            // Nothing selected: the box does nothing.
            ClickOn(d.GetEnabledBox()),
            Do([&] {
                EXPECT_FALSE(d.GetEnabledBox()->GetValue());
                EXPECT_TRUE(pp_.layers[0].segments[0].enabled);
            }),
            ClickRow(d, 1),
            WaitFor([&d] { return d.Editor().HasSelection(); }),
            ClickOn(d.GetEnabledBox()),
            Do([&] {
                // Column 0 shows the enabled flag as 0 or 1.
                onColumn.push_back(d.GetList()->GetItemText(1, 0).utf8_string());
                EXPECT_FALSE(pp_.layers[0].segments[1].enabled);
            }),
            ClickOn(d.GetEnabledBox()),
            ClickOn(d.GetMoveToEndButton()),
            Do([&] {
                // The segment was enabled again before the move. Afterwards row 1 reads 0 and row
                // 2 reads 1: the original stays in its place, disabled, and an enabled copy stands
                // at the end of its layer.
                onColumn.push_back(d.GetList()->GetItemText(1, 0).utf8_string());
                onColumn.push_back(d.GetList()->GetItemText(2, 0).utf8_string());
                rowsAfterMove = d.GetList()->GetItemCount();
                selectedAfterMove = d.GetList()->SelectedRow();
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }),
            ClickOn(d.GetOptimizeButton()),
            // The optimiser has yielded and is done: the input is open again.
            WaitFor([&] { return yields > 0 && d.GetOptimizeButton()->IsEnabled(); }),
            Press(d, wxID_OK),
        };
    }));
    // The test's hook refers to local variables and to a dialog that is gone by now, so it has to
    // be replaced before the test ends.
    SetImportYield(previous);
    EXPECT_EQ(onColumn, (std::vector<std::string>{"0", "0", "1"}));
    // 6 rows of the three layers, 200 of the added one and 1 for the copy.
    EXPECT_EQ(rowsAfterMove, 207);
    EXPECT_EQ(selectedAfterMove, 1);
    // Without at least one yield the two zero checks that follow would prove nothing.
    EXPECT_GT(yields, 0);
    EXPECT_EQ(inputDuringYield, 0);
    EXPECT_EQ(drawnDuringYield, 0);
    ASSERT_EQ(pp_.layers[0].segments.size(), 3u);
    EXPECT_FALSE(pp_.layers[0].segments[1].enabled);
    EXPECT_TRUE(pp_.layers[0].segments[2].enabled);
}

TEST_F(SegmentEditorDialogTest, MouseDragsPanAndZoomTheCanvas)
{
    double panX = 0, panY = 0, zoom = 0, zoomAfterRight = 0;
    int paintsBefore = 0, paintsAfter = 0;
    EXPECT_TRUE(Show([&](dxfDrawPanel& d) -> std::vector<ModalStep> {
        BasicDrawPane* canvas = d.GetCanvas();
        return {
            Drag(canvas, wxMOUSE_BTN_LEFT, {100, 100}, 40, -20),
            Do([&] {
                panX = d.DrawView().panX;
                panY = d.DrawView().panY;
            }),
            Drag(canvas, wxMOUSE_BTN_RIGHT, {100, 100}, 0, 20),
            Do([&] { zoomAfterRight = d.DrawView().zoom; }),
            // Deferred: one repaint for the whole drag.
            Do([&] {
                // SetValue sends no event, so the view's flag is set by hand to match the box. The
                // paint count is taken in the same step, just before the drag.
                d.GetDeferredBox()->SetValue(true);
                d.DrawView().deferredRedraw = true;
                paintsBefore = d.GetCanvas()->PaintCount();
            }),
            Drag(canvas, wxMOUSE_BTN_LEFT, {100, 100}, 10, 10),
            Do([&] {
                paintsAfter = d.GetCanvas()->PaintCount();
                zoom = d.DrawView().zoom;
            }),
            Press(d, wxID_OK),
        };
    }));
    // Panning follows the mouse pixel for pixel: the drag was 40 to the right and 20 up.
    EXPECT_EQ(panX, 40);
    EXPECT_EQ(panY, -20);
    EXPECT_GT(zoomAfterRight, 1.15);
    // The left drag after the zoom must only pan and leave the zoom alone.
    EXPECT_EQ(zoom, zoomAfterRight);
    // The drag moves the mouse five times, yet adds one paint.
    EXPECT_EQ(paintsAfter - paintsBefore, 1);
}

} // namespace
} // namespace talvex::segment_editor_dialog_test
