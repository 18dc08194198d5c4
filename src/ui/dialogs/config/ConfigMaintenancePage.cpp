/*
 * Builds the panel for five service intervals, a document entry and a pulse length, and carries
 * their values between the controls and a MaintenanceValues record. Load fills the controls from
 * such a record, while Values reads one back for both CanSave and Store, so the check and the save
 * look at the same controls in the same way. Box and field of an interval share one index, the
 * MaintenanceInterval value, in two parallel arrays. Enter and loss of focus both lead to
 * ArmFromField, which sets a box from the text of its field.
 */
#include "ui/dialogs/config/ConfigMaintenancePage.h"

#include "ui/config/ConfigModel.h"
#include "ui/config/MaintenanceSettings.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigPageControls.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

ConfigMaintenancePage::ConfigMaintenancePage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL11")
{
    // Builds one row of box, field and unit, and files the two controls under the index of the
    // interval. The row number only places them: kMaintDays in row 1 puts its box, its field and
    // "days" in cells (1,0), (1,1) and (1,2) of its grid.
    const auto interval = [this](wxGridBagSizer* grid, int row, MaintenanceInterval which, const char* label,
                                 const char* boxName, const char* name, double maximum, const char* unit,
                                 const char* unitName) {
        // The parent comes from the grid, so SetContainingWindow must have been called on it
        // before the first row is built.
        wxWindow* parent = grid->GetContainingWindow();
        auto at = static_cast<std::size_t>(which);
        intervalBoxes[at] = PageBox(parent, label, boxName);
        grid->Add(intervalBoxes[at], {row, 0}, {1, 1}, kPageCell, 5);
        // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and OnFieldEnter
        // would not run.
        intervalFields[at] = NumberField(parent, name, 0, maximum, wxTE_PROCESS_ENTER);
        grid->Add(intervalFields[at], {row, 1}, {1, 1}, kPageCell, 5);
        grid->Add(PageLabel(parent, unit, unitName), {row, 2}, {1, 1}, kPageCell, 5);
    };

    auto* maintSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Maintenance Interval"));
    wxWindow* maint = maintSizer->GetStaticBox();
    auto* maintGrid = new wxGridBagSizer();
    maintGrid->SetContainingWindow(maint);
    interval(maintGrid, 0, kMaintHours, "operating hours", "ID_CHECKBOX40", "ID_TEXTCTRL52", 999999.99, "h",
             "ID_STATICTEXT147");
    interval(maintGrid, 1, kMaintDays, "total elapsed time", "ID_CHECKBOX41", "ID_TEXTCTRL53", 9999.99,
             "days", "ID_STATICTEXT148");
    documentBox = PageBox(maint, "Display PDF file", "ID_CHECKBOX50");
    maintGrid->Add(documentBox, {2, 0}, {1, 1}, kPageCell, 5);
    // The width is given in dialog units, so it grows with the font; -1 leaves the height to the
    // control.
    documentField = new wxTextCtrl(maint, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxSize(maint->ConvertDialogToPixels(wxSize(150, -1)).x, -1),
                                   wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL57");
    // Spans the field and unit columns, since a file name has no unit.
    maintGrid->Add(documentField, {2, 1}, {1, 2}, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    maintSizer->Add(maintGrid, 0, wxEXPAND, 0);

    auto* lubeSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Lubrication Interval"));
    wxWindow* lube = lubeSizer->GetStaticBox();
    auto* lubeGrid = new wxGridBagSizer();
    lubeGrid->SetContainingWindow(lube);
    interval(lubeGrid, 0, kLubeOpMins, "operating time", "ID_CHECKBOX46", "ID_TEXTCTRL58", 9999.99, "min",
             "ID_STATICTEXT153");
    interval(lubeGrid, 1, kLubeTotMins, "total elapsed time", "ID_CHECKBOX47", "ID_TEXTCTRL59", 9999.99,
             "min", "ID_STATICTEXT154");
    interval(lubeGrid, 2, kLubeDist, "travel distance", "ID_CHECKBOX48", "ID_TEXTCTRL60", 9999.99, "m",
             "ID_STATICTEXT155");
    lubeGrid->Add(PageLabel(lube, "Pulse duration", "ID_STATICTEXT149"), {3, 0}, {1, 1}, kPageCell, 5);
    // The pulse length has no box to arm, so this field stays out of intervalFields and needs no
    // Enter handling.
    pulseField = NumberField(lube, "ID_TEXTCTRL54", 0, 99.99);
    lubeGrid->Add(pulseField, {3, 1}, {1, 1}, kPageCell, 5);
    lubeGrid->Add(PageLabel(lube, "s", "ID_STATICTEXT150"), {3, 2}, {1, 1}, kPageCell, 5);
    lubeSizer->Add(lubeGrid, 0, wxEXPAND, 0);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(maintSizer, 0, wxALL | wxEXPAND, 5);
    page->Add(lubeSizer, 0, wxALL | wxEXPAND, 5);
    SetSizer(page);
    page->Fit(this);

    for (myTextCtrl* field : intervalFields) {
        field->Bind(wxEVT_TEXT_ENTER, &ConfigMaintenancePage::OnFieldEnter, this);
        field->Bind(wxEVT_KILL_FOCUS, &ConfigMaintenancePage::OnFieldLeft, this);
    }
    documentField->Bind(wxEVT_TEXT_ENTER, &ConfigMaintenancePage::OnFieldEnter, this);
    documentField->Bind(wxEVT_KILL_FOCUS, &ConfigMaintenancePage::OnFieldLeft, this);
}

void ConfigMaintenancePage::Load()
{
    const MaintenanceValues v = LoadMaintenanceValues(Model().Settings());
    for (std::size_t i = 0; i < intervalFields.size(); ++i) {
        // ShowNumber also clears the edited state. An interval stored with its box off therefore
        // keeps it off when the operator merely tabs through the field, because OnFieldLeft acts
        // on edited text only.
        ShowNumber(intervalFields[i], v.interval[i]);
        intervalBoxes[i]->SetValue(v.armed[i]);
    }
    ShowText(documentField, ConfigWx(v.document));
    documentBox->SetValue(v.showDocument);
    ShowNumber(pulseField, v.pulseSecs);
}

MaintenanceValues ConfigMaintenancePage::Values() const
{
    MaintenanceValues v;
    for (std::size_t i = 0; i < intervalFields.size(); ++i) {
        v.armed[i] = intervalBoxes[i]->GetValue();
        v.interval[i] = ConfigDialog::ReadNumberField(intervalFields[i]);
    }
    v.showDocument = documentBox->GetValue();
    v.document = documentField->GetValue().utf8_string();
    v.pulseSecs = ConfigDialog::ReadNumberField(pulseField);
    return v;
}

void ConfigMaintenancePage::Store()
{
    StoreMaintenanceValues(Values(), Model().Settings());
}

bool ConfigMaintenancePage::CanSave()
{
    // Reads the controls afresh, so the answer covers what the operator has entered but not yet
    // stored.
    return MaintenanceCanSave(Values(), Model().Questions());
}

// Sets the box both ways, on or off, as the text decides. The document field has its own rule and
// is handled first; a field found in neither place changes no box.
void ConfigMaintenancePage::ArmFromField(wxTextCtrl* field)
{
    const std::string text = field->GetValue().utf8_string();
    if (field == documentField) {
        documentBox->SetValue(DocumentArmed(text));
        return;
    }
    for (std::size_t i = 0; i < intervalFields.size(); ++i)
        if (intervalFields[i] == field)
            intervalBoxes[i]->SetValue(IntervalArmed(text));
}

void ConfigMaintenancePage::OnFieldEnter(wxCommandEvent& event)
{
    // Enter applies the text even if it was not edited, unlike leaving the field, so it can be
    // used to set the box again from a value that was loaded.
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        ArmFromField(field);
    // The box changed without an event of its own.
    Model().SetModified();
}

void ConfigMaintenancePage::OnFieldLeft(wxFocusEvent& event)
{
    // Typed and left without Enter: the box follows all the same, so the typed interval is kept.
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field && field->IsModified())
        ArmFromField(field);
    // Focus events must be passed on, or the native control and other handlers would miss the loss
    // of focus.
    event.Skip();
}

} // namespace talvex
