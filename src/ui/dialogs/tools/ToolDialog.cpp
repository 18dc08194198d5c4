/*
 * Edits one tool record in a modal dialog, working on model_ and never on the caller's record. The
 * constructor builds and binds the controls and then fills them from the model, in that order.
 * From then on the type, the path colour and the ten values go into the model as they change,
 * because the automatic name is made from the model. Name, number, place, offsets, SmartWOP values
 * and choices stay in their controls until GetTool gathers them and has the model read them back.
 * Programmatic writes use ChangeValue or SetValue on purpose, since only SetValue raises the text
 * event.
 */
#include "ui/dialogs/tools/ToolDialog.h"

#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTypes.h"
#include "ui/dialogs/tools/MaterialPicker.h"
#include "ui/dialogs/tools/ToolTypeList.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Model texts are UTF-8. wxString::FromUTF8 gives an empty string for bytes that are not valid
// UTF-8, so such a text would show as an empty field.
wxString ToolWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Window names of the value rows 0..9, the offsets and the SmartWOP fields.
constexpr const char* kValueNames[ToolDataModel::kValueRows] = {
    "ID_TEXTCTRL7",  "ID_TEXTCTRL9",  "ID_TEXTCTRL8", "ID_TEXTCTRL6", "ID_TEXTCTRL11",
    "ID_TEXTCTRL12", "ID_TEXTCTRL13", "ID_TEXTCTRL3", "ID_TEXTCTRL2", "ID_TEXTCTRL10"};
constexpr const char* kOffsetLabels[3] = {"Offset X", "Offset Y", "Offset Z"};
constexpr const char* kOffsetNames[3] = {"ID_TEXTCTRL14", "ID_TEXTCTRL15", "ID_TEXTCTRL16"};
// The index is the ToolDataModel::Choice value, so labels and names have to stay in the order of
// that enumeration.
constexpr const char* kChoiceLabels[ToolDataModel::kChoiceCount] = {"Alternate Z axis", "Spindle", "Orientation"};
constexpr const char* kChoiceNames[ToolDataModel::kChoiceCount] = {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3"};
// Labels, units and names run in parallel, and the same index goes to SmartWopText and to the
// smartWop entries in GetTool. Moving a label alone would show one value under the title of
// another.
constexpr const char* kSmartWopLabels[6] = {"ae-mill", "ap-Drill", "ap-mill", "feed xy", "feed z", "angle z"};
constexpr const char* kSmartWopUnits[6] = {"mm", "mm", "mm", "mm/min", "mm/min", "Grad"};
constexpr const char* kSmartWopNames[6] = {"ID_TEXTCTRL17", "ID_TEXTCTRL18", "ID_TEXTCTRL19",
                                           "ID_TEXTCTRL20", "ID_TEXTCTRL21", "ID_TEXTCTRL22"};

// The parent window owns the field and deletes it; the dialog's pointers only refer to it.
myTextCtrl* NumberField(wxWindow* parent, const char* name)
{
    return new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                          wxDefaultValidator, name);
}

// Pairs the text with the modified flag, so that the model can tell a field the operator typed in
// from one that still shows what Fill put there.
ToolDataEntry Entry(const wxTextCtrl* field)
{
    return {field->GetValue().utf8_string(), field->IsModified()};
}

} // namespace

