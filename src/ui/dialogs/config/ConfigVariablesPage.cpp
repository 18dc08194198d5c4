/*
 * Builds the page for the macro variables, the keepout area of the tool changer and the startup
 * macro option, and handles their editing. Load creates two working objects, variables_ and
 * keepout_, and the event handlers and Store use both without a null test, so Load has to run
 * first. Variable edits pass from the value field through StoreEditedValue into variables_ and the
 * list. Limit ticks pass through UpdateAxisPairs into keepout_, which also decides whether the
 * limits are acceptable. Store writes the results to the model, and CanSave is the check that can
 * refuse a save.
 */
#include "ui/dialogs/config/ConfigVariablesPage.h"

#include "core/NumberText.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigModel.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The position in this table is the limit number that keepout_ works with: lower and upper
// alternate, with X at 0 and 1, Y at 2 and 3, Z at 4 and 5. The three name tables below use the
// same positions.
constexpr std::array<const char*, KeepoutArea::kLimits> kLimitLabels = {
    "lower Limit X", "upper Limit X", "lower Limit Y", "upper Limit Y", "lower Limit Z", "upperLimit Z"};
// The numbers in the control names do not run in step with the limits, so these tables must not be
// sorted. Limit 1, the upper X limit, has ID_CHECKBOX29, ID_TEXTCTRL42 and ID_STATICTEXT121.
constexpr std::array<const char*, KeepoutArea::kLimits> kLimitBoxNames = {
    "ID_CHECKBOX4", "ID_CHECKBOX29", "ID_CHECKBOX30", "ID_CHECKBOX32", "ID_CHECKBOX31", "ID_CHECKBOX33"};
constexpr std::array<const char*, KeepoutArea::kLimits> kLimitFieldNames = {
    "ID_TEXTCTRL43", "ID_TEXTCTRL42", "ID_TEXTCTRL41", "ID_TEXTCTRL46", "ID_TEXTCTRL45", "ID_TEXTCTRL44"};
constexpr std::array<const char*, KeepoutArea::kLimits> kUnitNames = {"ID_STATICTEXT120", "ID_STATICTEXT121",
                                                                      "ID_STATICTEXT122", "ID_STATICTEXT123",
                                                                      "ID_STATICTEXT125", "ID_STATICTEXT124"};
constexpr long kVariableValueColumn = 2;

// A program write: no text event, and the field reads as shown until the operator edits it.
void ShowVariableNumber(wxTextCtrl* field, double value)
{
    field->ChangeValue(ConfigWx(FormatFixed(value, 9, true)));
    // Clears the flag that StoreEditedValue tests, so a number put here by the program is not
    // taken for one the operator typed.
    field->DiscardEdits();
}

} // namespace

