/*
 * Builds the DXF import dialog and keeps it in step with `model_`, which holds the values and
 * decides how they affect each other. The constructor creates the controls, registers them in
 * `controls_` by their DxfControl and then fills them. The edit handlers look up which control
 * sent the event, pass the new value to the model and show what the model then gives. Texts are
 * written with ChangeValue, which sends no text event, so a refresh does not come back as an edit.
 * ShowLayers runs after the model has changed, because rows and extents are read from it.
 */
#include "ui/dialogs/import/DXF_Import.h"

#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "importers/post/PostProcessor.h"
#include "ui/dialogs/import/LayerDialog.h"
#include "ui/dialogs/import/LayerListCtrl.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/dialogs/import/dxfDrawPanel.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Expects UTF-8; wxWidgets gives an empty string for bytes that are not valid UTF-8, so such a
// text would show as an empty field. The handlers go the other way with utf8_string().
wxString ImportWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The number fields, in the order their ranges are attached.
constexpr DxfControl kNumberFields[] = {
    DxfControl::ZDepth,    DxfControl::Spindle,    DxfControl::XYFeed, DxfControl::ZFeed,
    DxfControl::DrillZ,    DxfControl::DrillR,     DxfControl::DrillP, DxfControl::DrillQ,
    DxfControl::DrillFeed, DxfControl::ScaleValue, DxfControl::TopMat, DxfControl::LaserPower,
    DxfControl::ZSafe,
};
constexpr DxfControl kTextFields[] = {DxfControl::Leadin, DxfControl::Leadout};
// These lists also decide the casts: an entry here is cast to wxCheckBox, one in kChoices to
// wxRadioBox and one in the two lists above to wxTextCtrl. Each entry must be registered in
// BuildControls with that type, because `controls_[c]` gives a null pointer for an unknown key.
constexpr DxfControl kBoxes[] = {DxfControl::CV,    DxfControl::LineNr, DxfControl::Inch,
                                 DxfControl::Scale, DxfControl::Laser,  DxfControl::Knife};
constexpr DxfControl kChoices[] = {DxfControl::Individual, DxfControl::Offset, DxfControl::DrillCycle};

wxStaticText* ImportLabel(wxWindow* parent, const char* english, const char* name = "")
{
    return new wxStaticText(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
}

} // namespace

// The order matters: fields can be written only once BuildControls has registered them, and the
// drilling group is shown or hidden before the sizer computes the minimum size, so hidden drilling
// fields take no space in it. The title passed to wxDialog is replaced at once by one with the
// program name.
DXF_Import::DXF_Import(wxWindow* parent, DxfImportModel& model)
    : wxDialog(parent, wxID_ANY, UiText("Talvex II DXF-Import"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model)
{
    BuildControls();
    SetTitle(wxString::Format(UiText("%s DXF Import"), wxString(std::string(kProgramName))));
    WriteFields();
    ShowLayers();
    drilling_->GetStaticBox()->Show(model_.HasDrillPoints());
    drilling_->ShowItems(model_.HasDrillPoints());
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre(wxBOTH);
}

// Creates the field and registers it, so that the loops and handlers can reach it by its
// DxfControl. It starts empty until WriteFields runs. A second field for the same `control` would
// replace the first in the map, and ControlOf could no longer identify the first.
wxTextCtrl* DXF_Import::AddText(wxWindow* parent, DxfControl control, const char* name, long style)
{
    auto* field = new myTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, style,
                                 wxDefaultValidator, name);
    controls_[control] = field;
    return field;
}

wxCheckBox* DXF_Import::AddBox(wxWindow* parent, DxfControl control, const char* label, const char* name)
{
    auto* box = new wxCheckBox(parent, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, name);
    controls_[control] = box;
    return box;
}

