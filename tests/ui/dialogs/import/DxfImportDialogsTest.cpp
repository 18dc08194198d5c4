// The DXF import with its dialogs in real windows: the set-up question, the import dialog with
// its layer list and the layer settings dialog, driven as the operator would through the
// modal answerer.
#include "ui/dialogs/import/DXF_Import.h"
#include "ui/dialogs/import/DxfImportRoad.h"
#include "ui/dialogs/import/ImportSetup.h"
#include "ui/dialogs/import/LayerDialog.h"
#include "ui/dialogs/import/LayerListCtrl.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/dialogs/import/dxfDrawPanel.h"

#include "ImportDialogsFixture.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Rights.h"
#include "core/users/UserManagement.h"
#include "importers/DrawingImport.h"
#include "importers/DxfFixtures.h"
#include "importers/post/PostProcessor.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/GuiTest.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex::dxf_import_dialogs_test {
namespace {

namespace fs = std::filesystem;
using test::Do;
using test::LoginByName;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::WaitFor;

std::string DxfPoint(const std::string& layer, double x, double y)
{
    return test::DxfGroups(
        {{0, "POINT"}, {8, layer}, {10, test::DxfNumber(x)}, {20, test::DxfNumber(y)}, {30, "0"}});
}

wxTextCtrl* Text(DXF_Import& d, DxfControl c)
{
    return static_cast<wxTextCtrl*>(d.Control(c));
}

class DxfImportDialogsTest : public test::ImportDialogsFixture {
protected:
    void SetUp() override
    {
        ImportDialogsFixture::SetUp();
        UserManagement& users = GetUserManagement();
        users.InitSecurity();
        LoginByName admin("Administrator");
        users.SetLoginPort(&admin);
        ASSERT_TRUE(users.Login(-1));
        users.SetLoginPort(nullptr);
        ASSERT_TRUE(users.CheckRight(Rights::SetupDXFFilter, true));
    }
    void TearDown() override
    {
        GetUserManagement().InitSecurity();
        ImportDialogsFixture::TearDown();
    }

    // "CUT" with a line and a circle, "HOLES" with two drill points, "EMPTY" with nothing.
    std::string Drawing()
    {
        return dirs_
            .Write("cad/part.dxf",
                   test::DxfDrawing(test::DxfLayer("CUT") + test::DxfLayer("HOLES") + test::DxfLayer("EMPTY"),
                                    test::DxfLine("CUT", 0, 0, 40, 0) + test::DxfCircle("CUT", 20, 12, 6) +
                                        DxfPoint("HOLES", 5, 5) + DxfPoint("HOLES", 30, 20)))
            .string();
    }
    bool Import(const std::string& file, const std::function<void(ModalAnswerer&)>& prepare,
                std::vector<test::SeenDialog>* seen = nullptr)
    {
        return ImportDialogsFixture::Import<DxfDialogParser>(file, prepare, seen);
    }
    // The setup dialog answered with "Setup Importfilter", then the import dialog scripted.
    static void Setup(ModalAnswerer& a)
    {
        a.Script([](wxDialog& d) -> std::vector<ModalStep> {
            return {Press(d, static_cast<ImportSetup&>(d).SetupButton()->GetId())};
        });
    }
    static void ScriptImport(ModalAnswerer& a, std::function<std::vector<ModalStep>(DXF_Import&)> steps)
    {
        test::ScriptShown<DXF_Import>(a, std::move(steps));
    }
};

TEST_F(DxfImportDialogsTest, SetupQuestionShowsTheFileAndLayerCountAndFollowsTheRight)
{
    const std::string file = Drawing();
    std::string name, count, hint;
    bool enabled = false;
    std::vector<test::SeenDialog> seen;
    // The close box: no program and no message.
    EXPECT_FALSE(Import(
        file,
        [&](ModalAnswerer& a) {
            a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
                auto* s = static_cast<ImportSetup*>(&d);
                return {Do([&name, &count, &enabled, &hint, s] {
                            name = s->FileNameField()->GetValue().utf8_string();
                            count = s->LayerCountText()->GetLabel().utf8_string();
                            enabled = s->SetupButton()->IsEnabled();
                            if (wxWindow* text = s->FindWindow("ID_STATICTEXT1"))
                                hint = text->GetLabel().utf8_string();
                        }),
                        Do([s] { s->Close(); })};
            });
        },
        &seen));
    EXPECT_EQ(name, file);
    EXPECT_EQ(count, "3");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(hint, "Hint: Setup is only possible with correct\nuser rights, like Administrator.");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "DXF-Import Settings");
    EXPECT_FALSE(fs::exists(file + ".nc"));

    // Without the right the button is disabled.
    GetUserManagement().InitSecurity();
    ASSERT_FALSE(GetUserManagement().CheckRight(Rights::SetupDXFFilter, true));
    EXPECT_TRUE(Import(file, [&](ModalAnswerer& a) {
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto* s = static_cast<ImportSetup*>(&d);
            return {Do([&enabled, s] { enabled = s->SetupButton()->IsEnabled(); }),
                    Press(d, s->StartButton()->GetId())};
        });
    }));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(fs::exists(file + ".nc"));
}

