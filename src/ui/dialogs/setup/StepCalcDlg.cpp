/*
 * Lays out the calculator and recomputes the new resolution as the operator types. SetResolution
 * fills both resolution fields with the opener's text; after that each text event from a distance
 * field runs OnDistanceChanged, which passes three field texts to CorrectedResolution and shows
 * the result. GetNewResolution hands back what the last field shows at that moment.
 */
#include "ui/dialogs/setup/StepCalcDlg.h"

#include "core/Translate.h"
#include "ui/setup/StepCalculation.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

std::string FieldText(const wxTextCtrl* field)
{
    return std::string(field->GetValue().utf8_str());
}

// Upper limit given to the key filter of both distance fields.
constexpr double kMaxDistance = 1000000.0;

} // namespace

// Position and size are accepted but unused: the dialog takes the defaults and is then fitted to
// its contents.
StepCalcDlg::StepCalcDlg(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Simple Step Calculator"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    const auto label = [this](const char* english, const char* name) {
        return new wxStaticText(this, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    const auto field = [this](const char* value, long style, const char* name) {
        return new myTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | style,
                              wxDefaultValidator, name);
    };

    auto* grid = new wxGridBagSizer();
    grid->Add(label("Move the axis a defined distance, for example 100 mm, using jog keys\n"
                    "or the MDI. Measure the actual distance traveled by the respective\n"
                    "axis. Enter both values in the corresponding fields. The corrected\n"
                    "resulution (steps per unit) is then recalculated and displayed.",
                    "ID_STATICTEXT1"),
              {0, 0}, {1, 3}, wxALL, 5);
    grid->Add(label("Caution: The values determined are reference values and are only\n"
                    "as accurate as your measuring method and your drive components.\n"
                    "It may be required to compensate backlash and spindle or rack/pinion\n"
                    "pitch errors to get the optimum accuracy.",
                    "ID_STATICTEXT6"),
              {1, 0}, {1, 3}, wxALL, 5);
    // The four fields are created in the order they appear, which is also the order Tab visits
    // them.
    currentField = field("", wxTE_READONLY, "ID_TEXTCTRL2");
    commandedField = field("100.0", 0, "ID_TEXTCTRL4");
    measuredField = field("100.0", 0, "ID_TEXTCTRL5");
    newField = field("", wxTE_READONLY, "ID_TEXTCTRL3");
    // The resolutions show up to nine decimals: room for six digits before them.
    for (wxTextCtrl* resolution : {currentField, newField})
        resolution->SetMinSize(resolution->GetSizeFromTextSize(resolution->GetTextExtent("000000.000000000").x));
    const struct {
        const char* label;
        const char* labelName;
        wxTextCtrl* field;
        const char* unit;
        const char* unitName;
    } rows[] = {
        {"Current (old) resolution:", "ID_STATICTEXT2", currentField, "steps/mm", "ID_STATICTEXT7"},
        {"Commanded distance:", "ID_STATICTEXT4", commandedField, "mm", "ID_STATICTEXT8"},
        {"Measured distance:", "ID_STATICTEXT5", measuredField, "mm", "ID_STATICTEXT9"},
        {"Recalculated (new) resolution:", "ID_STATICTEXT3", newField, "steps/mm", "ID_STATICTEXT10"},
    };
    // Grid rows 0 and 1 hold the two texts above, so the four entries land in rows 2 to 5.
    int at = 2;
    for (const auto& row : rows) {
        grid->Add(label(row.label, row.labelName), {at, 0}, {1, 1}, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        grid->Add(row.field, {at, 1}, {1, 1}, wxALL | wxALIGN_CENTER, 5);
        grid->Add(label(row.unit, row.unitName), {at, 2}, {1, 1}, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        ++at;
    }

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save new value")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);

    // The text events travel up from the fields, so the dialog can catch them by field id. Binding
    // comes last, after the initial "100.0" texts are in place.
    for (wxTextCtrl* distance : {commandedField, measuredField}) {
        SetFloatKeyFilter(distance, 0.0, kMaxDistance);
        Bind(wxEVT_TEXT, &StepCalcDlg::OnDistanceChanged, this, distance->GetId());
    }
}

void StepCalcDlg::SetResolution(const wxString& text)
{
    // ChangeValue sends no text event. Both fields get the identical string, so an OK without an
    // edit returns it without a round trip through a number.
    currentField->ChangeValue(text);
    newField->ChangeValue(text);
}

wxString StepCalcDlg::GetNewResolution() const
{
    return newField->GetValue();
}

void StepCalcDlg::OnDistanceChanged(wxCommandEvent&)
{
    // Always starts from currentField, never from newField, so repeated edits do not compound.
    // With 400 steps/mm, 100 commanded and 80 measured the result is 400 x 100 / 80 = 500;
    // correcting the 80 to 100 brings it back to 400.
    newField->ChangeValue(wxString::FromUTF8(
        CorrectedResolution(FieldText(currentField), FieldText(commandedField), FieldText(measuredField))));
}

} // namespace talvex