ConfigVariablesPage::ConfigVariablesPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL10")
{
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;

    auto* macroSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Macro Parameters"));
    wxWindow* macroBox = macroSizer->GetStaticBox();
    variableList = new wxListCtrl(macroBox, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "ID_LISTCTRL3");
    variableList->SetMinSize(
        wxSize(ConvertDialogToPixels(wxSize(250, -1)).x, ConvertDialogToPixels(wxSize(-1, 150)).y));
    macroSizer->Add(variableList, 1, wxALL | wxEXPAND, 5);
    // Two columns: the description and the value field fill the first row, and "Show all
    // Variables" wraps into the second. Only the description column grows with the page.
    auto* valueGrid = new wxFlexGridSizer(2);
    valueGrid->AddGrowableCol(0);
    descriptionLabel = new wxStaticText(macroBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(20, -1),
                                        0, "ID_STATICTEXT126");
    valueGrid->Add(descriptionLabel, 1, kLabel | wxEXPAND, 5);
    valueField = new wxTextCtrl(macroBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_RIGHT | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL47");
    // The filter has to be set before the next line, which uses the result of GetFloatKeyFilter
    // directly.
    SetFloatKeyFilter(valueField, -kVariableFieldLimit, kVariableFieldLimit);
    GetFloatKeyFilter(valueField)->RewriteEditedOnly();
    // There is no selected row yet. OnVariableSelected enables the field, while
    // OnVariableDeselected and OnShowAll disable it again.
    valueField->Disable();
    valueGrid->Add(valueField, 0, kLabel, 5);
    showAllBox = new wxCheckBox(macroBox, wxID_ANY, ConfigText("Show all Variables"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX36");
    valueGrid->Add(showAllBox, 0, kLabel, 5);
    macroSizer->Add(valueGrid, 0, wxEXPAND, 0);

    auto* keepoutSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("ATC Keepout Area"));
    wxWindow* keepoutPanel = keepoutSizer->GetStaticBox();
    keepoutBox = new wxCheckBox(keepoutPanel, wxID_ANY, ConfigText("activate Keepout Area"),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX5");
    keepoutSizer->Add(keepoutBox, 0, wxALL, 5);
    // Three columns, so each pass of the loop below fills one row with tick box, field and unit.
    auto* limits = new wxFlexGridSizer(3);
    for (std::size_t l = 0; l < KeepoutArea::kLimits; ++l) {
        limitBoxes[l] = new wxCheckBox(keepoutPanel, wxID_ANY, ConfigText(kLimitLabels[l]), wxDefaultPosition,
                                       wxDefaultSize, 0, wxDefaultValidator, kLimitBoxNames[l]);
        limits->Add(limitBoxes[l], 0, kLabel, 5);
        limitFields[l] = new myTextCtrl(keepoutPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                        wxDefaultSize, wxTE_RIGHT, wxDefaultValidator, kLimitFieldNames[l]);
        SetFloatKeyFilter(limitFields[l], -kVariableFieldLimit, kVariableFieldLimit);
        GetFloatKeyFilter(limitFields[l])->RewriteEditedOnly();
        // Load enables the field again if its limit is ticked, and UpdateAxisPairs follows the box
        // from then on.
        limitFields[l]->Disable();
        limits->Add(limitFields[l], 0, kLabel, 5);
        limits->Add(new wxStaticText(keepoutPanel, wxID_ANY, ConfigText("mm"), wxDefaultPosition,
                                     wxDefaultSize, 0, kUnitNames[l]),
                    0, kLabel, 5);
        // The handler does not need to know which box was clicked, since UpdateAxisPairs goes
        // through all limits. SetModified is called here and not in UpdateAxisPairs, which
        // RefuseCrossedLimits also uses.
        limitBoxes[l]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            UpdateAxisPairs();
            Model().SetModified();
        });
    }
    keepoutSizer->Add(limits, 0, 0, 0);

    auto* optionsSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Options"));
    // Begins a new group of two, so exactly one of these applies and Store needs to read only
    // startupOnEsRadio.
    startupOnceRadio = new wxRadioButton(optionsSizer->GetStaticBox(), wxID_ANY,
                                         ConfigText("Execute Startup macro only once"), wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "ID_RADIOBUTTON17");
    startupOnEsRadio = new wxRadioButton(optionsSizer->GetStaticBox(), wxID_ANY,
                                         ConfigText("Execute each time EStop is released"), wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON18");
    optionsSizer->Add(startupOnceRadio, 0, wxALL, 5);
    optionsSizer->Add(startupOnEsRadio, 0, wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(keepoutSizer, 0, wxALL | wxEXPAND, 5);
    right->Add(optionsSizer, 0, wxALL | wxEXPAND, 5);
    auto* page = new wxBoxSizer(wxHORIZONTAL);
    page->Add(macroSizer, 1, wxALL | wxEXPAND, 5);
    page->Add(right, 0, wxALL, 0);
    SetSizer(page);
    page->Fit(this);

    variableList->Bind(wxEVT_LIST_ITEM_SELECTED, &ConfigVariablesPage::OnVariableSelected, this);
    variableList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ConfigVariablesPage::OnVariableDeselected, this);
    valueField->Bind(wxEVT_TEXT, &ConfigVariablesPage::OnValueChanged, this);
    // This event arrives only because the field was created with wxTE_PROCESS_ENTER.
    valueField->Bind(wxEVT_TEXT_ENTER, &ConfigVariablesPage::OnValueEnter, this);
    showAllBox->Bind(wxEVT_CHECKBOX, &ConfigVariablesPage::OnShowAll, this);
    keepoutBox->Bind(wxEVT_CHECKBOX, &ConfigVariablesPage::OnActivateKeepout, this);
}

// Defined here, where the classes behind variables_ and keepout_ are complete, as unique_ptr needs
// them to be in order to delete its object.
ConfigVariablesPage::~ConfigVariablesPage() = default;

void ConfigVariablesPage::Load()
{
    variables_ = std::make_unique<VariableSettings>(Model().Variables());
    showAllBox->SetValue(VariableSettings::ShowAll());
    FillVariableList();

    const MachineSettings& settings = Model().Settings();
    // The greyed fields show the travel limits in force.
    keepout_ = std::make_unique<KeepoutArea>(settings, GetAxisParameters());
    keepoutBox->SetValue(keepout_->Active());
    // keepout_ takes the limit number as int, while the arrays are indexed with size_t, hence the
    // two counters for the same limit.
    for (int l = 0; l < KeepoutArea::kLimits; ++l) {
        const auto i = static_cast<std::size_t>(l);
        limitBoxes[i]->SetValue(keepout_->Ticked(l));
        limitFields[i]->Enable(keepout_->Ticked(l));
        ShowVariableNumber(limitFields[i], keepout_->Shown(l));
    }
    (settings.StartupOnEsRel ? startupOnEsRadio : startupOnceRadio)->SetValue(true);
}

void ConfigVariablesPage::Store()
{
    MachineSettings& settings = Model().Settings();
    keepout_->Store(settings, LimitFields(), Model().Axes());
    settings.StartupOnEsRel = startupOnEsRadio->GetValue();
    // Has to come before Save, so that text still in the value field reaches variables_ first and
    // is part of what is saved.
    StoreEditedValue();
    variables_->Save(Model().Variables());
    // ShowAll returns a reference to a value that belongs to the class and not to this page's
    // object. The next Load sets the box from it.
    VariableSettings::ShowAll() = showAllBox->GetValue();
}

// Returning false is not the only effect of a failed check: the limit boxes are set back,
// "activate Keepout Area" is unticked and the operator gets a message.
bool ConfigVariablesPage::CanSave()
{
    if (keepout_->CheckBeforeSave(LimitFields(), Model().Axes()))
        return true;
    RefuseCrossedLimits();
    return false;
}

void ConfigVariablesPage::FillVariableList()
{
    // ClearAll removes the columns along with the rows, so both are built again each time.
    variableList->ClearAll();
    variableList->InsertColumn(0, ConfigText("Parameter"), wxLIST_FORMAT_LEFT,
                               ConvertDialogToPixels(wxSize(40, -1)).x);
    variableList->InsertColumn(1, ConfigText("Description"), wxLIST_FORMAT_LEFT,
                               ConvertDialogToPixels(wxSize(170, -1)).x);
    variableList->InsertColumn(kVariableValueColumn, ConfigText("Value"), wxLIST_FORMAT_LEFT,
                               ConvertDialogToPixels(wxSize(35, -1)).x);
    // The list is filled in the order of variables_ and is not sorted, so a list index is also a
    // row number there. StoreEditedValue and OnVariableSelected rely on this.
    for (int row = 0; row < variables_->RowCount(); ++row) {
        const long item = variableList->InsertItem(row, ConfigWx(variables_->NumberText(row)));
        variableList->SetItem(item, 1, ConfigWx(VariableSettings::Description(variables_->NumberOf(row))));
        variableList->SetItem(item, kVariableValueColumn, ConfigWx(variables_->ValueText(row)));
    }
    // The rows may now stand for other variables, so an old row number must not stay selected: the
    // next edit would go to the wrong one.
    variables_->Select(-1);
}

// Only text the operator typed is read back: a shown value is not rounded to its text.
void ConfigVariablesPage::StoreEditedValue()
{
    // The row is negative while nothing is selected, and then the field belongs to no variable.
    const int row = variables_->Selected();
    if (row < 0 || !valueField->IsModified())
        return;
    variables_->StoreSelected(ConfigDialog::ReadNumberField(valueField));
    // The cell shows the stored value formatted by variables_, not the raw text from the field.
    variableList->SetItem(row, kVariableValueColumn, ConfigWx(variables_->ValueText(row)));
}

void ConfigVariablesPage::OnVariableSelected(wxListEvent& event)
{
    variables_->Select(static_cast<int>(event.GetIndex()));
    // Asks for the row again instead of trusting the event's index. If no row came out selected,
    // the field and the description stay as they are.
    const int row = variables_->Selected();
    if (row < 0)
        return;
    valueField->Enable();
    // Takes the number from variables_ and not from the text in the list cell. Showing it sends no
    // text event, so merely selecting a row does not mark the configuration as modified.
    ShowVariableNumber(valueField, variables_->Value(variables_->NumberOf(row)));
    descriptionLabel->SetLabel(ConfigWx(VariableSettings::Description(variables_->NumberOf(row))));
}

void ConfigVariablesPage::OnVariableDeselected(wxListEvent&)
{
    valueField->Disable();
    // Must come before the selection and the text are cleared below, because it needs both the row
    // and what was typed.
    StoreEditedValue();
    variables_->Select(-1);
    valueField->ChangeValue(wxEmptyString);
    valueField->DiscardEdits();
    descriptionLabel->SetLabel(wxEmptyString);
}

void ConfigVariablesPage::OnValueChanged(wxCommandEvent&)
{
    // Runs at each change of the text, not only on leaving the field: typing 12 stores 1 and then
    // 12, and the list cell follows.
    StoreEditedValue();
    Model().SetModified();
}

void ConfigVariablesPage::OnValueEnter(wxCommandEvent&)
{
    // Enter has nothing left to store, as each keystroke already did that. It only moves the focus
    // back to the list.
    if (variables_->Selected() >= 0)
        variableList->SetFocus();
}

void ConfigVariablesPage::OnShowAll(wxCommandEvent&)
{
    // The set of rows must change before the list is filled from it. What was typed is already in
    // variables_ through OnValueChanged.
    variables_->SetShowAll(showAllBox->GetValue());
    FillVariableList();
    // No row is selected now: the field edits nothing.
    valueField->Disable();
    valueField->ChangeValue(wxEmptyString);
    valueField->DiscardEdits();
    descriptionLabel->SetLabel(wxEmptyString);
}

// Results are in the order of kLimitLabels. Disabled fields are read too, so for a limit that is
// not ticked the number is the one shown in grey.
std::array<double, KeepoutArea::kLimits> ConfigVariablesPage::LimitFields() const
{
    std::array<double, KeepoutArea::kLimits> fields{};
    for (std::size_t l = 0; l < KeepoutArea::kLimits; ++l)
        fields[l] = ConfigDialog::ReadNumberField(limitFields[l]);
    return fields;
}

void ConfigVariablesPage::UpdateAxisPairs()
{
    // All fields are read before the loop, so a number rewritten for one limit does not change
    // what is passed for a later one.
    const std::array<double, KeepoutArea::kLimits> fields = LimitFields();
    for (int l = 0; l < KeepoutArea::kLimits; ++l) {
        const auto i = static_cast<std::size_t>(l);
        // Called for each limit, whether or not its box changed. A returned number replaces the
        // text of the field, and an empty result leaves what the operator typed.
        const std::optional<double> shown = keepout_->SetTicked(l, limitBoxes[i]->GetValue(), fields[i]);
        limitFields[i]->Enable(limitBoxes[i]->GetValue());
        if (shown)
            ShowVariableNumber(limitFields[i], *shown);
    }
}

void ConfigVariablesPage::RefuseCrossedLimits()
{
    // The boxes go back to the state held by keepout_ first, because UpdateAxisPairs reads them
    // and passes them on. SetValue sends no checkbox event, so neither the limit handlers nor
    // OnActivateKeepout run from here.
    for (int l = 0; l < KeepoutArea::kLimits; ++l)
        limitBoxes[static_cast<std::size_t>(l)]->SetValue(keepout_->Ticked(l));
    UpdateAxisPairs();
    keepoutBox->SetValue(false);
    Model().Questions().ShowMessage(Translate(KeepoutArea::CrossedMessage()),
                                    Translate(KeepoutArea::CrossedCaption()));
}

void ConfigVariablesPage::OnActivateKeepout(wxCommandEvent&)
{
    // Passes the numbers now in the fields, including ones typed since the last tick. If they are
    // refused, the box the operator just clicked ends up unticked.
    if (!keepout_->Activate(keepoutBox->GetValue(), LimitFields()))
        RefuseCrossedLimits();
    Model().SetModified();
}

} // namespace talvex