TEST_F(DxfImportDialogsTest, SetupStartConversionWritesTheProgramAndSavesOnlyWhenAsked)
{
    const std::string file = Drawing();
    const std::string before = Stored();
    // Save unchecked: the program, the keys unchanged.
    EXPECT_TRUE(Import(file, [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            return {Do([dp] {
                        static_cast<wxCheckBox*>(dp->FindWindow("ID_Save"))->SetValue(false);
                        Text(*dp, DxfControl::ZDepth)->SetValue("-2.5");
                    }),
                    Press(d, wxID_OK)};
        });
    }));
    EXPECT_TRUE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);
    fs::remove(file + ".nc");

    // Cancel: nothing.
    EXPECT_FALSE(Import(file, [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [](DXF_Import& d) -> std::vector<ModalStep> { return {Press(d, wxID_CANCEL)}; });
    }));
    EXPECT_FALSE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);

    // Saved: the program and the keys on disk.
    EXPECT_TRUE(Import(file, [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            return {Do([dp] { Text(*dp, DxfControl::ZDepth)->SetValue("-2.5"); }), Press(d, wxID_OK)};
        });
    }));
    EXPECT_TRUE(fs::exists(file + ".nc"));
    EXPECT_NE(Stored().find("DXF_ZTiefe=-2.5"), std::string::npos) << Stored();
    const std::string program = test::TempConfigDir::Read(file + ".nc").value_or("");
    EXPECT_NE(program.find("Z-2.5"), std::string::npos) << program;
}

TEST_F(DxfImportDialogsTest, DialogOpensOnGlobalSettingsWithItsCaptionAndKeepsItsListSmall)
{
    std::string caption, page;
    wxSize listSize;
    int rows = -1;
    std::string extentX;
    bool topMatEnabled = false, powerEnabled = true;
    EXPECT_FALSE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            return {Do([&, dp] {
                        caption = dp->GetTitle().utf8_string();
                        page = dp->Book()
                                   ->GetPageText(static_cast<size_t>(dp->Book()->GetSelection()))
                                   .utf8_string();
                        rows = dp->List()->GetItemCount();
                        extentX = dp->ExtentFields()[1]->GetValue().utf8_string();
                        topMatEnabled = dp->Control(DxfControl::TopMat)->IsEnabled();
                        powerEnabled = dp->Control(DxfControl::LaserPower)->IsEnabled();
                        dp->SetSize(1800, 1200);
                        dp->Layout();
                    }),
                    Do([] { test::SettleDialog(); }), Do([&listSize, dp] { listSize = dp->List()->GetSize(); }),
                    Press(d, wxID_CANCEL)};
        });
    }));
    EXPECT_EQ(caption, "Talvex2T DXF Import");
    EXPECT_EQ(page, "Global settings");
    EXPECT_EQ(rows, 2) << "the drill-only layer is listed, the empty one is not";
    EXPECT_EQ(extentX, "40.0");
    EXPECT_TRUE(topMatEnabled);
    EXPECT_FALSE(powerEnabled) << "laser power only in laser mode, from the start";
    EXPECT_LE(listSize.x, LayerListCtrl::kMaxWidth);
    EXPECT_LE(listSize.y, LayerListCtrl::kMaxHeight);
}

