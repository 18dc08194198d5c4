// The HPGL import with its dialogs in real windows: the import dialog with its pen list and the
// pen settings dialog, driven as the operator would through the modal answerer.
#include "ui/dialogs/import/HPGL_Import.h"
#include "ui/dialogs/import/HpglImportRoad.h"
#include "ui/dialogs/import/PenListCtrl.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/dialogs/import/StiftDialog.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ImportDialogsFixture.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex::hpgl_import_dialogs_test {
namespace {

namespace fs = std::filesystem;
using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::RightClickEvent;
using test::WaitFor;

std::string Shown(wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

std::vector<std::string> ExtentTexts(HPGL_Import& d)
{
    std::vector<std::string> texts;
    for (wxTextCtrl* f : d.ExtentFields())
        texts.push_back(Shown(f));
    return texts;
}

class HpglImportDialogsTest : public test::ImportDialogsFixture {
protected:

    // Pens 1, 2 and 3 draw a 100 x 50 mm rectangle (SC scaling left aside, as Corel mode does); pen
    // 5 is only given a width.
    std::string Plot()
    {
        return dirs_
            .Write("cad/plate.plt",
                   "IN;SC0,1000,0,1000,2;PW0.35,5;SP1;PU0,0;PD4000,0;SP2;PD4000,2000;SP3;PD0,2000,0,0;PU;\n")
            .string();
    }
    void Store(const std::string& keys)
    {
        ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
        std::size_t start = 0;
        while (start < keys.size()) {
            const std::size_t end = keys.find(';', start);
            const std::string entry = keys.substr(start, end - start);
            const std::size_t eq = entry.find('=');
            gui.SetString(entry.substr(0, eq), entry.substr(eq + 1));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    bool Import(const std::string& file, const std::function<void(ModalAnswerer&)>& prepare,
                std::vector<test::SeenDialog>* seen = nullptr)
    {
        return ImportDialogsFixture::Import<HpglDialogImport>(file, prepare, seen);
    }
    static void Script(ModalAnswerer& a, std::function<std::vector<ModalStep>(HPGL_Import&)> steps)
    {
        test::ScriptShown<HPGL_Import>(a, std::move(steps));
    }
};

TEST_F(HpglImportDialogsTest, CaptionResetValuesAndTheExtentsFollowingTheBoxes)
{
    Store("HPGL_metric=1;HPGL_SpindelSpeed=12000;HPGL_ZSel=0");
    std::string caption, builtSpindle, loadedSpindle, resetSpindle;
    int rows = -1, zSel = -1;
    std::vector<std::string> rowsBefore, rowsAfter, metricExtents, imperialExtents, afterReset, corelOff;
    bool metricAfterReset = true;
    EXPECT_FALSE(Import(Plot(), [&](ModalAnswerer& a) {
        Script(a, [&](HPGL_Import& d) -> std::vector<ModalStep> {
            HPGL_Import* dp = &d;
            auto rowTexts = [dp] {
                std::vector<std::string> all;
                for (long r = 0; r < dp->List()->GetItemCount(); ++r)
                    for (int c = 0; c < 9; ++c)
                        all.push_back(test::ListCell(dp->List(), r, c));
                return all;
            };
            return {Do([&, dp, rowTexts] {
                        HPGL_Import& d = *dp;
                        caption = d.GetTitle().utf8_string();
                        rows = d.List()->GetItemCount();
                        loadedSpindle = Shown(d.Field(HpglField::Spindle));
                        rowsBefore = rowTexts();
                        metricExtents = ExtentTexts(d);
                    }),
                    test::Click(d.MetricBox()),
                    WaitFor([dp] { return !dp->MetricBox()->GetValue(); }),
                    Do([&, dp] { imperialExtents = ExtentTexts(*dp); }),
                    Press(d, d.ResetButton()->GetId()),
                    Do([&, dp, rowTexts] {
                        HPGL_Import& d = *dp;
                        resetSpindle = Shown(d.Field(HpglField::Spindle));
                        zSel = d.ZDepthBox()->GetSelection();
                        metricAfterReset = d.MetricBox()->GetValue();
                        rowsAfter = rowTexts();
                        afterReset = ExtentTexts(d);
                    }),
                    test::Click(d.CorelBox()),
                    WaitFor([dp] { return !dp->CorelBox()->GetValue(); }),
                    Do([&, dp] { corelOff = ExtentTexts(*dp); }),
                    Press(d, wxID_CANCEL)};
        });
    }));
    test::RunInWindow([&](wxFrame& frame) {
        HpglImportConfig config;
        HpglImportModel model(config, nullptr);
        HPGL_Import d(&frame, model);
        builtSpindle = Shown(d.Field(HpglField::Spindle));
    });
    EXPECT_EQ(caption, "Talvex2T HPGL Import");
    EXPECT_EQ(rows, 3) << "pen 5 was only given a width";
    EXPECT_EQ(builtSpindle, "10000.0");
    EXPECT_EQ(loadedSpindle, "12000.0");
    EXPECT_EQ(resetSpindle, "10000");
    EXPECT_EQ(zSel, 1);
    EXPECT_FALSE(metricAfterReset);
    EXPECT_EQ(metricExtents, (std::vector<std::string>{"0.0", "100.0", "0.0", "50.0", "100.0", "50.0"}));
    EXPECT_EQ(imperialExtents, (std::vector<std::string>{"0.0", "101.6", "0.0", "50.8", "101.6", "50.8"}));
    EXPECT_EQ(afterReset, imperialExtents) << "the reset leaves the extents alone";
    EXPECT_EQ(rowsAfter, rowsBefore) << "and the rows";
    EXPECT_EQ(corelOff,
              (std::vector<std::string>{"0.0", "101600.0", "0.0", "50800.0", "101600.0", "50800.0"}))
        << "SC's 25 mm per unit";
}

TEST_F(HpglImportDialogsTest, SelectToolShowsThePickedToolAndRightClickEditsTheClickedPen)
{
    Store("HPGL_ZSel=2;HPGL_ToolSel=0;HPGL_AssTool_01=4;HPGL_AssTool_02=6;HPGL_ZValue_02=-2.5");
    SetToolPicker([](wxWindow*) -> std::optional<int> { return 7; });
    std::string tool, editedTool, editedDepth, row1Tool, row2Depth, thirdTool, row3Depth;
    bool toolEnabled = false, edited = false;
    std::vector<test::SeenDialog> seen;
    EXPECT_FALSE(Import(
        Plot(),
        [&](ModalAnswerer& a) {
            Script(a, [&](HPGL_Import& d) -> std::vector<ModalStep> {
                PenListCtrl* list = d.List();
                return {Press(d, d.SelectToolButton()->GetId()),
                        Do([&] { tool = Shown(d.Field(HpglField::Tool)); }),
                        Do([list] { list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }),
                        Do([] { test::SettleDialog(); }), Do([list] {
                            wxRect rect;
                            list->GetItemRect(1, rect);
                            wxUIActionSimulator sim;
                            sim.MouseMove(
                                list->ClientToScreen(rect.GetLeftTop() + wxPoint(20, rect.height / 2)));
                            sim.MouseClick(wxMOUSE_BTN_RIGHT);
                        }),
                        WaitFor([&] { return edited; }), Do([] { test::SettleDialog(); }), Do([&, list] {
                            row1Tool = test::ListCell(list, 0, 5);
                            row2Depth = test::ListCell(list, 1, 3);
                        }),
                        // The click's event alone, the remembered row left as it was: row 3,
                        // then a click beside the rows, which opens nothing.
                        Do([list] { RightClickEvent(list, 2); }), Do([list] { RightClickEvent(list, -1); }),
                        Do([&, list] { row3Depth = test::ListCell(list, 2, 3); }), Press(d, wxID_CANCEL)};
            });
            a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
                auto& pen = static_cast<StiftDialog&>(d);
                return {Do([&] {
                            editedTool = Shown(pen.ToolField());
                            editedDepth = Shown(pen.ZDepthField());
                            toolEnabled = pen.ToolField()->IsEnabled();
                            pen.ZDepthField()->ChangeValue("-3");
                        }),
                        Do([&] { edited = true; }), Press(d, wxID_OK)};
            });
            a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
                auto& pen = static_cast<StiftDialog&>(d);
                return {Do([&] {
                            thirdTool = Shown(pen.ToolField());
                            pen.ZDepthField()->ChangeValue("-9");
                        }),
                        Press(d, wxID_CANCEL)};
            });
        },
        &seen));
    EXPECT_EQ(tool, "7");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].title, "Tool Settings");
    EXPECT_EQ(thirdTool, "1") << "pen 3's dialog, not the remembered pen 2's";
    EXPECT_EQ(row3Depth, "-1.0") << "its Cancel keeps the pen";
    EXPECT_EQ(editedTool, "6") << "pen 2's dialog, not the selected pen 1's";
    EXPECT_EQ(editedDepth, "-2.5");
    EXPECT_TRUE(toolEnabled);
    EXPECT_EQ(row1Tool, "4");
    EXPECT_EQ(row2Depth, "-3.0");
}

