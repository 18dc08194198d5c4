/*
 * Lays out a page of general motion, spindle, coolant and display settings and copies them between
 * its controls and the model's settings. Load fills the controls from an ExtrasValues record,
 * Values gathers them into a new record, and Store writes that record back. Two check boxes enable
 * or disable a related control, both in Load and when the operator clicks them. The CV
 * acceleration needs extra care: its text is cut to a limit, and the page remembers whether the
 * operator has typed in it.
 */
#include "ui/dialogs/config/ConfigExtrasPage.h"

#include "ui/config/ConfigModel.h"
#include "ui/config/ExtrasSettings.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigPageControls.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

ConfigExtrasPage::ConfigExtrasPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL5")
{
    // Cells fill from left to right in the order of the Add calls, six to a row: label, control
    // and unit, twice. Leaving out one call would move every later control by one cell, which is
    // why unused cells get a spacer from empty().
    auto* grid = new wxFlexGridSizer(6);
    const int kLeft = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
    const int kCentre = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    const auto label = [&](const char* english, const char* name) {
        grid->Add(PageLabel(this, english, name), 0, kLeft, 5);
    };
    // The limits given here also matter on saving, because Values reads the field through
    // ConfigDialog::ReadNumberField, which applies the range of the field's filter.
    const auto field = [&](const char* name, double minimum, double maximum) {
        myTextCtrl* f = NumberField(this, name, minimum, maximum);
        grid->Add(f, 0, kCentre, 5);
        return f;
    };
    const auto box = [&](const char* english, const char* name) {
        wxCheckBox* b = PageBox(this, english, name);
        grid->Add(b, 0, kLeft, 5);
        return b;
    };
    const auto empty = [&] { grid->Add(0, 0, 0, kLeft, 5); };

    label("Exact Stop Angle Limit", "ID_STATICTEXT37");
    maxStopAngleField = field("ID_TEXTCTRL9", 0, 90);
    label("^0", "ID_STATICTEXT38");
    label("min. Spindle Speed", "ID_STATICTEXT76");
    minSField = field("ID_TEXTCTRL26", 0, 100000);
    label("/min", "ID_STATICTEXT78");

    label("CV-Mode Corner Tolerance", "ID_STATICTEXT39");
    trajectTolField = field("ID_TEXTCTRL10", 0, 100);
    label("mm", "ID_STATICTEXT40");
    label("max. Spindle Speed", "ID_STATICTEXT72");
    maxSField = field("ID_TEXTCTRL25", 0, 1000000);
    label("/min", "ID_STATICTEXT77");

    label("CV-Mode Angle Limit", "ID_STATICTEXT44");
    maxBendAngleField = field("ID_TEXTCTRL17", 0, 180);
    label("^0", "ID_STATICTEXT65");
    label("Spindle Delay", "ID_STATICTEXT42");
    spindleDelayField = field("ID_TEXTCTRL29", 0, 30);
    label("s", "ID_STATICTEXT45");

    cvAccLimitedBox = box("CV-Mode Acceleration", "ID_CHECKBOX6");
    cvAccelerField = field("ID_TEXTCTRL18", 1, 100000);
    // Load sets the real state from the check box through UpdateAccelerationLimit.
    cvAccelerField->Disable();
    label("mm/s^2", "ID_STATICTEXT66");
    label("Spindle Ramp Time", "ID_STATICTEXT92");
    spindleRampField = field("ID_TEXTCTRL30", 0, 10);
    label("s/1000rpm", "ID_STATICTEXT93");

    label("Circle Center Tolerance", "ID_STATICTEXT41");
    centerToleranceField = field("ID_TEXTCTRL11", 0, 100);
    label("mm", "ID_STATICTEXT46");
    label("Coolant Delay", "ID_STATICTEXT94");
    coolantDelayField = field("ID_TEXTCTRL31", 0, 30);
    label("s", "ID_STATICTEXT95");

    label("Circle Center", "ID_STATICTEXT49");
    centerAbsBox = box("IJK absolute", "ID_CHECKBOX3");
    // Stands in the unit cell, as a check box needs no unit. Its width keeps this column at least
    // 55 dialog units wide.
    grid->Add(ConvertDialogToPixels(wxSize(55, -1)).x, 0, 0, kLeft, 5);
    label("Default Feed rate", "ID_STATICTEXT43");
    defaultFeedField = field("ID_TEXTCTRL13", 1, 60000);
    label("mm/min", "ID_STATICTEXT47");

    label("PWM frequency", "ID_STATICTEXT69");
    pwmFreqField = field("ID_TEXTCTRL19", 0.04, 10);
    label("kHz", "ID_STATICTEXT79");
    label("Default Spindle Speed", "ID_STATICTEXT75");
    defaultRpmField = field("ID_TEXTCTRL14", 1, 100000);
    label("/min", "ID_STATICTEXT48");

    displayFBox = box("display Feedrate", "ID_CHECKBOX9");
    displaySBox = box("display Spindle Speed", "ID_CHECKBOX10");
    empty();
    defaultCvBox = box("CV-mode default on", "ID_CHECKBOX25");
    displayM4Box = box("M4-Button", "ID_CHECKBOX19");
    empty();

    displayOvrBox = box("actual Feedrate (override)", "ID_CHECKBOX23");
    invertPwmBox = box("PWM inverted", "ID_CHECKBOX11");
    empty();
    ignoreDBox = box("ignore D for G41/42", "ID_CHECKBOX24");
    displayM7Box = box("M7-Button", "ID_CHECKBOX20");
    empty();

    label("Jog S-curve filter time", "ID_STATICTEXT166");
    sCurveTimeField = field("ID_TEXTCTRL61", 0, 100);
    label("ms", "ID_STATICTEXT167");
    label("Mist coolant nozzles", "ID_STATICTEXT142");
    // The entry order gives the stored number its meaning: 0 is "4 quadrants", 1 "only left/right"
    // and 2 "only front/back".
    mistNozzlesChoice =
        PageChoice(this, {"4 quadrants", "only left/right", "only front/back"}, "ID_CHOICE37");
    grid->Add(mistNozzlesChoice, 0, kLeft, 5);
    empty();

    label("Jog S-curve filter rate", "ID_STATICTEXT168");
    sCurveRateField = field("ID_TEXTCTRL62", 0, 100);
    label("%", "ID_STATICTEXT169");
    // Three spacers complete the row, so the next label starts again in the first column.
    empty();
    empty();
    empty();

    // The last row has only three cells. That is enough, since nothing follows it.
    label("Jog S-curve min. Speed", "ID_STATICTEXT170");
    sCurveSpeedField = field("ID_TEXTCTRL63", 0, 100);
    label("mm/s", "ID_STATICTEXT171");

    SetSizer(grid);
    grid->Fit(this);

    cvAccLimitedBox->Bind(wxEVT_CHECKBOX, &ConfigExtrasPage::OnCvAccelerationToggled, this);
    // The program shows its numbers without a text event: an event is the operator's typing.
    cvAccelerField->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Set once and not cleared again on this page, so typing the old number back still counts
        // as typed.
        cvAccelerTyped_ = true;
        // Lets the event continue to other handlers, as a bound handler otherwise ends its
        // processing.
        event.Skip();
    });
    displayFBox->Bind(wxEVT_CHECKBOX, &ConfigExtrasPage::OnDisplayFeedToggled, this);
}