TEST_F(DxfImportDialogsTest, SelectButtonsReachThePickerAndLeavingSpindleClampsIt)
{
    int asked = 0;
    SetToolPicker([&](wxWindow*) -> std::optional<int> {
        ++asked;
        return 7;
    });
    std::string tool, drillTool, spindle, row0Spindle;
    EXPECT_TRUE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            wxTextCtrl* field = Text(d, DxfControl::Spindle);
            return {Press(d, d.SelectToolButton()->GetId()),
                    Press(d, d.SelectDrillButton()->GetId()),
                    test::TypeInto(field, "100"),
                    Do([dp] { Text(*dp, DxfControl::ZFeed)->SetFocus(); }),
                    WaitFor([dp] { return wxWindow::FindFocus() == Text(*dp, DxfControl::ZFeed); }),
                    Do([] { test::SettleDialog(); }),
                    Do([&, dp, field] {
                        tool = Text(*dp, DxfControl::Tool)->GetValue().utf8_string();
                        drillTool = Text(*dp, DxfControl::DrillTool)->GetValue().utf8_string();
                        spindle = field->GetValue().utf8_string();
                        row0Spindle = test::ListCell(dp->List(), 0, 2);
                    }),
                    Press(d, wxID_OK)};
        });
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(tool, "7");
    EXPECT_EQ(drillTool, "7");
    EXPECT_EQ(spindle, "6000.0");
    EXPECT_EQ(row0Spindle, "6000.0");
    EXPECT_NE(Stored().find("DXF_SpindelSpeed=6000"), std::string::npos);
    EXPECT_NE(Stored().find("DXF_DrillTool=7"), std::string::npos);
}

TEST_F(DxfImportDialogsTest, RightClickEditsTheClickedRowAndIndividualModeNeedsEveryRow)
{
    // Individual mode stored, with a row for "CUT" only.
    {
        ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
        DxfImportConfig config;
        config.individual = 1;
        config.rows[0].name = "CUT";
        config.rows[0].spindleSpeed = 9000;
        std::string error;
        ASSERT_TRUE(config.WriteToFile(gui, error)) << error;
    }
    const std::string file = Drawing();
    bool edited = false, drillShown = false, startRefused = false;
    std::vector<test::SeenDialog> seen;
    EXPECT_TRUE(Import(
        file,
        [&](ModalAnswerer& a) {
            Setup(a);
            a.Answer(wxID_OK); // the warning before the dialog
            ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
                LayerListCtrl* list = d.List();
                return {Do([list] { list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }),
                        Do([] { test::SettleDialog(); }),
                        Press(d, wxID_OK), // refused: "HOLES" has no row
                        Do([&startRefused, dp = &d] { startRefused = dp->IsShown(); }),
                        Do([list] {
                            wxRect rect;
                            list->GetItemRect(1, rect);
                            wxUIActionSimulator sim;
                            sim.MouseMove(
                                list->ClientToScreen(rect.GetLeftTop() + wxPoint(20, rect.height / 2)));
                            sim.MouseClick(wxMOUSE_BTN_RIGHT);
                        }),
                        WaitFor([&, list] { return edited && test::ListCell(list, 1, 2) == "12000.0"; }),
                        Do([] { test::SettleDialog(); }),
                        Press(d, wxID_OK)};
            });
            a.Answer(wxID_OK); // the refusal
            a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
                auto* layer = static_cast<LayerDialog*>(&d);
                return {Do([&drillShown, layer] {
                            drillShown = layer->DrillPanelShown();
                            layer->SpindleField()->ChangeValue("12000");
                        }),
                        Do([&edited] { edited = true; }), Press(d, wxID_OK)};
            });
        },
        &seen));
    EXPECT_TRUE(startRefused);
    EXPECT_TRUE(drillShown) << "row 2, the drill layer, was edited";
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].message.rfind("Not all Layer could be assigned", 0), 0u) << seen[1].message;
    EXPECT_NE(seen[3].message.find("\"HOLES\""), std::string::npos) << seen[3].message;
    EXPECT_TRUE(fs::exists(file + ".nc"));
    EXPECT_NE(Stored().find("=HOLES"), std::string::npos) << Stored();
}

TEST_F(DxfImportDialogsTest, LayerDialogHidesItsDrillBoxAndShrinksForALayerWithoutDrillPoints)
{
    PostProcessor pp;
    pp.AddLayer("CUT");
    DxfImportConfig config;
    DxfImportModel model(config, pp);
    wxSize full, shrunk;
    bool shown = true;
    test::RunInWindow([&](wxFrame& frame) {
        LayerDialog d(&frame, model);
        full = d.GetSize();
        d.Fill(model.EditLayer(0));
        shown = d.DrillPanelShown();
        shrunk = d.GetSize();
    });
    EXPECT_FALSE(shown);
    EXPECT_LT(shrunk.x, full.x);
}