TEST_F(HpglImportDialogsTest, PenFieldsEmptiedKeepTheirValuesOnLeavingThroughOkAndReopened)
{
    Store("HPGL_ZSel=2;HPGL_FeedSel=2;HPGL_ToolSel=0;HPGL_AssTool_01=4;HPGL_ZValue_01=-2.5;"
          "HPGL_SSpeed_01=9000;HPGL_Speed_01=700;HPGL_ZFeed_01=300");
    const auto fields = [](StiftDialog& pen) {
        return std::vector<wxTextCtrl*>{pen.ToolField(), pen.ZDepthField(), pen.SpindleField(),
                                        pen.XYFeedField(), pen.ZFeedField()};
    };
    std::vector<std::string> before, left, reopened;
    std::string row;
    EXPECT_FALSE(Import(Plot(), [&](ModalAnswerer& a) {
        Script(a, [&](HPGL_Import& d) -> std::vector<ModalStep> {
            PenListCtrl* list = d.List();
            return {Do([list] { RightClickEvent(list, 0); }),
                    Do([&row, list] { row = test::ListCell(list, 0, 3) + " " + test::ListCell(list, 0, 5); }),
                    Do([list] { RightClickEvent(list, 0); }), Press(d, wxID_CANCEL)};
        });
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& pen = static_cast<StiftDialog&>(d);
            std::vector<ModalStep> steps{Do([&] { before = test::Texts(fields(pen)); })};
            for (ModalStep& s : test::EmptyAndLeave(fields(pen), left))
                steps.push_back(std::move(s));
            // The Z feed emptied once more and not left: OK takes it all the same.
            steps.push_back(Do([&pen] { pen.ZFeedField()->ChangeValue(""); }));
            steps.push_back(Press(d, wxID_OK));
            return steps;
        });
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& pen = static_cast<StiftDialog&>(d);
            return {Do([&] { reopened = test::Texts(fields(pen)); }), Press(d, wxID_CANCEL)};
        });
    }));
    const std::vector<std::string> kept{"4", "-2.5", "9000.0", "700.0", "300.0"};
    EXPECT_EQ(before, kept);
    EXPECT_EQ(left, kept);
    EXPECT_EQ(reopened, kept);
    EXPECT_EQ(row, "-2.5 4");
}