// The controls are set in no special order except around the CV acceleration, where
// UpdateAccelerationLimit reads its input from the controls themselves.
void ConfigExtrasPage::Load()
{
    const ExtrasValues v = LoadExtrasValues(Model().Settings());
    ShowNumber(maxStopAngleField, v.maxStopAngle);
    ShowNumber(maxBendAngleField, v.maxBendAngle);
    ShowNumber(trajectTolField, v.trajectTol);
    cvAccLimitedBox->SetValue(v.cvAccLimited);
    ShowNumber(cvAccelerField, v.cvAcceler);
    // Needs both the check box and the number in place. Called earlier, it would work on the old
    // state and the old text.
    UpdateAccelerationLimit();
    ShowNumber(centerToleranceField, v.centerTolerance);
    displayFBox->SetValue(v.displayF);
    // Setting a check box from code sends no event, so OnDisplayFeedToggled does not run here and
    // the dependent box has to be enabled or disabled directly.
    displayOvrBox->Enable(v.displayF);
    displayOvrBox->SetValue(v.displayOvr);
    displaySBox->SetValue(v.displayS);
    displayM4Box->SetValue(v.displayM4);
    displayM7Box->SetValue(v.displayM7);
    centerAbsBox->SetValue(v.centerAbs);
    defaultCvBox->SetValue(v.defaultCv);
    ignoreDBox->SetValue(v.ignoreD);
    ShowNumber(defaultFeedField, v.defaultFeed);
    ShowNumber(defaultRpmField, v.defaultRpm);
    ShowNumber(minSField, v.minS);
    ShowNumber(maxSField, v.maxS);
    ShowNumber(pwmFreqField, v.pwmFreq);
    ShowNumber(sCurveTimeField, v.sCurveTime);
    ShowNumber(sCurveRateField, v.sCurveRate);
    ShowNumber(sCurveSpeedField, v.sCurveSpeed);
    ShowNumber(spindleDelayField, v.spindleDelay);
    ShowNumber(spindleRampField, v.spindleRamp);
    ShowNumber(coolantDelayField, v.coolantDelay);
    mistNozzlesChoice->SetSelection(v.mistNozzles);
    invertPwmBox->SetValue(v.invertPwm);
}