TEST_F(DxfImportDialogsTest, LayerFieldsEmptiedKeepTheirValuesOnLeavingThroughOkAndReopened)
{
    const auto fields = [](LayerDialog& layer) {
        return std::vector<wxTextCtrl*>{layer.SafeZField(), layer.XYFeedField(), layer.ZFeedField()};
    };
    std::vector<std::string> before, left, reopened;
    EXPECT_FALSE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [](DXF_Import& d) -> std::vector<ModalStep> {
            LayerListCtrl* list = d.List();
            return {Do([list] { test::RightClickEvent(list, 0); }),
                    Do([list] { test::RightClickEvent(list, 0); }), Press(d, wxID_CANCEL)};
        });
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& layer = static_cast<LayerDialog&>(d);
            std::vector<ModalStep> steps{Do([&] { before = test::Texts(fields(layer)); })};
            for (ModalStep& s : test::EmptyAndLeave(fields(layer), left))
                steps.push_back(std::move(s));
            // The Z feed emptied once more and not left: OK takes it all the same.
            steps.push_back(Do([&layer] { layer.ZFeedField()->ChangeValue(""); }));
            steps.push_back(Press(d, wxID_OK));
            return steps;
        });
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& layer = static_cast<LayerDialog&>(d);
            return {Do([&] { reopened = test::Texts(fields(layer)); }), Press(d, wxID_CANCEL)};
        });
    }));
    // The layer's values, none at its field's minimum (0.0, 1.0, 1.0).
    const std::vector<std::string> kept{"20.0", "1000.0", "500.0"};
    EXPECT_EQ(before, kept);
    EXPECT_EQ(left, kept);
    EXPECT_EQ(reopened, kept);
}

TEST_F(DxfImportDialogsTest, ChangeSegmentsOpensTheEditorAndTheListFollowsIt)
{
    std::string usedBefore, usedAfter;
    bool editorSeen = false;
    EXPECT_FALSE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            return {Do([&usedBefore, dp] { usedBefore = test::ListCell(dp->List(), 0, 0); }),
                    Press(d, d.ChangeSegmentsButton()->GetId()),
                    Do([&usedAfter, dp] { usedAfter = test::ListCell(dp->List(), 0, 0); }), Press(d, wxID_CANCEL)};
        });
        a.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            editorSeen = dynamic_cast<dxfDrawPanel*>(&d) != nullptr;
            wxDialog* editor = &d;
            return {Do([editor] {
                        // The editor's change the list must show: the first layer switched off.
                        static_cast<DXF_Import*>(editor->GetParent())->Model().Drawing().layers[0].used =
                            false;
                    }),
                    Press(d, wxID_OK)};
        });
    }));
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(usedBefore, "1");
    EXPECT_EQ(usedAfter, "0");
}

