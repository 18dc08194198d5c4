// "Spindle Mapping" in a real window over the live tables: the grid's columns, a new row entered
// cell by cell, the "Remove" button's enabling and the chart's layers.
#include "ui/dialogs/setup/SpindleMapDialog.h"

#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "support/ModalScript.h"
#include "ui/dialogs/setup/PlotFX.h"
#include "ui/widgets/ChartWindow.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalStep;
using test::Press;
using test::RunModal;
using test::WaitFor;

// Opens the mapping dialog over the program's global tables and follows one edit from a grid cell
// into the mapping and on to the chart. SetUp gives the axes a stroke, builds the axis map from
// them and puts three points into channel 0, all before a dialog exists, because the dialog reads
// them when it is built. Edits go straight into the global mapping, and the chart's curves point
// at that same table. TearDown has to put the globals back, or points would pile up from test to
// test. The two constants are the axis numbers given to the map.
constexpr int kX = 1, kY = 2;

class SpindleMapDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The strokes are set before Build, which is handed these parameters.
        for (AxisRecord& axis : GetAxisParameters().Axes) {
            axis.MinPosition = 0;
            axis.MaxPosition = 100;
        }
        GetAxisMap().Build({kX, kY}, kMillingMachine, GetAxisParameters());
        SpindleMapping& table = GetSpindleMapping(0);
        table.AddPoint(0, 0, 0.01);
        // The arguments are the nominal, forward and backward positions. Here the forward error is
        // 0.02 and the backward one 0.03, so the backlash is 0.01.
        table.AddPoint(50, 50.02, 50.03);
        table.AddPoint(100, 100.01, 100.02);
    }
    void TearDown() override
    {
        // Clears all channels, not just the one SetUp fills, so nothing depends on which channel a
        // test has touched.
        for (int channel = 0; channel < kPitchAxisCount; ++channel)
            GetSpindleMapping(channel) = SpindleMapping{};
        GetAxisMap() = AxisMap{};
        GetAxisParameters() = AxisParameters{};
    }
    template <class Control> static Control* Find(wxWindow& dialog, const char* name)
    {
        auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, &dialog));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // A cell typed into and left, as the grid reports it.
    static void Enter(wxGrid* grid, int row, int column, const char* text)
    {
        // Moving the cursor is part of the entry: it is also what enables the "Remove" button in
        // the new-row test.
        grid->SetGridCursor(row, column);
        grid->SetCellValue(row, column, text);
        // SetCellValue changes the text without telling anyone, so the dialog learns of the edit
        // only from this event.
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, column);
        grid->GetEventHandler()->ProcessEvent(event);
    }
    // The box is set first and the event sent after, with the same value in both, as a real click
    // would leave them.
    static void Tick(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(SpindleMapDialogTest, OpensOnTheFirstChannelWithTheColumnsOfTheBacklashView)
{
    // Runs both views in one test with a new dialog each time, since the flag is read from the
    // table at opening.
    for (bool backlash : {false, true}) {
        GetSpindleMapping(0).Fit(0, 100);
        GetSpindleMapping(0).SetBacklashEnabled(backlash);
        SpindleMapDialog dialog(nullptr, -1);
        EXPECT_EQ(dialog.GetTitle(), "Spindle Mapping");
        auto* choice = Find<wxChoice>(dialog, "ID_CHOICE1");
        ASSERT_EQ(choice->GetCount(), 2u);
        EXPECT_EQ(choice->GetString(0), "X");
        EXPECT_EQ(choice->GetSelection(), 0);
        auto* grid = Find<wxGrid>(dialog, "ID_GRID1");
        // Without backlash there are the nominal and forward columns; with it come the backward
        // position and the difference. The assertion stops the test before a label of a missing
        // column is asked for.
        ASSERT_EQ(grid->GetNumberCols(), backlash ? 4 : 2);
        EXPECT_EQ(grid->GetColLabelValue(1), "Actual Pos forw.");
        if (backlash) {
            EXPECT_EQ(grid->GetColLabelValue(3), "Backlash");
        }
        ASSERT_EQ(grid->GetNumberRows(), 3);
        EXPECT_EQ(grid->GetCellValue(1, 1), "50.020000");
        EXPECT_EQ(Find<wxCheckBox>(dialog, "ID_CHECKBOX2")->GetValue(), backlash);
        EXPECT_EQ(Find<wxStaticText>(dialog, "ID_STATICTEXT2")->GetLabel(), "");
    }
}

TEST_F(SpindleMapDialogTest, ANewRowWithBacklashJoinsTheTableWithItsThirdCell)
{
    SpindleMapDialog dialog(nullptr, -1);
    auto* grid = Find<wxGrid>(dialog, "ID_GRID1");
    auto* remove = Find<wxButton>(dialog, "ID_BUTTON3");
    // Starts at -1, so that 0 can only mean the step ran and found the button disabled.
    int removeBeforeSelection = -1;
    // Steps run one after another inside the modal loop; the click that adds the row is in an
    // earlier step than the checks that need it.
    std::vector<ModalStep> steps{
        WaitFor([&] { return dialog.IsShownOnScreen(); }),
        Do([&] {
            Tick(Find<wxCheckBox>(dialog, "ID_CHECKBOX2"), true);
            removeBeforeSelection = remove->IsEnabled();
            test::ClickButton(Find<wxButton>(dialog, "ID_BUTTON1"));
        }),
        Do([&] {
            EXPECT_EQ(grid->GetNumberRows(), 4);
            EXPECT_EQ(grid->GetGridCursorRow(), 3);
            EXPECT_TRUE(grid->IsInSelection(3, 0));
            Enter(grid, 3, 0, "75");
            Enter(grid, 3, 1, "75.01");
            // With backlash on, a row needs all three positions. After two cells the table still
            // has its three points, and the next entry makes the fourth.
            EXPECT_EQ(GetSpindleMapping(0).GetPointCount(), 3);
            Enter(grid, 3, 2, "75.02");
        }),
        Press(dialog, wxID_OK),
    };
    EXPECT_EQ(RunModal(dialog, std::move(steps)), wxID_OK);
    EXPECT_EQ(removeBeforeSelection, 0);
    EXPECT_TRUE(remove->IsEnabled()); // the cursor moved
    ASSERT_EQ(GetSpindleMapping(0).GetPointCount(), 4);
    double nominal = 0, forward = 0, backward = 0;
    // The points are kept in order of nominal position: 75 was typed into the last row, 3, but
    // sits at index 2, between 50 and 100.
    GetSpindleMapping(0).GetPoint(2, nominal, forward, backward);
    EXPECT_EQ(nominal, 75);
    // Exact comparison holds because the typed text and the literal turn into the same double.
    EXPECT_EQ(forward, 75.01);
    EXPECT_EQ(backward, 75.02);
    EXPECT_EQ(grid->GetNumberCols(), 4);
    // The row has moved up with its point, and the last column is worked out as 75.02 - 75.01.
    EXPECT_EQ(grid->GetCellValue(2, 3), "0.010000");
}

TEST_F(SpindleMapDialogTest, TheChartShowsItsLayersInOrderAndAFailedCheckDropsTheCurves)
{
    GetSpindleMapping(0).Fit(0, 100);
    GetSpindleMapping(0).SetBacklashEnabled(true);
    SpindleMapDialog dialog(nullptr, -1);
    const ChartWindow& chart = dialog.Chart();
    // Checked first because the indexes up to 5 below rely on it. The order is part of the
    // contract: scales, then points, then curves.
    ASSERT_EQ(chart.LayerCount(), 6u);
    EXPECT_EQ(chart.GetLayer(0).Name(), "NomPos");
    EXPECT_NE(dynamic_cast<const ChartScaleX*>(&chart.GetLayer(0)), nullptr);
    EXPECT_EQ(chart.GetLayer(1).Name(), "delta");
    EXPECT_NE(dynamic_cast<const ChartScaleY*>(&chart.GetLayer(1)), nullptr);
    auto* forward = dynamic_cast<const ChartPoints*>(&chart.GetLayer(2));
    auto* backward = dynamic_cast<const ChartPoints*>(&chart.GetLayer(3));
    auto* forwardCurve = dynamic_cast<const PlotFX*>(&chart.GetLayer(4));
    auto* backwardCurve = dynamic_cast<const PlotFX*>(&chart.GetLayer(5));
    // A layer of another class gives null from the cast, so the test stops here before any of the
    // four is used.
    ASSERT_TRUE(forward && backward && forwardCurve && backwardCurve);
    EXPECT_EQ(forward->GetPen().GetColour(), *wxGREEN);
    EXPECT_EQ(backward->GetPen().GetColour(), *wxRED);
    EXPECT_EQ(forward->GetPen().GetWidth(), 5);
    // The curve holds the address of the live table, not a copy, so edits reach it without being
    // passed on.
    EXPECT_EQ(forwardCurve->Curve().Table(), &GetSpindleMapping(0));
    EXPECT_TRUE(forwardCurve->Curve().Forward());
    EXPECT_FALSE(backwardCurve->Curve().Forward());
    // The layer plots the deviation, 50.03 - 50, and the subtraction rounds, hence the tolerance.
    EXPECT_NEAR(backward->Ys()[1], 0.03, 1e-12);
    // Fitted to the layers: the stroke lies inside the window.
    EXPECT_GE(chart.View().XToPixel(0), 0);
    EXPECT_LE(chart.View().XToPixel(100), chart.View().Width());

    auto* grid = Find<wxGrid>(dialog, "ID_GRID1");
    // Remembers which position lies at the left edge, so that a refit after the edit would show.
    const double left = chart.View().PixelToX(0);
    Enter(grid, 1, 1, "80"); // far off its nominal position
    // A null table is how a curve is dropped: both layers stay in the chart, while the points
    // remain and show the bad value, 80 - 50 = 30.
    EXPECT_EQ(forwardCurve->Curve().Table(), nullptr);
    EXPECT_EQ(backwardCurve->Curve().Table(), nullptr);
    EXPECT_EQ(forward->Xs().size(), 3u);
    EXPECT_NEAR(forward->Ys()[1], 30, 1e-12);
    EXPECT_EQ(chart.View().PixelToX(0), left); // an edit keeps the view
    EXPECT_NE(Find<wxStaticText>(dialog, "ID_STATICTEXT2")->GetLabel(), "");
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX1")->GetValue());

    // The two colours tell the directions apart only while backlash is on; without it both pens go
    // black.
    Tick(Find<wxCheckBox>(dialog, "ID_CHECKBOX2"), false);
    EXPECT_EQ(forward->GetPen().GetColour(), *wxBLACK);
    EXPECT_EQ(backward->GetPen().GetColour(), *wxBLACK);
}

TEST_F(SpindleMapDialogTest, TheScalesValuesStayClearOfEachOtherAtTheOrigin)
{
    GetSpindleMapping(0).Fit(0, 100);
    SpindleMapDialog dialog(nullptr, -1);
    // Labels takes a device context of the chart, so the rectangles are those of its own text.
    wxClientDC dc(&dialog.Chart());
    const ChartView& view = dialog.Chart().View();
    const std::vector<ChartTickLabel> xs = ChartScaleX::Labels(dc, view);
    const std::vector<ChartTickLabel> ys = ChartScaleY::Labels(dc, view);
    // The y value at the origin, beside the x scale's line where its "0" would go.
    const int origin = int(std::lround(view.YToPixel(0)));
    // Finds the label by its vertical middle, halved as whole pixels, because a label's top edge
    // does not lie on the value's line.
    const auto zero = std::find_if(ys.begin(), ys.end(), [origin](const ChartTickLabel& l) {
        return l.rect.GetTop() + l.rect.height / 2 == origin;
    });
    ASSERT_NE(zero, ys.end());
    EXPECT_EQ(zero->text, "0.000");
    // With too few x labels the loops below would compare little or nothing and still pass.
    ASSERT_GE(xs.size(), 2u);
    for (const ChartTickLabel& x : xs)
        for (const ChartTickLabel& y : ys)
            EXPECT_FALSE(x.rect.Intersects(y.rect)) << x.text << " over " << y.text;
}

TEST_F(SpindleMapDialogTest, TheChartPansWithARightDragAndZoomsWithTheCtrlWheel)
{
    SpindleMapDialog dialog(nullptr, -1);
    ChartWindow& chart = dialog.Chart();
    // Builds a mouse event by hand and hands it to the chart, so the real pointer plays no part. A
    // rotation of 120 with a delta of 120 is one notch of the wheel.
    const auto send = [&chart](wxEventType type, wxPoint at, bool right, bool ctrl = false, int wheel = 0) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_rightDown = right;
        event.m_controlDown = ctrl;
        event.m_wheelRotation = wheel;
        event.m_wheelDelta = 120;
        event.SetEventObject(&chart);
        chart.GetEventHandler()->ProcessEvent(event);
    };
    // Notes the chart position under pixel (100, 80). The drag goes 30 right and 20 up, so that
    // same position must end under (130, 60).
    const double x = chart.View().PixelToX(100), y = chart.View().PixelToY(80);
    send(wxEVT_RIGHT_DOWN, {100, 80}, true);
    send(wxEVT_MOTION, {130, 60}, true);
    send(wxEVT_RIGHT_UP, {130, 60}, false); // a drag: no menu
    EXPECT_NEAR(chart.View().XToPixel(x), 130, 1e-9);
    EXPECT_NEAR(chart.View().YToPixel(y), 60, 1e-9);

    // The drag only shifted the view, so this is still the fitted scale, and FitView at the end
    // has to bring it back exactly.
    const double scale = chart.View().ScaleX();
    send(wxEVT_MOUSEWHEEL, {130, 60}, false, false, 120); // without ctrl the wheel is not the chart's
    EXPECT_EQ(chart.View().ScaleX(), scale);
    send(wxEVT_MOUSEWHEEL, {130, 60}, false, true, 120);
    EXPECT_GT(chart.View().ScaleX(), scale);
    EXPECT_NEAR(chart.View().XToPixel(x), 130, 1e-9); // about the pointer
    EXPECT_NEAR(chart.View().YToPixel(y), 60, 1e-9);
    chart.FitView();
    EXPECT_EQ(chart.View().ScaleX(), scale);
}