// Takes the present state of the controls without changing them. Disabled controls are read as
// well, so a greyed number or tick is kept and not lost on saving.
ExtrasValues ConfigExtrasPage::Values() const
{
    const auto number = &ConfigDialog::ReadNumberField;
    ExtrasValues v;
    v.maxStopAngle = number(maxStopAngleField);
    v.maxBendAngle = number(maxBendAngleField);
    v.trajectTol = number(trajectTolField);
    v.cvAccLimited = cvAccLimitedBox->GetValue();
    // Read even when the limit is switched off; cvAccLimited and cvAccelerTyped go with it, so the
    // storing code can tell the cases apart.
    v.cvAcceler = number(cvAccelerField);
    v.cvAccelerTyped = cvAccelerTyped_;
    v.centerTolerance = number(centerToleranceField);
    v.centerAbs = centerAbsBox->GetValue();
    v.defaultFeed = number(defaultFeedField);
    v.defaultRpm = number(defaultRpmField);
    v.minS = number(minSField);
    v.maxS = number(maxSField);
    v.spindleDelay = number(spindleDelayField);
    v.spindleRamp = number(spindleRampField);
    v.coolantDelay = number(coolantDelayField);
    v.pwmFreq = number(pwmFreqField);
    v.invertPwm = invertPwmBox->GetValue();
    v.displayF = displayFBox->GetValue();
    v.displayOvr = displayOvrBox->GetValue();
    v.displayS = displaySBox->GetValue();
    v.displayM4 = displayM4Box->GetValue();
    v.displayM7 = displayM7Box->GetValue();
    v.defaultCv = defaultCvBox->GetValue();
    v.ignoreD = ignoreDBox->GetValue();
    v.sCurveTime = number(sCurveTimeField);
    v.sCurveRate = number(sCurveRateField);
    v.sCurveSpeed = number(sCurveSpeedField);
    v.mistNozzles = mistNozzlesChoice->GetSelection();
    return v;
}

// Writes to the same model settings that Load reads. ConfigDialog commits them after the other
// pages have stored too.
void ConfigExtrasPage::Store()
{
    StoreExtrasValues(Values(), Model().Settings());
}

// Enables the field to match its check box, then cuts its text to the current limit. The limit is
// fetched anew on each call, and the cut is applied whether the box is ticked or not.
void ConfigExtrasPage::UpdateAccelerationLimit()
{
    cvAccelerField->Enable(cvAccLimitedBox->GetValue());
    const std::string text = cvAccelerField->GetValue().utf8_string();
    const std::string cut = CutCvAcceleration(text, CvAccelerationLimit());
    // The field is rewritten only if the cut changed something. ShowText sends no text event, so a
    // cut made by the program does not set cvAccelerTyped_.
    if (cut != text)
        ShowText(cvAccelerField, ConfigWx(cut));
}

void ConfigExtrasPage::OnCvAccelerationToggled(wxCommandEvent&)
{
    UpdateAccelerationLimit();
}

// Only greys the override box and leaves its tick alone. With the feed rate display off and the
// override ticked, Values still returns displayF false and displayOvr true, and the tick is there
// again when the display is switched back on.
void ConfigExtrasPage::OnDisplayFeedToggled(wxCommandEvent&)
{
    displayOvrBox->Enable(displayFBox->GetValue());
}

} // namespace talvex