TEST_F(DxfImportDialogsTest, EnablesFollowIndividualAndLaserModeAndDisabledFieldsTakeNoInput)
{
    struct Enables {
        bool topMat, safeZ, power, globals, relativeShown;
        std::string label;
        bool operator==(const Enables&) const = default;
    };
    std::vector<Enables> seen;
    auto take = [&seen](DXF_Import* d) {
        seen.push_back(
            {d->Control(DxfControl::TopMat)->IsEnabled(), d->Control(DxfControl::ZSafe)->IsEnabled(),
             d->Control(DxfControl::LaserPower)->IsEnabled(), d->Control(DxfControl::ZDepth)->IsEnabled(),
             d->RelativeSafeZField()->IsShown(), d->SafeZLabel()->GetLabel().utf8_string()});
    };
    bool knifeCleared = false;
    std::string depthShown;
    double depthHeld = 0.0;
    EXPECT_FALSE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            auto* laser = static_cast<wxCheckBox*>(d.Control(DxfControl::Laser));
            auto* knife = static_cast<wxCheckBox*>(d.Control(DxfControl::Knife));
            auto* depth = Text(d, DxfControl::ZDepth);
            auto* individual = static_cast<wxRadioBox*>(d.Control(DxfControl::Individual));
            return {Do([take, dp] { take(dp); }), // as opened: global values, no laser
                    Do([dp] { dp->Book()->SetSelection(2); }), Do([] { test::SettleDialog(); }), test::Click(laser),
                    WaitFor([laser] { return laser->GetValue(); }), Do([take, dp] { take(dp); }),
                    test::Click(knife), WaitFor([knife] { return knife->GetValue(); }),
                    Do([&knifeCleared, take, dp, laser] {
                        knifeCleared = !laser->GetValue();
                        take(dp);
                    }),
                    test::Click(laser), WaitFor([laser] { return laser->GetValue(); }), Do([individual] {
                        individual->SetSelection(1);
                        wxCommandEvent chosen(wxEVT_RADIOBOX, individual->GetId());
                        chosen.SetInt(1);
                        chosen.SetEventObject(individual);
                        individual->ProcessWindowEvent(chosen);
                    }),
                    Do([take, dp] { take(dp); }), test::Click(laser),
                    WaitFor([laser] { return !laser->GetValue(); }), Do([take, dp] { take(dp); }),
                    // A click on the disabled depth field and keys typed: nothing reaches it.
                    Do([dp] { dp->Book()->SetSelection(1); }), Do([] { test::SettleDialog(); }), test::Click(depth),
                    Do([] { test::SettleDialog(); }), Do([] { test::TypeKeys("5"); }), Do([] { test::SettleDialog(); }),
                    Do([&depthShown, &depthHeld, dp, depth] {
                        depthShown = depth->GetValue().utf8_string();
                        depthHeld = dp->Model().Config().zTiefe;
                    }),
                    Press(d, wxID_CANCEL)};
        });
    }));
    const std::string saveZ = "Save Z", toolChange = "Save Z (G53)\nfor Tool change";
    const std::vector<Enables> expected = {
        {true, true, false, true, true, saveZ},         // global, no laser
        {false, false, true, true, true, saveZ},        // global, laser
        {true, true, false, true, true, saveZ},         // the knife cleared the laser
        {false, false, true, false, false, toolChange}, // individual, laser
        {false, true, false, false, false, toolChange}, // individual, no laser
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], expected[i])
            << "state " << i << ": " << seen[i].topMat << seen[i].safeZ << seen[i].power << seen[i].globals
            << seen[i].relativeShown << " " << seen[i].label;
    }
    EXPECT_TRUE(knifeCleared);
    EXPECT_EQ(depthShown, "0.0");
    EXPECT_EQ(depthHeld, 0.0);
}

TEST_F(DxfImportDialogsTest, ADrawingOfTwelveLayersShowsTwelveInAListThatScrolls)
{
    std::string layers, entities;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "L" + std::to_string(i + 10);
        layers += test::DxfLayer(name);
        entities += test::DxfLine(name, 0, 5 * i, 30, 5 * i);
    }
    const std::string file = dirs_.Write("cad/twelve.dxf", test::DxfDrawing(layers, entities)).string();
    std::string count, last;
    int rows = -1, perPage = -1;
    long top = -1;
    wxSize size;
    EXPECT_FALSE(Import(file, [&](ModalAnswerer& a) {
        a.Script([&count](wxDialog& d) -> std::vector<ModalStep> {
            auto* s = static_cast<ImportSetup*>(&d);
            return {Do([&count, s] { count = s->LayerCountText()->GetLabel().utf8_string(); }),
                    Press(d, s->SetupButton()->GetId())};
        });
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            LayerListCtrl* list = d.List();
            return {Do([&, list] {
                        rows = list->GetItemCount();
                        perPage = list->GetCountPerPage();
                        last = test::ListCell(list, 11, 1);
                        size = list->GetSize();
                        list->EnsureVisible(11);
                    }),
                    Do([] { test::SettleDialog(); }), Do([&top, list] { top = list->GetTopItem(); }),
                    Press(d, wxID_CANCEL)};
        });
    }));
    EXPECT_EQ(count, "12");
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(last, "L21");
    EXPECT_GT(perPage, 0);
    EXPECT_LT(perPage, 12) << "twelve rows do not fit into 150 pixels";
    EXPECT_GT(top, 0) << "the list scrolls to its last row";
    EXPECT_LE(size.x, LayerListCtrl::kMaxWidth);
    EXPECT_LE(size.y, LayerListCtrl::kMaxHeight);
}