TEST_F(HpglImportDialogsTest, StartConversionTellsTheCorrectionsOnlyWhenPenValuesAreInUse)
{
    const std::string file = Plot();
    Store("HPGL_FeedSel=0;HPGL_VS_01=300;HPGL_VS_02=400");
    std::vector<test::SeenDialog> seen;
    EXPECT_TRUE(Import(
        file,
        [&](ModalAnswerer& a) {
            Script(a, [](HPGL_Import& d) -> std::vector<ModalStep> {
                return {Press(d, d.StartButton()->GetId())};
            });
            a.Answer(wxID_OK);
        },
        &seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Import Error");
    EXPECT_EQ(seen[1].message, "Pen velocity is 0, changed to global value. Pen= 3\n");
    EXPECT_TRUE(fs::exists(file + ".nc"));

    // All three modes at index 1: the corrections run unseen.
    Store("HPGL_FeedSel=1;HPGL_Speed_01=0");
    EXPECT_TRUE(Import(
        file,
        [&](ModalAnswerer& a) {
            Script(a, [](HPGL_Import& d) -> std::vector<ModalStep> {
                return {Press(d, d.StartButton()->GetId())};
            });
        },
        &seen));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HpglImportDialogsTest, CancelWritesNothingAndUncheckedSaveKeepsTheKeys)
{
    const std::string file = Plot();
    const std::string before = Stored();
    EXPECT_FALSE(Import(file, [](ModalAnswerer& a) {
        Script(a, [](HPGL_Import& d) -> std::vector<ModalStep> {
            return {Do([&d] { d.Field(HpglField::ZDepth)->ChangeValue("-4"); }), Press(d, wxID_CANCEL)};
        });
    }));
    EXPECT_FALSE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);

    std::string leftEmptied;
    EXPECT_TRUE(Import(file, [&leftEmptied](ModalAnswerer& a) {
        Script(a, [&leftEmptied](HPGL_Import& d) -> std::vector<ModalStep> {
            wxTextCtrl* feed = d.Field(HpglField::XYFeed);
            wxTextCtrl* depth = d.Field(HpglField::ZDepth);
            return {Do([&d] { d.SaveBox()->SetValue(false); }),
                    Do([feed] { feed->SetFocus(); }),
                    WaitFor([feed] { return wxWindow::FindFocus() == feed; }),
                    // The feed emptied and left keeps the value it had.
                    Do([feed] { feed->ChangeValue(""); }),
                    Do([depth] { depth->SetFocus(); }),
                    WaitFor([depth] { return wxWindow::FindFocus() == depth; }),
                    Do([&leftEmptied, feed, depth] {
                        leftEmptied = feed->GetValue().utf8_string();
                        depth->ChangeValue("-4");
                    }),
                    Press(d, d.StartButton()->GetId())};
        });
    }));
    EXPECT_EQ(leftEmptied, "500.0");
    EXPECT_TRUE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);
    const std::string program = test::TempConfigDir::Read(file + ".nc").value_or("");
    EXPECT_NE(program.find("Z-4"), std::string::npos) << program;
    EXPECT_EQ(program.find(" F1\r\n"), std::string::npos) << program;
}

} // namespace
} // namespace talvex::hpgl_import_dialogs_test