// Creates the pages, the side column and the buttons first and connects the handlers last, when
// the controls they look up exist. Controls in a titled group have its static box as parent, as
// wxWidgets recommends for wxStaticBoxSizer. Parents and sizers own what is created with `new`
// here, so nothing is deleted by hand.
void DXF_Import::BuildControls()
{
    auto* main = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* mainBox = new wxBoxSizer(wxVERTICAL);
    list_ = new LayerListCtrl(main, wxID_ANY, model_);
    mainBox->Add(list_, 1, wxALL | wxEXPAND, 5);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    book_ = new wxNotebook(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");

    // "Layer values"
    auto* layerPage =
        new wxPanel(book_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* layerBox = new wxBoxSizer(wxHORIZONTAL);
    // The position of a string is its meaning: OnChoice passes the selected index to the model,
    // here 0 for the global values and 1 for the layers' own. Reordering the strings of this box,
    // the offset box or the drill cycle box would change what a choice selects.
    const wxString individual[] = {UiText("All layers using the global values"),
                                   UiText("The layers are using they own values.")};
    auto* rbGlobal =
        new wxRadioBox(layerPage, wxID_ANY, UiText("Individual Layer Data"), wxDefaultPosition, wxDefaultSize,
                       2, individual, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RBGlobal");
    controls_[DxfControl::Individual] = rbGlobal;
    const wxString offsets[] = {UiText("like in file"), UiText("lower left corner"),
                                UiText("middle of workpiece")};
    auto* rbOffset =
        new wxRadioBox(layerPage, wxID_ANY, UiText("Zero offset"), wxDefaultPosition, wxDefaultSize, 3,
                       offsets, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RBOffset");
    controls_[DxfControl::Offset] = rbOffset;
    layerBox->Add(rbGlobal, 0, wxALL, 5);
    layerBox->Add(rbOffset, 0, wxALL, 5);
    layerPage->SetSizer(layerBox);

    // "Global settings"
    auto* globalPage =
        new wxPanel(book_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* globalBox = new wxBoxSizer(wxVERTICAL);
    auto* milling = new wxStaticBoxSizer(wxHORIZONTAL, globalPage, UiText("Settings for milling"));
    auto* mill = new wxFlexGridSizer(3, 0, 0);
    wxWindow* mp = milling->GetStaticBox();
    // Three columns, filled row by row: three captions, then the three fields below them. Adding
    // or dropping one cell would move those after it under the wrong caption.
    mill->Add(ImportLabel(mp, "Z-depth"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    mill->Add(ImportLabel(mp, "Spindle speed"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    mill->Add(ImportLabel(mp, "XY-feed"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    mill->Add(AddText(mp, DxfControl::ZDepth, "ID_Zdepth"), 0, wxALL | wxEXPAND, 4);
    mill->Add(AddText(mp, DxfControl::Spindle, "ID_Spindle"), 0, wxALL | wxEXPAND, 4);
    mill->Add(AddText(mp, DxfControl::XYFeed, "ID_XYFeed"), 0, wxALL | wxEXPAND, 4);
    mill->Add(ImportLabel(mp, "Top of material", "ID_STATICTEXT27"), 0,
              wxLEFT | wxRIGHT | wxTOP | wxALIGN_BOTTOM, 4);
    safeZLabel_ = ImportLabel(mp, "Z safety height (G0)\n", "ID_STATICTEXT28");
    mill->Add(safeZLabel_, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_BOTTOM, 4);
    relSafeZLabel_ = ImportLabel(mp, "Z safety height rel.", "ID_STATICTEXT29");
    mill->Add(relSafeZLabel_, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_BOTTOM, 4);
    mill->Add(AddText(mp, DxfControl::TopMat, "ID_TopMat"), 0, wxALL | wxEXPAND, 4);
    mill->Add(AddText(mp, DxfControl::ZSafe, "ID_ZSafe"), 0, wxALL | wxEXPAND, 4);
    // Shows a value derived by the model, so it is disabled and kept out of `controls_`. OnText,
    // OnLeaveField and WriteBoxes refresh it.
    relSafeZ_ = new myTextCtrl(mp, wxID_ANY, "0.0", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "ID_TEXTCTRL28");
    relSafeZ_->Disable();
    mill->Add(relSafeZ_, 0, wxALL | wxEXPAND, 4);
    mill->Add(ImportLabel(mp, "Tool"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    // Keeps the middle column empty, so that the Z-feed caption lands in the third, above its
    // field, and the button in the next row stands between the tool number and the feed.
    mill->AddStretchSpacer();
    mill->Add(ImportLabel(mp, "Z-feed"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    auto* tool = AddText(mp, DxfControl::Tool, "ID_TEXTCTRL4");
    tool->Disable();
    mill->Add(tool, 0, wxALL | wxEXPAND, 4);
    selectTool_ = new wxButton(mp, wxID_ANY, UiText("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_Tool");
    mill->Add(selectTool_, 0, wxALL | wxEXPAND, 4);
    mill->Add(AddText(mp, DxfControl::ZFeed, "ID_ZFeed"), 0, wxALL | wxEXPAND, 4);
    milling->Add(mill, 1, wxEXPAND);
    globalBox->Add(milling, 0, wxALL | wxEXPAND, 4);

    drilling_ = new wxStaticBoxSizer(wxHORIZONTAL, globalPage, UiText("Settings for drilling"));
    wxWindow* dp = drilling_->GetStaticBox();
    auto* drillColumn = new wxFlexGridSizer(1, 0, 0);
    const wxString cycles[] = {UiText("G81"), UiText("G82"), UiText("G83"), UiText("no Cycle")};
    auto* rbDrill =
        new wxRadioBox(dp, wxID_ANY, UiText("Use cycle for Holes"), wxDefaultPosition, wxDefaultSize, 4,
                       cycles, 1, wxRA_SPECIFY_ROWS, wxDefaultValidator, "ID_RBDrill");
    controls_[DxfControl::DrillCycle] = rbDrill;
    drillColumn->Add(rbDrill, 0, wxALL, 4);
    auto* drill = new wxFlexGridSizer(4, 0, 0);
    drill->Add(ImportLabel(dp, "Z-depth"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    drill->Add(AddText(dp, DxfControl::DrillZ, "ID_DrillZ"), 0, wxALL | wxEXPAND, 4);
    drill->Add(ImportLabel(dp, "Retract R"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    drill->Add(AddText(dp, DxfControl::DrillR, "ID_DrillR"), 0, wxALL | wxEXPAND, 4);
    drill->Add(ImportLabel(dp, "Dwell"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    drill->Add(AddText(dp, DxfControl::DrillP, "ID_DrillP"), 0, wxALL | wxEXPAND, 4);
    drill->Add(ImportLabel(dp, "Peck"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    drill->Add(AddText(dp, DxfControl::DrillQ, "ID_DrillQ"), 0, wxALL | wxEXPAND, 4);
    drill->Add(ImportLabel(dp, "Tool"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    auto* drillTool = AddText(dp, DxfControl::DrillTool, "ID_TEXTCTRL22");
    drillTool->Disable();
    drill->Add(drillTool, 0, wxALL | wxEXPAND, 4);
    drill->AddStretchSpacer();
    selectDrill_ = new wxButton(dp, wxID_ANY, UiText("Select Drill"), wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT, wxDefaultValidator, "ID_DrillTool");
    drill->Add(selectDrill_, 0, wxALL, 4);
    drill->Add(ImportLabel(dp, "Z-feed"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    drill->Add(AddText(dp, DxfControl::DrillFeed, "ID_DrillFeed"), 0, wxALL | wxEXPAND, 4);
    drillColumn->Add(drill, 0, wxEXPAND);
    drilling_->Add(drillColumn, 1, wxEXPAND);
    globalBox->Add(drilling_, 0, wxALL | wxEXPAND, 4);
    globalPage->SetSizer(globalBox);

    // "Extras"
    auto* extrasPage =
        new wxPanel(book_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL4");
    auto* extrasBox = new wxBoxSizer(wxVERTICAL);
    auto* general = new wxStaticBoxSizer(wxVERTICAL, extrasPage, UiText("General settings"));
    wxWindow* gp = general->GetStaticBox();
    auto* gen = new wxFlexGridSizer(2, 0, 0);
    // Never passed to the model and not in `controls_`; its state is read through SaveParameters.
    // It starts ticked, and setting the defaults ticks it again.
    save_ = new wxCheckBox(gp, wxID_ANY, UiText("Save parameters"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "ID_Save");
    save_->SetValue(true);
    gen->Add(save_, 0, wxALL, 4);
    gen->Add(AddBox(gp, DxfControl::CV, "Const velocity mode", "ID_CV"), 0, wxALL, 4);
    gen->Add(AddBox(gp, DxfControl::LineNr, "Generate line numbers", "ID_LineNr"), 0, wxALL, 4);
    gen->Add(AddBox(gp, DxfControl::Inch, "File in in inch", "ID_Inch"), 0, wxALL, 4);
    gen->Add(AddBox(gp, DxfControl::Scale, "Scale", "ID_Scale"), 0, wxALL, 4);
    gen->Add(AddText(gp, DxfControl::ScaleValue, "ID_ScaleValue", wxTE_PROCESS_ENTER), 0, wxALL | wxEXPAND,
             4);
    general->Add(gen, 1, wxEXPAND);
    extrasBox->Add(general, 0, wxALL | wxEXPAND, 4);

    auto* material = new wxStaticBoxSizer(wxHORIZONTAL, extrasPage, UiText("Material and Machine Z-Values"));
    wxWindow* lp = material->GetStaticBox();
    auto* mat = new wxFlexGridSizer(4, 0, 0);
    mat->Add(AddBox(lp, DxfControl::Laser, "Lasermodus:", "ID_Laser"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    mat->AddSpacer(10);
    mat->Add(ImportLabel(lp, "Laser Power (in%):", "ID_STATICTEXT26"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    mat->Add(AddText(lp, DxfControl::LaserPower, "ID_LaserPower"), 0, wxALL | wxEXPAND, 4);
    mat->Add(AddBox(lp, DxfControl::Knife, "Tangential knife", "ID_Knife"), 0, wxALL, 4);
    material->Add(mat, 1, wxEXPAND);
    extrasBox->Add(material, 0, wxALL | wxEXPAND, 4);

    auto* leadin = new wxStaticBoxSizer(wxVERTICAL, extrasPage, UiText("Prog-Start G-Code"));
    auto* leadinField = AddText(leadin->GetStaticBox(), DxfControl::Leadin, "ID_Leadin", wxTE_MULTILINE);
    leadinField->SetMinSize(wxSize(-1, 55));
    leadin->Add(leadinField, 1, wxALL | wxEXPAND, 2);
    extrasBox->Add(leadin, 1, wxALL | wxEXPAND, 4);
    auto* leadout = new wxStaticBoxSizer(wxVERTICAL, extrasPage, UiText("Prog-End G-Code"));
    auto* leadoutField = AddText(leadout->GetStaticBox(), DxfControl::Leadout, "ID_Leadout", wxTE_MULTILINE);
    leadoutField->SetMinSize(wxSize(-1, 55));
    leadout->Add(leadoutField, 1, wxALL | wxEXPAND, 2);
    extrasBox->Add(leadout, 1, wxALL | wxEXPAND, 4);
    extrasPage->SetSizer(extrasBox);

    book_->AddPage(layerPage, UiText("Layer values"), false);
    book_->AddPage(globalPage, UiText("Global settings"), true);
    book_->AddPage(extrasPage, UiText("Extras"), false);
    grid->Add(book_, 1, wxALL | wxEXPAND, 5);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* extremas = new wxStaticBoxSizer(wxVERTICAL, main, UiText("Program extremas"));
    wxWindow* ep = extremas->GetStaticBox();
    static const char* const kExtentLabels[9] = {" X-", "X+", "Y-", "Y+", "Z-", "Z+", "X", "Y", "Z"};
    static const char* const kExtentNames[9] = {"ID_TEXTCTRL8",  "ID_TEXTCTRL9",  "ID_TEXTCTRL10",
                                                "ID_TEXTCTRL11", "ID_TEXTCTRL15", "ID_TEXTCTRL16",
                                                "ID_TEXTCTRL13", "ID_TEXTCTRL14", "ID_TEXTCTRL17"};
    auto* first = new wxFlexGridSizer(4, 0, 0);
    auto* second = new wxFlexGridSizer(4, 0, 0);
    // The first six entries go to the grid of limits, the last three to the grid of sizes. With
    // four columns a row takes two pairs of caption and field: i = 0 and 1 make the X row, 2 and 3
    // the Y row, 4 and 5 the Z row. ShowLayers fills `extents_` by the same index, so the captions
    // have to follow the order of ExtentTexts.
    for (int i = 0; i < 9; ++i) {
        wxFlexGridSizer* g = i < 6 ? first : second;
        g->Add(ImportLabel(ep, kExtentLabels[i]), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        extents_[static_cast<std::size_t>(i)] = new myTextCtrl(
            ep, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1), 0, wxDefaultValidator, kExtentNames[i]);
        extents_[static_cast<std::size_t>(i)]->Disable();
        g->Add(extents_[static_cast<std::size_t>(i)], 0, wxALL, 3);
    }
    extremas->Add(first, 0, wxALL, 2);
    extremas->Add(ImportLabel(ep, "Size:", "ID_STATICTEXT14"), 0, wxALL, 3);
    extremas->Add(second, 0, wxALL, 2);
    side->Add(extremas, 0, wxALL | wxEXPAND, 5);
    changeSegments_ = new wxButton(main, wxID_ANY, UiText("Change Segments"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON4");
    side->Add(changeSegments_, 0, wxALL | wxEXPAND, 5);
    grid->Add(side, 0, wxEXPAND);
    defaults_ = new wxButton(main, wxID_ANY, UiText("Set default values"), wxDefaultPosition, wxDefaultSize,
                             0, wxDefaultValidator, "ID_BUTTON2");
    grid->Add(defaults_, 0, wxALL, 5);
    auto* note = ImportLabel(main, "All measurements are in metric units (mm).", "ID_STATICTEXT4");
    note->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    grid->Add(note, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    mainBox->Add(grid, 0, wxEXPAND);
    main->SetSizer(mainBox);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(main, 1, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, UiText("Start Conversion"));
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(top);

    // Filters and bindings.
    // Leaving a field shows what the model took (OnLeaveField): an emptied field keeps its value.
    for (DxfControl c : kNumberFields) {
        // The key filter takes its limits from the model's rule, so no range of a number field is
        // repeated here.
        const EntryRule rule = model_.Rule(c);
        SetFloatKeyFilter(controls_[c], rule.Minimum(), rule.Maximum(), false);
    }
    SetIntKeyFilter(controls_[DxfControl::Tool], 1, 999);
    SetIntKeyFilter(controls_[DxfControl::DrillTool], 1, 999);
    for (DxfControl c : kNumberFields) {
        // Typing and leaving are handled apart: only leaving may rewrite the text, because a
        // half-typed number such as "-" or "0." has to survive until the operator is done.
        controls_[c]->Bind(wxEVT_TEXT, &DXF_Import::OnText, this);
        controls_[c]->Bind(wxEVT_KILL_FOCUS, &DXF_Import::OnLeaveField, this);
    }
    for (DxfControl c : kTextFields)
        controls_[c]->Bind(wxEVT_TEXT, &DXF_Import::OnText, this);
    for (DxfControl c : kBoxes)
        controls_[c]->Bind(wxEVT_CHECKBOX, &DXF_Import::OnBox, this);
    for (DxfControl c : kChoices)
        controls_[c]->Bind(wxEVT_RADIOBOX, &DXF_Import::OnChoice, this);
    selectTool_->Bind(wxEVT_BUTTON, &DXF_Import::OnSelectTool, this);
    selectDrill_->Bind(wxEVT_BUTTON, &DXF_Import::OnSelectDrill, this);
    defaults_->Bind(wxEVT_BUTTON, &DXF_Import::OnSetDefaultValues, this);
    changeSegments_->Bind(wxEVT_BUTTON, &DXF_Import::OnChangeSegments, this);
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &DXF_Import::OnListItemSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &DXF_Import::OnListItemDeselected, this);
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &DXF_Import::OnListItemRightClick, this);
    // Bound to the button itself, so the handler runs before the dialog's own handling of wxID_OK
    // and can hold it back.
    ok->Bind(wxEVT_BUTTON, &DXF_Import::OnStartConversion, this);
}

bool DXF_Import::SaveParameters() const
{
    return save_->GetValue();
}

// Null for a control that is not registered. It uses find() because operator[] would insert an
// entry, which a const method cannot do.
wxWindow* DXF_Import::Control(DxfControl control) const
{
    const auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second;
}

bool DXF_Import::DrillingShown() const
{
    // IsShown tests the box's own flag, so the answer does not depend on which notebook page is in
    // front.
    return drilling_->GetStaticBox()->IsShown();
}

// Reverse lookup by pointer. Save is never a key of `controls_`, so it can serve as the answer for
// a window that is not registered.
DxfControl DXF_Import::ControlOf(const wxWindow* window) const
{
    for (const auto& [control, w] : controls_)
        if (w == window)
            return control;
    return DxfControl::Save;
}

// Writes the form from the model. Tool and DrillTool are written apart because they are not in
// kNumberFields, whose entries also get a rule and the edit handlers. Layers and extents are not
// included, so callers run ShowLayers afterwards.
void DXF_Import::WriteFields()
{
    for (DxfControl c : kNumberFields)
        static_cast<wxTextCtrl*>(controls_[c])->ChangeValue(ImportWx(model_.FieldText(c)));
    for (DxfControl c : kTextFields)
        static_cast<wxTextCtrl*>(controls_[c])->ChangeValue(ImportWx(model_.FieldText(c)));
    static_cast<wxTextCtrl*>(controls_[DxfControl::Tool])
        ->ChangeValue(ImportWx(model_.FieldText(DxfControl::Tool)));
    static_cast<wxTextCtrl*>(controls_[DxfControl::DrillTool])
        ->ChangeValue(ImportWx(model_.FieldText(DxfControl::DrillTool)));
    WriteBoxes();
}

// Writes all boxes even when one was clicked, so that whatever the model changed along with it
// shows up without its rules being known here. SetValue and SetSelection send no events, so this
// does not re-enter OnBox or OnChoice.
void DXF_Import::WriteBoxes()
{
    for (DxfControl c : kBoxes)
        static_cast<wxCheckBox*>(controls_[c])->SetValue(model_.BoxValue(c));
    for (DxfControl c : kChoices) {
        const int choice = model_.Choice(c);
        auto* box = static_cast<wxRadioBox*>(controls_[c]);
        // A choice outside the box leaves the selection as it was: for the four drill cycles 0 to
        // 3 are taken, while 4 or -1 is skipped.
        if (choice >= 0 && static_cast<unsigned>(choice) < box->GetCount())
            box->SetSelection(choice);
    }
    relSafeZ_->ChangeValue(ImportWx(model_.RelativeSafeZ()));
    ApplyEnables();
}

// The model works out what is enabled and this method only applies it, so it can run after any
// change. The two select buttons follow `globalValues` like the fields around them; the tool
// number fields are left out because they stay disabled.
void DXF_Import::ApplyEnables()
{
    const DxfImportEnables e = model_.Enables();
    controls_[DxfControl::TopMat]->Enable(e.topMat);
    controls_[DxfControl::ZSafe]->Enable(e.safeZ);
    controls_[DxfControl::LaserPower]->Enable(e.laserPower);
    for (DxfControl c : {DxfControl::ZDepth, DxfControl::Spindle, DxfControl::XYFeed, DxfControl::ZFeed,
                         DxfControl::DrillCycle, DxfControl::DrillZ, DxfControl::DrillP, DxfControl::DrillR,
                         DxfControl::DrillQ, DxfControl::DrillFeed})
        controls_[c]->Enable(e.globalValues);
    selectTool_->Enable(e.globalValues);
    selectDrill_->Enable(e.globalValues);
    relSafeZ_->Show(e.relativeSafeZShown);
    relSafeZLabel_->Show(e.relativeSafeZShown);
    // The dialog is laid out again only when the caption really differs, since a new text can need
    // another width.
    if (safeZLabel_->GetLabel() != ImportWx(e.safeZLabel)) {
        safeZLabel_->SetLabel(ImportWx(e.safeZLabel));
        Layout();
    }
}

// Reads the list rows and the nine extents anew. It has to come after the call that changes the
// model, or it would show the state before the change.
void DXF_Import::ShowLayers()
{
    list_->Refill();
    const auto texts = model_.ExtentTexts();
    for (std::size_t i = 0; i < extents_.size(); ++i)
        extents_[i]->ChangeValue(ImportWx(texts[i]));
}

// Serves the number fields and the two G-code fields. The relative safe height is refreshed
// whichever of them changed, so the fields it depends on need not be listed here.
void DXF_Import::OnText(wxCommandEvent& event)
{
    auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
    model_.TextChanged(ControlOf(field), field->GetValue().utf8_string());
    relSafeZ_->ChangeValue(ImportWx(model_.RelativeSafeZ()));
    ShowLayers();
}

void DXF_Import::OnLeaveField(wxFocusEvent& event)
{
    // wxWidgets needs focus events to go on to the native control; without Skip its focus and
    // caret handling can break.
    event.Skip();
    auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
    // FieldLeft returns the text the model settled on, which can differ from what was typed. The
    // field is written only in that case, so an accepted text is not touched.
    const std::string shown = model_.FieldLeft(ControlOf(field), field->GetValue().utf8_string());
    if (field->GetValue().utf8_string() != shown)
        field->ChangeValue(ImportWx(shown));
    relSafeZ_->ChangeValue(ImportWx(model_.RelativeSafeZ()));
    ShowLayers();
}

void DXF_Import::OnBox(wxCommandEvent& event)
{
    const DxfControl control = ControlOf(static_cast<wxWindow*>(event.GetEventObject()));
    model_.BoxChanged(control, event.IsChecked());
    // WriteBoxes does not write the scale text, so it is fetched here; otherwise the field could
    // keep showing a factor the model has replaced.
    if (control == DxfControl::Inch)
        static_cast<wxTextCtrl*>(controls_[DxfControl::ScaleValue])
            ->ChangeValue(ImportWx(model_.FieldText(DxfControl::ScaleValue)));
    WriteBoxes();
    ShowLayers();
}

// The radio box already shows the new selection, so only the enabled state and the layers are
// refreshed.
void DXF_Import::OnChoice(wxCommandEvent& event)
{
    model_.ChoiceChanged(ControlOf(static_cast<wxWindow*>(event.GetEventObject())), event.GetSelection());
    ApplyEnables();
    ShowLayers();
}

void DXF_Import::OnSelectTool(wxCommandEvent&)
{
    // The picker's result goes to the model without a check here, and the field then shows the
    // number the model holds.
    model_.ToolPicked(DxfControl::Tool, PickTool(this));
    static_cast<wxTextCtrl*>(controls_[DxfControl::Tool])
        ->ChangeValue(ImportWx(model_.FieldText(DxfControl::Tool)));
    ShowLayers();
}

void DXF_Import::OnSelectDrill(wxCommandEvent&)
{
    model_.ToolPicked(DxfControl::DrillTool, PickTool(this));
    static_cast<wxTextCtrl*>(controls_[DxfControl::DrillTool])
        ->ChangeValue(ImportWx(model_.FieldText(DxfControl::DrillTool)));
    ShowLayers();
}

void DXF_Import::OnSetDefaultValues(wxCommandEvent&)
{
    save_->SetValue(true);
    model_.SetDefaults();
    WriteFields();
    ShowLayers();
}

void DXF_Import::OnChangeSegments(wxCommandEvent&)
{
    ShowPreview(this, model_.Drawing());
    // Optimising may have marked layers unused.
    ShowLayers();
}

void DXF_Import::OnListItemSelected(wxListEvent& event)
{
    list_->SetSelectedRow(static_cast<int>(event.GetIndex()));
}

void DXF_Import::OnListItemDeselected(wxListEvent&)
{
    // -1 stands for no selected row.
    list_->SetSelectedRow(-1);
}

void DXF_Import::OnListItemRightClick(wxListEvent& event)
{
    const long row = event.GetIndex();
    // A row is not used as a layer index: the list translates it, and a negative result ends the
    // click without a dialog. From here on `layer` goes to the model and `row` to the list.
    const long layer = list_->LayerOfRow(row);
    if (layer < 0)
        return;
    // The clicked row is the one edited, whatever was selected before.
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Set after SetItemState, because the selection events that call can trigger run the two
    // handlers above, and one of them stores -1.
    list_->SetSelectedRow(static_cast<int>(row));
    {
        // StoreEdit runs only on OK; after any other ending Read is not called.
        LayerDialog dialog(this, model_);
        dialog.Fill(model_.EditLayer(static_cast<std::size_t>(layer)));
        if (dialog.ShowModal() == wxID_OK)
            model_.StoreEdit(static_cast<std::size_t>(layer), dialog.Read());
    }
    ShowLayers();
}

void DXF_Import::OnStartConversion(wxCommandEvent& event)
{
    // The number fields are settled once more, since Enter can start the conversion while a field
    // still has the focus and OnLeaveField has not run. CheckStart then judges the values the
    // fields show.
    for (DxfControl c : kNumberFields) {
        auto* field = static_cast<wxTextCtrl*>(controls_[c]);
        const std::string shown = model_.FieldLeft(c, field->GetValue().utf8_string());
        if (field->GetValue().utf8_string() != shown)
            field->ChangeValue(ImportWx(shown));
    }
    std::string message;
    // On a failed check the method returns without Skip, which stops the event before wxDialog
    // handles wxID_OK, so the dialog stays open for a correction. The layers are redrawn first, so
    // that the list behind the message matches the settled values.
    if (!model_.CheckStart(message)) {
        ShowLayers();
        wxMessageBox(ImportWx(message), wxMessageBoxCaptionStr, wxOK, this);
        return;
    }
    // Passing the event on lets wxDialog end with wxID_OK; the conversion itself is not done here.
    event.Skip();
}

} // namespace talvex