TEST_F(DxfImportDialogsTest, SetDefaultValuesEmptiesTheStoredRowsOnlyWhenSavedAtStart)
{
    {
        ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
        DxfImportConfig config;
        config.individual = 1;
        config.zTiefe = -3.0;
        config.rows[0].name = "CUT";
        config.rows[1].name = "HOLES";
        std::string error;
        ASSERT_TRUE(config.WriteToFile(gui, error)) << error;
    }
    const std::string file = Drawing();
    const std::string before = Stored();
    ASSERT_NE(before.find("=CUT"), std::string::npos) << before;
    auto defaults = [](bool keepSave, std::string* depth, int* individual, bool* saveChecked) {
        return [=](ModalAnswerer& a) {
            Setup(a);
            ScriptImport(a, [=](DXF_Import& d) -> std::vector<ModalStep> {
                DXF_Import* dp = &d;
                auto* save = static_cast<wxCheckBox*>(d.FindWindow("ID_Save"));
                return {Do([save] { save->SetValue(false); }), Press(d, d.DefaultsButton()->GetId()), Do([=] {
                            *depth = Text(*dp, DxfControl::ZDepth)->GetValue().utf8_string();
                            *individual =
                                static_cast<wxRadioBox*>(dp->Control(DxfControl::Individual))->GetSelection();
                            *saveChecked = save->GetValue();
                            if (!keepSave)
                                save->SetValue(false);
                        }),
                        Press(d, wxID_OK)};
            });
        };
    };
    std::string depth;
    int individual = -1;
    bool saveChecked = false;
    // Defaults, then "Save parameters" cleared: the program, the rows kept.
    EXPECT_TRUE(Import(file, defaults(false, &depth, &individual, &saveChecked)));
    EXPECT_EQ(depth, "0.0");
    EXPECT_EQ(individual, 0);
    EXPECT_TRUE(saveChecked) << "the defaults check \"Save parameters\"";
    EXPECT_TRUE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);
    // Defaults saved: the rows are gone.
    EXPECT_TRUE(Import(file, defaults(true, &depth, &individual, &saveChecked)));
    EXPECT_EQ(Stored().find("=CUT"), std::string::npos) << Stored();
    EXPECT_EQ(Stored().find("=HOLES"), std::string::npos) << Stored();
    EXPECT_NE(Stored().find("DXF_ZTiefe=0.0"), std::string::npos) << Stored();
}

TEST_F(DxfImportDialogsTest, ABrokenDrawingIsRefusedWithItsReasonBeforeAnyDialog)
{
    const std::string good = test::DxfDrawing(test::DxfLayer("CUT"), test::DxfLine("CUT", 0, 0, 10, 0) +
                                                                         test::DxfLine("CUT", 10, 0, 10, 5));
    const std::string file = dirs_.Write("cad/broken.dxf", good.substr(0, good.size() - 8)).string();
    const std::string before = Stored();
    std::vector<std::string> boxes;
    const MessageBoxHandler saved =
        SetMessageBoxHandler([&boxes](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kDxf, DxfDialogImporterFactory());
    DrawingImportResult result;
    std::vector<test::SeenDialog> seen;
    test::RunInWindow([&](wxFrame& frame) {
        ModalAnswerer answerer;
        result = chain.Import(file, &frame);
        seen = answerer.Seen();
    });
    SetMessageBoxHandler(saved);
    EXPECT_EQ(result.outcome, DrawingImportResult::Outcome::kCancelled);
    EXPECT_TRUE(seen.empty()) << seen.front().title;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("truncated"), std::string::npos) << boxes[0];
    EXPECT_FALSE(fs::exists(file + ".nc"));
    EXPECT_EQ(Stored(), before);
}

