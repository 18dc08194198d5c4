/*
 * Shows the settings of an HPGL import and keeps them in step with a HpglImportModel, which holds
 * the values and decides what a typed text becomes. The constructor builds and binds the controls
 * with provisional values; Init then loads the model and fills them. From there each box, choice
 * or field that changes is passed to the model at once, and texts come back from it for display.
 * OnStartConversion gathers everything once more before the model converts. The pen list shares
 * the same model and is refilled after an edit.
 */
#include "ui/dialogs/import/HPGL_Import.h"

#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "ui/dialogs/import/PenListCtrl.h"
#include "ui/dialogs/tools/PickTool.h"
#include "ui/dialogs/import/StiftDialog.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

wxStaticText* HpglLabel(wxWindow* parent, const char* english, const char* name)
{
    return new wxStaticText(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
}

// Drives the key filters, the refresh and the reading of the fields. A field left out would keep
// its provisional text and reach StartConversion as an empty string.
constexpr HpglField kHpglFields[] = {HpglField::ZDepth, HpglField::Spindle, HpglField::XYFeed,
                                     HpglField::Tool,   HpglField::ZFeed,   HpglField::TopMat,
                                     HpglField::ZSafe};

} // namespace

// The values shown after construction are provisional; Init replaces them with those of the model.
// BuildControls has to come first, because GetSizer returns the sizer that it sets.
HPGL_Import::HPGL_Import(wxWindow* parent, HpglImportModel& model)
    : wxDialog(parent, wxID_ANY, UiText("Talvex II HPGL-Import"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      model_(model)
{
    BuildControls();
    SetTitle(wxString::Format(UiText("%s HPGL Import"), wxString(std::string(kProgramName))));
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre(wxBOTH);
}

// Creates the controls from top to bottom and binds the handlers at the end, when each member they
// use has been set. It reads nothing from the model's config, so it can run before Init.
void HPGL_Import::BuildControls()
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    list_ = new PenListCtrl(panel, wxID_ANY, model_);
    list_->SetMinSize(wxSize(-1, 120));
    panelBox->Add(list_, 1, wxALL | wxEXPAND, 5);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    // Left: the modes and the general settings.
    auto* left = new wxBoxSizer(wxVERTICAL);
    // Stacks the choices in one column. Their order is part of the data: the index of a choice is
    // what OnChoice stores in the config. The provisional selection 1 needs at least two choices.
    auto radio = [panel](const char* label, const char* name, std::initializer_list<const char*> choices) {
        wxArrayString texts;
        for (const char* c : choices)
            texts.Add(UiText(c));
        auto* box = new wxRadioBox(panel, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, texts, 1,
                                   wxRA_SPECIFY_COLS, wxDefaultValidator, name);
        box->SetSelection(1);
        return box;
    };
    // Stored as zSel: 0 takes the pen width, 1 the global value, 2 a value per pen. Reordering the
    // texts would change the meaning of values already stored.
    zSel_ = radio("Z-depth", "ID_RADIOBOX2",
                  {"Z-depth is penwidth PW", "Z-depth for all pens is the global value",
                   "Z-depth is different for each pen (manual)"});
    feedSel_ = radio("Feed", "ID_RADIOBOX3",
                     {"Feed is penvelocity VS", "Feed  for all pens is the global value",
                      "Feed is different for each pen (manual)"});
    // Two choices here, so toolSel may be 0 or 1, while the other three groups go up to 2.
    toolSel_ = radio("Tools", "ID_RADIOBOX4", {"Different pen means different tool", "Only global tool"});
    offsetSel_ =
        radio("Zero offset", "ID_RADIOBOX1", {"like in file", "lower left corner", "middle of workpiece"});
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    modes->Add(zSel_, 1, wxALL | wxEXPAND, 4);
    modes->Add(feedSel_, 1, wxALL | wxEXPAND, 4);
    left->Add(modes, 0, wxEXPAND);
    auto* more = new wxBoxSizer(wxHORIZONTAL);
    more->Add(toolSel_, 1, wxALL | wxEXPAND, 4);
    more->Add(offsetSel_, 1, wxALL | wxEXPAND, 4);
    left->Add(more, 0, wxEXPAND);
    auto* general = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("General settings"));
    wxWindow* gp = general->GetStaticBox();
    // The boxes are children of the static box, not of the panel, as wxStaticBoxSizer expects for
    // its contents. The checked state lasts until WriteControls runs.
    auto box = [gp, general](const char* label, const char* name, bool checked) {
        auto* b = new wxCheckBox(gp, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
        b->SetValue(checked);
        general->Add(b, 0, wxALL, 3);
        return b;
    };
    corel_ = box("Import from Corel Draw", "ID_CHECKBOX1", true);
    save_ = box("Save parameters", "ID_CHECKBOX3", true);
    constVel_ = box("Const velocity mode", "ID_CHECKBOX2", true);
    lineNumbers_ = box("Generate line numbers", "ID_CHECKBOX4", true);
    metric_ = box("Metric plotter units", "ID_CHECKBOX5", false);
    metric_->SetToolTip(UiText("0.025 or 0.0254mm/unit"));
    metric_->SetHelpText(
        UiText("Normal plotter units are 0.025mm, but some programs are using imperial values "
               "and then one plotter unit is 0.0254mm. Try this by drawing a line of 100mm "
               "and check, if in the converted file the length of the line is correct. "));
    left->Add(general, 0, wxALL | wxEXPAND, 4);
    columns->Add(left, 0, wxEXPAND);

    // Right: the global values, the Z values, the extents.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* global = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Global Settings"));
    wxWindow* sp = global->GetStaticBox();
    // Creates a field and enters it in fields_, which is how the rest of the class finds it. A
    // width is given in dialog units and so follows the font; 0 leaves the default size.
    auto field = [this](wxWindow* parent, HpglField f, const char* text, const char* name, int widthDu = 0) {
        wxSize size = wxDefaultSize;
        if (widthDu > 0)
            size = wxSize(parent->ConvertDialogToPixels(wxSize(widthDu, 0)).x, -1);
        auto* t =
            new myTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, size, 0, wxDefaultValidator, name);
        fields_[f] = t;
        return t;
    };
    // Three columns filled row by row: labels, their fields, labels, their fields. The order of
    // the Add calls is therefore the layout.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(2);
    grid->Add(HpglLabel(sp, "Z-depth", "ID_STATICTEXT1"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    grid->Add(HpglLabel(sp, "Spindle speed", "ID_STATICTEXT2"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    grid->Add(HpglLabel(sp, "XY-feed", "ID_STATICTEXT3"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    grid->Add(field(sp, HpglField::ZDepth, "-1.0", "ID_TEXTCTRL1"), 0, wxALL | wxEXPAND, 4);
    grid->Add(field(sp, HpglField::Spindle, "10000.0", "ID_TEXTCTRL2"), 0, wxALL | wxEXPAND, 4);
    grid->Add(field(sp, HpglField::XYFeed, "500.0", "ID_TEXTCTRL3"), 0, wxALL | wxEXPAND, 4);
    grid->Add(HpglLabel(sp, "Tool", "ID_STATICTEXT6"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    // Fills the cell above the Select Tool button, which has no label. Without it the Z-feed label
    // would move into the middle column and the cells after it would shift as well.
    grid->AddStretchSpacer();
    grid->Add(HpglLabel(sp, "Z-feed", "ID_STATICTEXT13"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    auto* tool = field(sp, HpglField::Tool, "1", "ID_TEXTCTRL4");
    // Not for typing: the number changes through the tool choice or when WriteControls copies the
    // model's value. ChangeValue works on a disabled field too.
    tool->Disable();
    grid->Add(tool, 0, wxALL | wxEXPAND, 4);
    selectTool_ = new wxButton(sp, wxID_ANY, UiText("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON1");
    grid->Add(selectTool_, 0, wxALL | wxEXPAND, 4);
    grid->Add(field(sp, HpglField::ZFeed, "500.0", "ID_TEXTCTRL12"), 0, wxALL | wxEXPAND, 4);
    global->Add(grid, 1, wxEXPAND);
    right->Add(global, 0, wxALL | wxEXPAND, 4);

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    auto* zValues = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Z-Values"));
    wxWindow* zp = zValues->GetStaticBox();
    auto* zGrid = new wxFlexGridSizer(2, 0, 0);
    zGrid->Add(HpglLabel(zp, "Top of material", "ID_STATICTEXT5"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    zGrid->Add(field(zp, HpglField::TopMat, "0.0", "ID_TEXTCTRL5", 40), 0, wxALL, 4);
    zGrid->Add(HpglLabel(zp, "Z safety height (G0)", "ID_STATICTEXT7"), 0, wxALL | wxALIGN_CENTER_VERTICAL,
               4);
    zGrid->Add(field(zp, HpglField::ZSafe, "10.0", "ID_TEXTCTRL6", 40), 0, wxALL, 4);
    zValues->Add(zGrid, 0, wxEXPAND);
    boxes->Add(zValues, 0, wxALL | wxEXPAND, 4);

    auto* extremas = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Program extremas"));
    wxWindow* ep = extremas->GetStaticBox();
    // These three arrays and extents_ share one index, which is also the index into ExtentTexts,
    // so all must keep the same order and length.
    static const char* const kLabels[6] = {" X-", "X+", "Y-", "Y+", "X  ", "Y  "};
    static const char* const kLabelNames[6] = {"ID_STATICTEXT9",  "ID_STATICTEXT10", "ID_STATICTEXT11",
                                               "ID_STATICTEXT12", "ID_STATICTEXT15", "ID_STATICTEXT16"};
    static const char* const kNames[6] = {"ID_TEXTCTRL8",  "ID_TEXTCTRL9",  "ID_TEXTCTRL10",
                                          "ID_TEXTCTRL11", "ID_TEXTCTRL13", "ID_TEXTCTRL14"};
    const int extentWidth = ep->ConvertDialogToPixels(wxSize(50, 0)).x;
    auto* limits = new wxFlexGridSizer(4, 0, 0);
    auto* sizes = new wxFlexGridSizer(4, 0, 0);
    for (std::size_t i = 0; i < extents_.size(); ++i) {
        // The first four go into the grid of limits, the last two into the grid of sizes. With
        // four columns, a row holds two pairs of label and field: i = 3 ends the second row of
        // limits, i = 4 starts the sizes.
        wxFlexGridSizer* g = i < 4 ? limits : sizes;
        g->Add(HpglLabel(ep, kLabels[i], kLabelNames[i]), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        extents_[i] = new myTextCtrl(ep, wxID_ANY, "", wxDefaultPosition, wxSize(extentWidth, -1), 0,
                                     wxDefaultValidator, kNames[i]);
        extents_[i]->SetMinSize(wxSize(extentWidth, -1));
        extents_[i]->Disable();
        g->Add(extents_[i], 0, wxALL, 3);
    }
    extremas->Add(limits, 0, wxALL, 2);
    extremas->Add(HpglLabel(ep, "Size:", "ID_STATICTEXT14"), 0, wxALL, 3);
    extremas->Add(sizes, 0, wxALL, 2);
    boxes->Add(extremas, 1, wxALL | wxEXPAND, 4);
    right->Add(boxes, 0, wxEXPAND);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    reset_ = new wxButton(panel, wxID_ANY, UiText("Reset to default values"), wxDefaultPosition,
                          wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    bottom->Add(reset_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    auto* note = HpglLabel(panel, "All measurements are in metric units (mm).", "ID_STATICTEXT4");
    note->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    bottom->Add(note, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    right->Add(bottom, 0, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    panelBox->Add(columns, 0, wxEXPAND);
    panel->SetSizer(panelBox);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Has no standard id, so wxDialog does not close on it; OnStartConversion must end the dialog
    // itself. The Cancel button carries wxID_CANCEL and needs no handler here.
    start_ = new wxButton(this, wxID_ANY, UiText("Start Conversion"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "ID_BUTTON3");
    buttons->Add(start_, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, UiText("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_BUTTON4"),
                 0, wxALL, 4);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 4);
    SetSizer(top);

    // Leaving a field shows what the model took (OnLeaveField): an emptied field keeps its value.
    for (HpglField f : kHpglFields) {
        // The rule is asked for once, while the dialog is being built, so the key filters keep
        // these limits for as long as the dialog lives. Whole numbers get the integer filter,
        // other kinds the floating-point one.
        const EntryRule rule = model_.Rule(f);
        if (rule.Kind() == EntryKind::Int)
            SetIntKeyFilter(fields_[f], static_cast<int>(rule.Minimum()), static_cast<int>(rule.Maximum()));
        else
            SetFloatKeyFilter(fields_[f], rule.Minimum(), rule.Maximum(), false);
        fields_[f]->Bind(wxEVT_KILL_FOCUS, &HPGL_Import::OnLeaveField, this);
    }
    for (wxRadioBox* r : {zSel_, feedSel_, toolSel_, offsetSel_})
        r->Bind(wxEVT_RADIOBOX, &HPGL_Import::OnChoice, this);
    for (wxCheckBox* b : {corel_, save_, constVel_, lineNumbers_, metric_})
        b->Bind(wxEVT_CHECKBOX, &HPGL_Import::OnBox, this);
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &HPGL_Import::OnPenSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &HPGL_Import::OnPenDeselected, this);
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &HPGL_Import::OnPenRightClick, this);
    selectTool_->Bind(wxEVT_BUTTON, &HPGL_Import::OnSelectTool, this);
    reset_->Bind(wxEVT_BUTTON, &HPGL_Import::OnResetDefaults, this);
    start_->Bind(wxEVT_BUTTON, &HPGL_Import::OnStartConversion, this);
}

// Meant to run before the dialog is shown. Load comes first because the controls, the list and the
// extents are all filled from the model.
void HPGL_Import::Init(ParaFile& guiSettings)
{
    model_.Load(guiSettings);
    WriteControls();
    list_->Refill();
    UpdateExtents();
    // The columns are known now: the dialog grows to show them.
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre(wxBOTH);
}

// Copies the config into the controls. None of these calls raises a change event, so the handlers
// do not write the values back; for the texts this needs ChangeValue, as SetValue would send one.
// The stored selections must be valid indices of their radio boxes.
void HPGL_Import::WriteControls()
{
    const HpglImportConfig& c = model_.Config();
    zSel_->SetSelection(c.zSel);
    feedSel_->SetSelection(c.feedSel);
    toolSel_->SetSelection(c.toolSel);
    offsetSel_->SetSelection(c.offsetSel);
    corel_->SetValue(c.corel);
    save_->SetValue(c.saveParameters);
    constVel_->SetValue(c.constantVelocity);
    lineNumbers_->SetValue(c.lineNumbers);
    metric_->SetValue(c.metric);
    for (HpglField f : kHpglFields)
        fields_[f]->ChangeValue(wxString::FromUTF8(model_.FieldText(f)));
}

void HPGL_Import::UpdateExtents()
{
    // Without a drawing there are no extents to ask for, and the fields stay as they are.
    if (model_.Drawing() == nullptr)
        return;
    const std::array<std::string, 6> texts = model_.ExtentTexts();
    for (std::size_t i = 0; i < extents_.size(); ++i)
        extents_[i]->ChangeValue(wxString::FromUTF8(texts[i]));
}

// Hands each field's text to the model and shows what the model made of it. The returned array is
// indexed by the numeric value of HpglField, in the form that StartConversion takes.
std::array<std::string, kHpglFieldCount> HPGL_Import::BringFieldsIntoRange()
{
    std::array<std::string, kHpglFieldCount> texts;
    // All fields are read before one is rewritten, so each answer rests on what the user left
    // there.
    for (HpglField f : kHpglFields)
        texts[static_cast<std::size_t>(f)] = model_.FieldLeft(f, fields_[f]->GetValue().utf8_string());
    // Unchanged texts are not written again, which leaves the cursor and selection in those fields
    // alone.
    for (HpglField f : kHpglFields)
        if (fields_[f]->GetValue().utf8_string() != texts[static_cast<std::size_t>(f)])
            fields_[f]->ChangeValue(wxString::FromUTF8(texts[static_cast<std::size_t>(f)]));
    return texts;
}

void HPGL_Import::OnPenSelected(wxListEvent& event)
{
    list_->SetSelectedRow(static_cast<int>(event.GetIndex()));
}

// Row -1 stands for no selection. Moving from one row to another may raise this event as well as
// the selection event.
void HPGL_Import::OnPenDeselected(wxListEvent&)
{
    list_->SetSelectedRow(-1);
}

// Edits one pen in a StiftDialog. The model is addressed by the pen number that the list gives for
// the row, not by the row itself.
void HPGL_Import::OnPenRightClick(wxListEvent& event)
{
    const long row = event.GetIndex();
    // A right click beside the rows can arrive with index -1; it opens nothing.
    if (row < 0 || row >= list_->GetItemCount())
        return;
    // The clicked row is the one edited, whatever was selected before.
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Set directly as well, so that GetSelectedPen does not depend on SetItemState raising a
    // selection event, which it need not do for a row already selected.
    list_->SetSelectedRow(static_cast<int>(row));
    int pen = 0;
    if (!list_->GetSelectedPen(pen))
        return;
    // The pen takes the global values as the fields show them.
    BringFieldsIntoRange();
    // The values for the dialog are fetched after the fields were brought into range, otherwise
    // the pen could start from older global values. An empty result means there is nothing to
    // edit.
    const std::optional<HpglPenEdit> edit = model_.EditPen(pen);
    if (!edit)
        return;
    {
        StiftDialog dialog(this, model_);
        dialog.Fill(*edit);
        // Read has to happen while the dialog still exists. Cancel stores nothing for the pen.
        if (dialog.ShowModal() == wxID_OK)
            model_.StorePenEdit(pen, dialog.Read());
    }
    // Runs after Cancel too, since bringing the fields into range may already have given the model
    // new global values.
    list_->Refill();
}

void HPGL_Import::OnSelectTool(wxCommandEvent&)
{
    // The result of PickTool goes to the model without a check here; the field then shows the tool
    // the model holds, whatever came back.
    model_.ToolPicked(PickTool(this));
    fields_[HpglField::Tool]->ChangeValue(wxString::FromUTF8(model_.FieldText(HpglField::Tool)));
}

void HPGL_Import::OnResetDefaults(wxCommandEvent&)
{
    // The model is reset first because WriteControls copies from it; the other way round the old
    // values would stay on screen.
    model_.ResetToDefaults();
    WriteControls();
}

// One handler serves all check boxes and tells them apart by comparing the event's object with the
// member pointers.
void HPGL_Import::OnBox(wxCommandEvent& event)
{
    HpglImportConfig& c = model_.Config();
    const wxObject* box = event.GetEventObject();
    const bool checked = event.IsChecked();
    if (box == corel_)
        c.corel = checked;
    else if (box == save_)
        c.saveParameters = checked;
    else if (box == constVel_)
        c.constantVelocity = checked;
    else if (box == lineNumbers_)
        c.lineNumbers = checked;
    else if (box == metric_)
        c.metric = checked;
    // These two settings affect the extents shown. The config has been updated above, so the
    // model's new texts already reflect the click.
    if (box == corel_ || box == metric_)
        UpdateExtents();
}

void HPGL_Import::OnChoice(wxCommandEvent& event)
{
    HpglImportConfig& c = model_.Config();
    const wxObject* box = event.GetEventObject();
    // The index goes into the config unchanged: choosing the third Z-depth entry stores zSel = 2.
    const int selection = event.GetSelection();
    if (box == zSel_)
        c.zSel = selection;
    else if (box == feedSel_)
        c.feedSel = selection;
    else if (box == toolSel_)
        c.toolSel = selection;
    else if (box == offsetSel_)
        c.offsetSel = selection;
}

void HPGL_Import::OnLeaveField(wxFocusEvent& event)
{
    // Native text controls need the focus event for their own work, so it is passed on before
    // anything else.
    event.Skip();
    auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
    // The event names a window, not a HpglField, so the field is found by comparing pointers. The
    // cast holds because this handler is bound to the entries of fields_ alone.
    for (HpglField f : kHpglFields) {
        if (fields_[f] != field)
            continue;
        // The filters leave the text as it stands: the field shows what the model took.
        const std::string shown = model_.FieldLeft(f, field->GetValue().utf8_string());
        if (field->GetValue().utf8_string() != shown)
            field->ChangeValue(wxString::FromUTF8(shown));
    }
}

// Brings texts and config up to date, lets the model convert and closes the dialog. The start
// button may be reached without each field having lost the focus, so the fields are read again
// here.
void HPGL_Import::OnStartConversion(wxCommandEvent&)
{
    std::array<std::string, kHpglFieldCount> texts = BringFieldsIntoRange();
    // The boxes as they stand, whatever raised an event.
    HpglImportConfig& c = model_.Config();
    c.zSel = zSel_->GetSelection();
    c.feedSel = feedSel_->GetSelection();
    c.toolSel = toolSel_->GetSelection();
    c.offsetSel = offsetSel_->GetSelection();
    c.corel = corel_->GetValue();
    c.saveParameters = save_->GetValue();
    c.constantVelocity = constVel_->GetValue();
    c.lineNumbers = lineNumbers_->GetValue();
    c.metric = metric_->GetValue();
    // Needs the config complete, so it comes after the assignments above. A text that comes back
    // is shown in a message box; an empty one means there is nothing to report. In both cases the
    // dialog ends with wxID_OK.
    const std::string box = model_.StartConversion(texts);
    if (!box.empty())
        wxMessageBox(wxString::FromUTF8(box), UiText("Import Error"), wxOK | wxCENTRE, nullptr);
    list_->Refill();
    EndModal(wxID_OK);
}

} // namespace talvex
