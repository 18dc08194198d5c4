/*
 * Edits one layer's path and drill values as texts. The constructor builds the controls and takes
 * the ranges from the model; the opener then calls Fill, runs the dialog and calls Read after OK.
 * Decimal fields are also listed in numbers_ with their rule and last good text, and both leaving
 * a field and pressing OK settle them through that list. A layer without drill points has its
 * drill box hidden, and drillShown_ then keeps those values out of Read.
 */
#include "ui/dialogs/import/LayerDialog.h"

#include "core/Translate.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <utility>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The layer's texts are UTF-8. Naming the encoding here and in LayerUtf8 keeps the conversion
// independent of the system's locale.
wxString LayerWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}
std::string LayerUtf8(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

} // namespace

LayerDialog::LayerDialog(wxWindow* parent, const DxfImportModel& model)
    : wxDialog(parent, wxID_ANY, UiText("Tool Settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);

    // Adds a label and its field, which together fill one row of a two-column grid. The "0.0"
    // stands until Fill replaces it.
    auto field = [this](wxSizer* grid, const char* label, const char* name) {
        grid->Add(new wxStaticText(panel_, wxID_ANY, UiText(label)), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
        auto* f = new myTextCtrl(panel_, wxID_ANY, "0.0", wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
        grid->Add(f, 1, wxALL | wxEXPAND, 4);
        return f;
    };

    auto* path = new wxStaticBoxSizer(wxVERTICAL, panel_, UiText("Path settings"));
    enabled_ = new wxCheckBox(panel_, wxID_ANY, UiText("Layer enabled"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_CHECKBOX1");
    path->Add(enabled_, 0, wxALL, 4);
    auto* pathGrid = new wxFlexGridSizer(2, 0, 0);
    selectTool_ = new wxButton(panel_, wxID_ANY, UiText("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON1");
    pathGrid->Add(selectTool_, 0, wxALL | wxEXPAND, 4);
    tool_ = new myTextCtrl(panel_, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "ID_TEXTCTRL1");
    // The number cannot be typed: it comes from Fill or from the tool picker. Setting and reading
    // the text from code still work on a disabled field.
    tool_->Disable();
    pathGrid->Add(tool_, 1, wxALL | wxEXPAND, 4);
    zDepth_ = field(pathGrid, "Z-depth", "ID_TEXTCTRL2");
    topMat_ = field(pathGrid, "Top material", "ID_TEXTCTRL12");
    safeZ_ = field(pathGrid, "G0 Z-Height", "ID_TEXTCTRL13");
    spindle_ = field(pathGrid, "Spindle speed", "ID_TEXTCTRL3");
    xyFeed_ = field(pathGrid, "XY-Feed", "ID_TEXTCTRL4");
    zFeed_ = field(pathGrid, "Z-Feed", "ID_TEXTCTRL5");
    path->Add(pathGrid, 0, wxALL | wxEXPAND, 2);
    boxes->Add(path, 0, wxALL | wxEXPAND, 5);

    // Kept as a member so that HideDrillPanel can take the values and the cycle choice away
    // together.
    drillBox_ = new wxStaticBoxSizer(wxHORIZONTAL, panel_, UiText("Drill Settings"));
    auto* drillGrid = new wxFlexGridSizer(2, 0, 0);
    selectDrill_ = new wxButton(panel_, wxID_ANY, UiText("Select Drill"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON2");
    drillGrid->Add(selectDrill_, 0, wxALL | wxEXPAND, 4);
    drillTool_ = new myTextCtrl(panel_, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_TEXTCTRL10");
    drillTool_->Disable();
    drillGrid->Add(drillTool_, 1, wxALL | wxEXPAND, 4);
    drillFeed_ = field(drillGrid, "Z-Feed", "ID_TEXTCTRL11");
    drillDepth_ = field(drillGrid, "Z-depth", "ID_TEXTCTRL6");
    retract_ = field(drillGrid, "retract R", "ID_TEXTCTRL7");
    peck_ = field(drillGrid, "Peck Q", "ID_TEXTCTRL8");
    dwell_ = field(drillGrid, "Dwell P", "ID_TEXTCTRL9");
    drillBox_->Add(drillGrid, 0, wxALL | wxEXPAND, 2);
    // The order is part of the data: Fill and Read pass the bare index as drillCycleChoice, so 0
    // is G81, 1 is G82, 2 is G83 and 3 is no cycle. Moving an entry would change what a layer's
    // choice means.
    const wxString cycles[] = {UiText("G81 (normal drill)"), UiText("G82 (Face drill)"),
                               UiText("G83 (Peck drill)"), UiText("no cycle")};
    cycle_ = new wxRadioBox(panel_, wxID_ANY, UiText("Drill Cycle"), wxDefaultPosition, wxDefaultSize, 4,
                            cycles, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RADIOBOX1");
    drillBox_->Add(cycle_, 0, wxALL, 4);
    boxes->Add(drillBox_, 0, wxALL | wxEXPAND, 5);

    column->Add(boxes, 0, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(panel_, wxID_OK);
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(panel_, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panel_->SetSizer(column);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel_, 1, wxEXPAND);
    SetSizerAndFit(outer);
    Centre();

    selectTool_->Bind(wxEVT_BUTTON, &LayerDialog::OnSelectTool, this);
    selectDrill_->Bind(wxEVT_BUTTON, &LayerDialog::OnSelectDrill, this);
    ok->Bind(wxEVT_BUTTON, &LayerDialog::OnOk, this);

    // The decimal fields are brought into range here, not by their key filters: an emptied one
    // keeps its value, as the layer does.
    for (auto [field, control] :
         {std::pair{tool_, DxfControl::Tool}, std::pair{zDepth_, DxfControl::ZDepth},
          std::pair{topMat_, DxfControl::TopMat}, std::pair{safeZ_, DxfControl::ZSafe},
          std::pair{spindle_, DxfControl::Spindle}, std::pair{xyFeed_, DxfControl::XYFeed},
          std::pair{zFeed_, DxfControl::ZFeed}, std::pair{drillTool_, DxfControl::DrillTool},
          std::pair{drillFeed_, DxfControl::DrillFeed}, std::pair{drillDepth_, DxfControl::DrillZ},
          std::pair{retract_, DxfControl::DrillR}, std::pair{peck_, DxfControl::DrillQ},
          std::pair{dwell_, DxfControl::DrillP}}) {
        const EntryRule rule = model.Rule(control);
        // Whole-number fields get a key filter and nothing more; they do not enter numbers_, so
        // OnLeaveNumber and OnOk pass them by.
        if (rule.Kind() == EntryKind::Int) {
            SetIntKeyFilter(field, static_cast<int>(rule.Minimum()), static_cast<int>(rule.Maximum()));
            continue;
        }
        SetFloatKeyFilter(field, rule.Minimum(), rule.Maximum(), false);
        // Focus events do not travel up to the parent window, so the handler is bound to each
        // decimal field itself.
        field->Bind(wxEVT_KILL_FOCUS, &LayerDialog::OnLeaveNumber, this);
        // The text kept here is still the starting one; Fill replaces it with the layer's value.
        numbers_.push_back({field, rule, LayerUtf8(field)});
    }
}

// Puts the layer's texts into the controls without raising text events. Without drill points the
// drill fields keep their starting texts and the box is hidden. No method here shows it again, so
// a dialog serves one layer.
void LayerDialog::Fill(const DxfLayerEdit& e)
{
    enabled_->SetValue(e.used);
    tool_->ChangeValue(LayerWx(e.tool));
    zDepth_->ChangeValue(LayerWx(e.zDepth));
    topMat_->ChangeValue(LayerWx(e.topMat));
    safeZ_->ChangeValue(LayerWx(e.safeZ));
    spindle_->ChangeValue(LayerWx(e.spindle));
    xyFeed_->ChangeValue(LayerWx(e.xyFeed));
    zFeed_->ChangeValue(LayerWx(e.zFeed));
    if (e.hasDrill) {
        drillTool_->ChangeValue(LayerWx(e.drillTool));
        drillFeed_->ChangeValue(LayerWx(e.drillFeed));
        drillDepth_->ChangeValue(LayerWx(e.drillDepth));
        retract_->ChangeValue(LayerWx(e.drillRetract));
        peck_->ChangeValue(LayerWx(e.drillPeck));
        dwell_->ChangeValue(LayerWx(e.drillDwell));
        cycle_->SetSelection(e.drillCycleChoice);
    }
    // Has to follow the ChangeValue calls above. With a Z-depth filled as -3.5, the kept text
    // becomes -3.5; taken earlier it would still be the 0.0 from the constructor, and an emptied
    // field would fall back to that.
    for (KeptNumberField& n : numbers_)
        n.kept = LayerUtf8(n.field);
    if (!e.hasDrill)
        HideDrillPanel();
}

// Checks nothing itself: the decimal texts are settled by OnOk, so read them after the dialog has
// ended with OK. With the drill box hidden, hasDrill is false and the drill members keep the
// defaults of DxfLayerEdit.
DxfLayerEdit LayerDialog::Read() const
{
    DxfLayerEdit e;
    e.used = enabled_->GetValue();
    e.tool = LayerUtf8(tool_);
    e.zDepth = LayerUtf8(zDepth_);
    e.topMat = LayerUtf8(topMat_);
    e.safeZ = LayerUtf8(safeZ_);
    e.spindle = LayerUtf8(spindle_);
    e.xyFeed = LayerUtf8(xyFeed_);
    e.zFeed = LayerUtf8(zFeed_);
    e.hasDrill = drillShown_;
    if (drillShown_) {
        e.drillTool = LayerUtf8(drillTool_);
        e.drillFeed = LayerUtf8(drillFeed_);
        e.drillDepth = LayerUtf8(drillDepth_);
        e.drillRetract = LayerUtf8(retract_);
        e.drillPeck = LayerUtf8(peck_);
        e.drillDwell = LayerUtf8(dwell_);
        e.drillCycleChoice = cycle_->GetSelection();
    }
    return e;
}

void LayerDialog::HideDrillPanel()
{
    // Read goes by this flag, not by the visibility of the controls.
    drillShown_ = false;
    drillBox_->ShowItems(false);
    drillBox_->GetStaticBox()->Hide();
    panel_->Layout();
    // The constructor's fit set a smallest size that still counts the drill box. It must be worked
    // out anew first, or Fit could not shrink the window below it.
    GetSizer()->SetSizeHints(this);
    Fit();
}

void LayerDialog::OnLeaveNumber(wxFocusEvent& event)
{
    // The native control needs its own focus handling too, so the event is passed on.
    event.Skip();
    // One handler serves the decimal fields; the event's source picks the entry to settle.
    for (KeptNumberField& n : numbers_)
        if (n.field == event.GetEventObject())
            n.ShowTaken();
}

void LayerDialog::OnOk(wxCommandEvent& event)
{
    // The focused field has not been left: OK takes it as leaving would.
    for (KeptNumberField& n : numbers_)
        n.ShowTaken();
    // Passes the press on to wxDialog, which ends the modal run. Without it OK would settle the
    // fields and leave the window open.
    event.Skip();
}

void LayerDialog::OnSelectTool(wxCommandEvent&)
{
    // An empty result from the picker leaves the present number as it was.
    if (const std::optional<int> tool = PickTool(this))
        tool_->ChangeValue(wxString::Format("%d", *tool));
}

void LayerDialog::OnSelectDrill(wxCommandEvent&)
{
    if (const std::optional<int> tool = PickTool(this))
        drillTool_->ChangeValue(wxString::Format("%d", *tool));
}

} // namespace talvex