TEST_F(DxfImportDialogsTest, AFailedSettingsSaveIsShownAndTheProgramIsWrittenAllTheSame)
{
    const std::string file = Drawing();
    // A folder in the settings file's place: the save cannot replace it.
    const fs::path stored = dirs_.Config() / "GuiSettings.txt";
    fs::remove(stored);
    fs::create_directory(stored);
    std::vector<test::SeenDialog> seen;
    const bool converted = Import(
        file,
        [](ModalAnswerer& a) {
            Setup(a);
            ScriptImport(a, [](DXF_Import& d) -> std::vector<ModalStep> { return {Press(d, wxID_OK)}; });
            a.Answer(wxID_OK); // the failed save
        },
        &seen);
    fs::remove(stored);
    EXPECT_TRUE(converted);
    EXPECT_TRUE(fs::exists(file + ".nc"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[2].message.find("could not be saved"), std::string::npos) << seen[2].message;
}

TEST_F(DxfImportDialogsTest, NoFieldRefusesStartConversionAndEachIsClampedIntoTheRecord)
{
    std::string leftEmptied;
    EXPECT_TRUE(Import(Drawing(), [&leftEmptied](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&leftEmptied](DXF_Import& d) -> std::vector<ModalStep> {
            DXF_Import* dp = &d;
            return {Do([dp] { Text(*dp, DxfControl::ZFeed)->SetFocus(); }),
                    WaitFor([dp] { return wxWindow::FindFocus() == Text(*dp, DxfControl::ZFeed); }),
                    // The Z feed emptied and left: it shows the value it keeps.
                    Do([dp] { Text(*dp, DxfControl::ZFeed)->SetValue(""); }),
                    Do([dp] { Text(*dp, DxfControl::ZDepth)->SetFocus(); }),
                    WaitFor([dp] { return wxWindow::FindFocus() == Text(*dp, DxfControl::ZDepth); }),
                    Do([dp, &leftEmptied] {
                        leftEmptied = Text(*dp, DxfControl::ZFeed)->GetValue().utf8_string();
                        Text(*dp, DxfControl::ZDepth)->SetValue("-250000");
                        Text(*dp, DxfControl::XYFeed)->SetValue("99999");
                        Text(*dp, DxfControl::ZFeed)->SetValue("");
                        Text(*dp, DxfControl::Spindle)->SetValue("-");
                    }),
                    Press(d, wxID_OK)};
        });
    }));
    EXPECT_EQ(leftEmptied, "500.0");
    const std::string stored = Stored();
    EXPECT_NE(stored.find("DXF_ZTiefe=-99999.9"), std::string::npos) << stored;
    EXPECT_NE(stored.find("DXF_Feedrate=6000.0"), std::string::npos) << stored;
    // Emptied or without a number: the value the field had, brought into the range.
    EXPECT_NE(stored.find("DXF_ZFeed=500.0"), std::string::npos) << stored;
    EXPECT_NE(stored.find("DXF_SpindelSpeed=6000.0"), std::string::npos) << stored;
}

TEST_F(DxfImportDialogsTest, EditorCancelledOrARightClickBelowTheRowsChangesNothing)
{
    auto rightClick = [](LayerListCtrl* list, wxPoint at) {
        wxUIActionSimulator sim;
        sim.MouseMove(list->ClientToScreen(at));
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
    };
    std::string spindle;
    int editors = 0;
    const std::string before = Stored();
    EXPECT_FALSE(Import(Drawing(), [&](ModalAnswerer& a) {
        Setup(a);
        ScriptImport(a, [&](DXF_Import& d) -> std::vector<ModalStep> {
            LayerListCtrl* list = d.List();
            return {Do([list, rightClick] {
                        wxRect rect;
                        list->GetItemRect(0, rect);
                        rightClick(list, rect.GetLeftTop() + wxPoint(20, rect.height / 2));
                    }),
                    WaitFor([&editors] { return editors == 1; }),
                    Do([] { test::SettleDialog(); }),
                    Do([list, rightClick] {
                        // Below the last row: no row, no editor.
                        wxRect rect;
                        list->GetItemRect(1, rect);
                        rightClick(list, rect.GetLeftBottom() + wxPoint(20, rect.height * 2));
                    }),
                    Do([] { test::SettleDialog(); }),
                    Do([&spindle, list] { spindle = test::ListCell(list, 0, 2); }),
                    Press(d, wxID_CANCEL)};
        });
        a.Script([&editors](wxDialog& d) -> std::vector<ModalStep> {
            auto* layer = static_cast<LayerDialog*>(&d);
            return {Do([&editors, layer] {
                        ++editors;
                        layer->SpindleField()->ChangeValue("12000");
                    }),
                    Press(d, wxID_CANCEL)};
        });
    }));
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(spindle, "5000.0");
    EXPECT_EQ(Stored(), before);
}

} // namespace
} // namespace talvex::dxf_import_dialogs_test