TEST_F(SpindleMapDialogTest, WithoutADrivenChannelOnlyCancelIsLeft)
{
    // Replaces the map from SetUp with one whose first entry names no axis. The dialog then offers
    // no channel, though kX stands second, and shows no rows, though the table from SetUp still
    // has its three points.
    GetAxisMap().Build({0, kX}, kMillingMachine, GetAxisParameters());
    SpindleMapDialog dialog(nullptr, -1);
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE1")->GetCount(), 0u);
    EXPECT_EQ(Find<wxGrid>(dialog, "ID_GRID1")->GetNumberRows(), 0);
    EXPECT_EQ(Find<wxStaticText>(dialog, "ID_STATICTEXT2")->GetLabel(), "No axis is configured.");
    // Looked up as plain wxWindow because the names belong to controls of different classes. None
    // may stay usable without a table to act on, and Cancel is left as the way out.
    for (const char* name : {"ID_CHOICE1", "ID_CHECKBOX1", "ID_CHECKBOX2", "ID_CHECKBOX3", "ID_BUTTON1",
                             "ID_BUTTON2", "ID_BUTTON3", "ID_BUTTON4", "ID_BUTTON5"})
        EXPECT_FALSE(Find<wxWindow>(dialog, name)->IsEnabled()) << name;
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(wxID_CANCEL)->IsEnabled());
}

} // namespace
} // namespace talvex