// The column set is chosen from the machine type once, when the dialog opens, and decides titles,
// units and number rules for its whole life. BuildControls has to run before Fill, which writes
// into the controls and relies on the bound value handlers.
ToolDialog::ToolDialog(wxWindow* parent, const ToolRecord& tool)
    : wxDialog(parent, wxID_ANY, UiText("Tool Data"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER, "wxID_ANY"),
      model_(tool, ToolColumnSet(GetMachineSettings().MachineType))
{
    BuildControls();
    Fill();
}

// Defined here because the header only declares wxImageList, while the unique_ptr needs the
// complete type to delete it.
ToolDialog::~ToolDialog() = default;

// Lays out three columns on one panel, then binds the handlers and sets the key filters. The grids
// are filled cell by cell from left to right, so each row has to supply all its cells or the
// following controls slip into the wrong column.
void ToolDialog::BuildControls()
{
    const int set = model_.ColumnSet();
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    // Left: the type list, name, number and place.
    auto* left = new wxStaticBoxSizer(wxVERTICAL, panel_, UiText("Tool Type"));
    typeList = new ToolTypeList(panel_, wxID_ANY, wxDefaultPosition, panel_->ConvertDialogToPixels(wxSize(100, 150)),
                                wxLC_SMALL_ICON | wxLC_SINGLE_SEL, wxDefaultValidator, "ID_LISTCTRL2");
    // Wide enough for the four columns of types with their longest names.
    typeList->SetMinSize(panel_->ConvertDialogToPixels(wxSize(180, 110)));
    // Only the width is limited; -1 leaves the height free to grow with the dialog.
    typeList->SetMaxSize(wxSize(panel_->ConvertDialogToPixels(wxSize(200, 0)).x, -1));
    // SetImageList leaves the ownership with the caller, unlike AssignImageList, so the pictures
    // are held in a member and not in a local variable.
    typeImages = MakeToolTypeImages();
    typeList->SetImageList(typeImages.get(), wxIMAGE_LIST_SMALL);
    left->Add(typeList, 1, wxALL | wxEXPAND, 5);
    auto* identity = new wxFlexGridSizer(0, 2, 0, 0);
    identity->AddGrowableCol(1);
    const auto addLabel = [&](wxSizer* grid, const char* text, const char* name) {
        auto* label =
            new wxStaticText(panel_, wxID_ANY, UiText(text), wxDefaultPosition, wxDefaultSize, 0, name);
        grid->Add(label, 0, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
        return label;
    };
    addLabel(identity, "Name", "ID_STATICTEXT3");
    nameField = new myTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_TEXTCTRL1");
    identity->Add(nameField, 1, wxALL | wxEXPAND, 5);
    // Takes the label cell of this row, which puts the check box in the second column, under the
    // name field.
    identity->AddSpacer(0);
    automatic = new wxCheckBox(panel_, wxID_ANY, UiText("automatic"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_CHECKBOX1");
    automatic->SetValue(false);
    identity->Add(automatic, 1, wxALL | wxEXPAND, 5);
    addLabel(identity, "Number", "ID_STATICTEXT6");
    numberField = NumberField(panel_, "ID_TEXTCTRL4");
    identity->Add(numberField, 1, wxALL | wxEXPAND, 5);
    addLabel(identity, "Place", "ID_STATICTEXT7");
    placeField = NumberField(panel_, "ID_TEXTCTRL5");
    identity->Add(placeField, 1, wxALL | wxEXPAND, 5);
    left->Add(identity, 0, wxEXPAND, 0);
    columns->Add(left, 1, wxALL | wxEXPAND, 5);

    // Middle: the ten values of the machine kind and the path colour.
    auto* middle = new wxStaticBoxSizer(wxVERTICAL, panel_, UiText("Tool properties"));
    auto* values = new wxFlexGridSizer(0, 3, 0, 0);
    // Title, field and unit share the row number with the model, which uses it again in ValueText,
    // SetValueText and ValueRule.
    for (int row = 0; row < ToolDataModel::kValueRows; ++row) {
        valueLabels[row] = new wxStaticText(panel_, wxID_ANY, ToolWx(GetToolColumnTitle(set, row)));
        values->Add(valueLabels[row], 0, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
        valueFields[row] = NumberField(panel_, kValueNames[row]);
        values->Add(valueFields[row], 1, wxALL | wxEXPAND, 5);
        valueUnits[row] = new wxStaticText(panel_, wxID_ANY, ToolWx(GetToolColumnUnit(set, row)));
        values->Add(valueUnits[row], 0, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    }
    // The last row fills only two of its three cells. That works because nothing follows: ten
    // value rows take 30 cells, and the label and the button are cells 31 and 32.
    values->Add(new wxStaticText(panel_, wxID_ANY, UiText("Path color")), 0,
                wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    colourButton = new wxButton(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
    values->Add(colourButton, 1, wxALL | wxEXPAND, 5);
    middle->Add(values, 0, wxEXPAND, 0);
    columns->Add(middle, 0, wxALL | wxEXPAND, 5);

    // Right: offsets, alternate axis, spindle, orientation and the SmartWOP values.
    auto* right = new wxStaticBoxSizer(wxVERTICAL, panel_, UiText("Advanced options"));
    auto* advanced = new wxFlexGridSizer(0, 3, 0, 0);
    // Adds label, control and unit, which is one full row of the three-column grid. The choices
    // have no unit, but their unit label is still added to hold the third cell.
    const auto addRow = [&](const char* label, wxWindow* control, const char* unit) {
        advanced->Add(new wxStaticText(panel_, wxID_ANY, UiText(label)), 0,
                      wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
        advanced->Add(control, 1, wxALL | wxEXPAND, 5);
        advanced->Add(new wxStaticText(panel_, wxID_ANY, UiText(unit)), 0,
                      wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    };
    for (int axis = 0; axis < 3; ++axis) {
        offsetFields[axis] = NumberField(panel_, kOffsetNames[axis]);
        addRow(kOffsetLabels[axis], offsetFields[axis], "mm");
    }
    for (int c = 0; c < ToolDataModel::kChoiceCount; ++c) {
        wxArrayString items;
        // The items are added in the model's order, so the selected index can be passed to and
        // from the model without a lookup.
        for (const char* item : ToolDataModel::ChoiceItems(static_cast<ToolDataModel::Choice>(c)))
            items.Add(UiText(item));
        choices[c] = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator,
                                  kChoiceNames[c]);
        choices[c]->SetSelection(0);
        addRow(kChoiceLabels[c], choices[c], "");
    }
    auto* heading = new wxStaticText(panel_, wxID_ANY, UiText("SmartWob"));
    heading->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD));
    advanced->Add(heading, 0, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    // Two empty cells complete the heading's row, so that the first SmartWOP label starts a new
    // one.
    advanced->AddSpacer(0);
    advanced->AddSpacer(0);
    for (int field = 0; field < 6; ++field) {
        smartWopFields[field] = NumberField(panel_, kSmartWopNames[field]);
        addRow(kSmartWopLabels[field], smartWopFields[field], kSmartWopUnits[field]);
    }
    right->Add(advanced, 0, wxEXPAND, 0);
    columns->Add(right, 1, wxALL | wxEXPAND, 5);

    panel_->SetSizer(columns);
    top->Add(panel_, 1, wxALL | wxEXPAND, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(top);

    // Bound before Fill runs, so the value texts that Fill sets with SetValue already reach
    // OnValueText.
    typeList->Bind(wxEVT_LIST_ITEM_SELECTED, &ToolDialog::OnTypeSelected, this);
    nameField->Bind(wxEVT_TEXT, &ToolDialog::OnNameText, this);
    automatic->Bind(wxEVT_CHECKBOX, &ToolDialog::OnAutomaticClicked, this);
    // The row is captured by value, because the loop variable is gone when the event arrives.
    for (int row = 0; row < ToolDataModel::kValueRows; ++row)
        valueFields[row]->Bind(wxEVT_TEXT, [this, row](wxCommandEvent&) { OnValueText(row); });
    colourButton->Bind(wxEVT_BUTTON, &ToolDialog::OnColourButton, this);

    // Fields filter keys and are read within their ranges, so none can hold the dialog open.
    SetIntKeyFilter(numberField, 1, ToolDataModel::kMaxToolNumber);
    // A place may be 0, while a tool number starts at 1.
    SetIntKeyFilter(placeField, 0, ToolDataModel::kMaxPlace);
    for (int row = 0; row < ToolDataModel::kValueRows; ++row) {
        // A row for which the model expects no number gets no filter, so that text can be typed
        // into it.
        if (!model_.RowHasNumber(row))
            continue;
        const EntryRule rule = model_.ValueRule(row);
        SetFloatKeyFilter(valueFields[row], rule.Minimum(), rule.Maximum());
    }
    // Offsets and SmartWOP values share one rule, whatever the column set.
    const EntryRule signedRule = ToolDataModel::SignedRule();
    for (myTextCtrl* field : offsetFields)
        SetFloatKeyFilter(field, signedRule.Minimum(), signedRule.Maximum());
    for (myTextCtrl* field : smartWopFields)
        SetFloatKeyFilter(field, signedRule.Minimum(), signedRule.Maximum());
    if (set != 0)
        SetTitle(UiText("Material properties"));
}

// Writes the record into the controls. The check box is still off from BuildControls, so the
// handlers that run meanwhile cannot replace the stored name. Only at the end is "automatic" set
// from the model and the name made anew if it is checked.
void ToolDialog::Fill()
{
    // The list index is the tool type, here and in OnTypeSelected. A selection event raised by
    // this call only sets the type the model already has.
    typeList->SetItemState(model_.Record().type, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    typeList->EnsureVisible(model_.Record().type);
    nameField->ChangeValue(ToolWx(model_.Record().name));
    numberField->ChangeValue(ToolWx(model_.NumberText()));
    placeField->ChangeValue(ToolWx(model_.PlaceText()));
    // SetValue raises wxEVT_TEXT, unlike ChangeValue used for the other fields, so each text also
    // passes through OnValueText into the model.
    for (int row = 0; row < ToolDataModel::kValueRows; ++row)
        valueFields[row]->SetValue(ToolWx(model_.ValueText(row)));
    colourButton->SetBackgroundColour(ToolPathColour(model_.Record().colour));
    for (int axis = 0; axis < 3; ++axis)
        offsetFields[axis]->ChangeValue(ToolWx(model_.OffsetText(axis)));
    for (int field = 0; field < 6; ++field)
        smartWopFields[field]->ChangeValue(ToolWx(model_.SmartWopText(field)));
    for (int c = 0; c < ToolDataModel::kChoiceCount; ++c)
        choices[c]->SetSelection(model_.ChoiceItem(static_cast<ToolDataModel::Choice>(c)));
    // What the dialog put there is no edit of the operator's: an unchanged field keeps its value.
    placeField->DiscardEdits();
    for (myTextCtrl* field : valueFields)
        field->DiscardEdits();
    for (myTextCtrl* field : offsetFields)
        field->DiscardEdits();
    for (myTextCtrl* field : smartWopFields)
        field->DiscardEdits();
    // Setting a check box from code raises no event, so the name has to be updated by the call
    // that follows.
    automatic->SetValue(model_.AutomaticAtStart());
    UpdateAutoName();
}

// ChangeValue is needed here: SetValue would raise wxEVT_TEXT, and OnNameText would then clear
// "automatic" after the first generated name.
void ToolDialog::UpdateAutoName()
{
    if (automatic->GetValue())
        nameField->ChangeValue(ToolWx(model_.AutoName()));
}

// The model takes the new type first, because the automatic name is made from the model and not
// from the list.
void ToolDialog::OnTypeSelected(wxListEvent& event)
{
    model_.SetType(static_cast<int>(event.GetIndex()));
    UpdateAutoName();
}

// Runs when the operator types, as the dialog itself writes the name with ChangeValue. A name
// typed by hand thus ends the automatic naming and is not overwritten by later changes.
void ToolDialog::OnNameText(wxCommandEvent&)
{
    automatic->SetValue(false);
}

// Checking the box replaces the name at once; unchecking it leaves the last name in the field.
void ToolDialog::OnAutomaticClicked(wxCommandEvent&)
{
    UpdateAutoName();
}

// Runs at every change of the text, not when the field is left. Typing 12.5 into an empty field
// hands the model "1", "12", "12." and "12.5" in turn, so the model has to accept unfinished
// numbers, and the automatic name follows each step.
void ToolDialog::OnValueText(int row)
{
    model_.SetValueText(row, valueFields[row]->GetValue().utf8_string());
    UpdateAutoName();
}

void ToolDialog::OnColourButton(wxCommandEvent&)
{
    MaterialPicker picker(this);
    picker.SetColourIndex(model_.Record().colour);
    // Without OK neither the model nor the button changes.
    if (picker.ShowModal() != wxID_OK)
        return;
    int index = 0;
    // The returned colour is for the button, while the index is what the record stores.
    const wxColour colour = picker.GetColour(index);
    model_.SetColour(index);
    colourButton->SetBackgroundColour(colour);
    colourButton->Refresh();
}

// Builds a complete record and assigns it to out, changing neither the controls nor the model's
// use of them. The controls live as long as the dialog object, so it can be called after ShowModal
// has returned.
void ToolDialog::GetTool(ToolRecord& out) const
{
    ToolDataEntries entries;
    entries.name = nameField->GetValue().utf8_string();
    entries.number = Entry(numberField);
    entries.place = Entry(placeField);
    for (int row = 0; row < ToolDataModel::kValueRows; ++row)
        entries.values[row] = Entry(valueFields[row]);
    for (int axis = 0; axis < 3; ++axis)
        entries.offsets[axis] = Entry(offsetFields[axis]);
    for (int field = 0; field < 6; ++field)
        entries.smartWop[field] = Entry(smartWopFields[field]);
    // Choices carry no modified flag; the selected index alone is passed on.
    for (int c = 0; c < ToolDataModel::kChoiceCount; ++c)
        entries.choices[c] = choices[c]->GetSelection();
    out = model_.ReadBack(entries);
}

} // namespace talvex
