/*
 * Lets the user describe a motor, gear, drive and load and shows the axis values worked out from
 * them. The choice and checkbox handlers turn a selection into state members such as isStepper or
 * gearEfficiency, lock or free the fields that depend on it, and finish by calling Calculate.
 * Calculate gathers the field texts and that state into a DriveInputs, lets CalculateDrive do the
 * arithmetic, and shows its results, error marks and advice. The constructor sets the state from
 * the controls first and then runs the handlers once, so the dialog opens with a finished
 * calculation.
 */
#include "ui/dialogs/setup/CalcDrive.h"

#include "core/Translate.h"
#include "ui/setup/DriveTables.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// For fixed English entries, which go through UiText. A braced list of literals selects this
// overload, while the table entries arrive as a vector and use the other one.
wxArrayString CalcEntries(std::initializer_list<const char*> english)
{
    wxArrayString entries;
    for (const char* e : english)
        entries.Add(UiText(e));
    return entries;
}

// For entries that come ready as UTF-8 text, so they are converted and not passed through UiText.
wxArrayString CalcEntries(const std::vector<std::string>& texts)
{
    wxArrayString entries;
    for (const std::string& text : texts)
        entries.Add(wxString::FromUTF8(text));
    return entries;
}

// Pale red background that MarkError gives a rejected field and ClearErrors takes away again.
const wxColour kCalcWrongInput(255, 160, 160);

// The six motor rows are shared by both motor types, so MotorRow1 holds a step angle for a stepper
// and a speed for a servo. Row number, input, label and the text from MotorRowTexts all have to
// agree in order.
constexpr int kCalcMotorRows = 6;
constexpr DriveInput kCalcMotorInputs[kCalcMotorRows] = {DriveInput::MotorRow1, DriveInput::MotorRow2,
                                                         DriveInput::MotorRow3, DriveInput::MotorRow4,
                                                         DriveInput::MotorRow5, DriveInput::MotorRow6};

const char* const kStepperLabels[kCalcMotorRows] = {
    "Stepping angle °/Step:", "Torque Nm:", "Current A:", "Resistance Ohm:", "Induct mH:", "Inertia gcm²:"};
// A servo has five values. The empty sixth label marks the row that UpdateMotorLabels hides.
const char* const kServoLabels[kCalcMotorRows] = {
    "Speed rpm:", "Power W:", "nom. torque Nm:", "Stall torque Nm:", "Inertia gcm²:", ""};

} // namespace

// Builds the groups, locks the dependent fields, binds the handlers, then sets the state and runs
// the handlers. That order matters, because the handlers use nearly all controls and end in a
// calculation that reads every input field.
CalcDrive::CalcDrive(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Calculation of axis parameters"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    using enum DriveInput;
    // Dialog units follow the dialog font, so the fields keep room for about the same number of
    // characters when the font changes.
    const int fieldWidth = ConvertDialogToPixels(wxSize(50, -1)).x;
    const auto field = [&](wxWindow* parent, const char* name, long style = 0) {
        auto* f = new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(fieldWidth, -1),
                                 wxTE_RIGHT | style, wxDefaultValidator, name);
        return f;
    };
    const auto label = [](wxWindow* parent, const wxString& text, const char* name = wxStaticTextNameStr) {
        return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
    };
    const auto choice = [](wxWindow* parent, const wxArrayString& entries, const char* name) {
        return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0,
                            wxDefaultValidator, name);
    };
    const auto group = [this](const char* heading) {
        return new wxStaticBoxSizer(wxVERTICAL, this, UiText(heading));
    };
    const auto rows = [] {
        auto* grid = new wxFlexGridSizer(2, 2, 5);
        grid->AddGrowableCol(0);
        return grid;
    };
    const int kLabel = wxALIGN_CENTER_VERTICAL;
    const int kField = wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT;
    // Enters a field in inputFields under its DriveInput value and returns it for the sizer call.
    // Calculate reads all kDriveInputCount slots, so a new DriveInput needs a field that passes
    // through here.
    const auto input = [&](DriveInput which, wxTextCtrl* f) {
        inputFields[static_cast<int>(which)] = f;
        return f;
    };

    // Motor type.
    auto* motorTypeGroup = group("Select Motor type:");
    wxWindow* box = motorTypeGroup->GetStaticBox();
    motorTypeChoice = choice(box, CalcEntries({"Stepping motor", "Servo motor"}), "ID_CHOICE3");
    motorTypeChoice->SetSelection(0);
    motorTypeGroup->Add(motorTypeChoice, 0, wxALL | wxEXPAND, 5);

    // Gear.
    auto* gearGroup = group("Select Gear type:");
    box = gearGroup->GetStaticBox();
    gearBox = new wxCheckBox(box, wxID_ANY, UiText("Gear reduction between motor and spindle/belt"),
                             wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    gearGroup->Add(gearBox, 0, wxALL, 5);
    auto* gearRows = rows();
    gearRows->Add(label(box, UiText("Pinion no. of teeth:")), 0, kLabel);
    gearRows->Add(input(PinionTeeth, field(box, "ID_TEXTCTRL1")), 0, kField);
    gearRows->Add(label(box, UiText("Gear wheel no. of teeth:")), 0, kLabel);
    gearRows->Add(input(WheelTeeth, field(box, "ID_TEXTCTRL2")), 0, kField);
    gearRows->Add(label(box, UiText("Gear ratio:")), 0, kLabel);
    // An output among the inputs: it is not registered with input(), stays disabled and is written
    // by Calculate. It shows 1 as long as there is no gear.
    gearRatioField = field(box, "ID_TEXTCTRL11");
    gearRatioField->ChangeValue("1");
    gearRatioField->Disable();
    gearRows->Add(gearRatioField, 0, kField);
    gearRows->Add(label(box, UiText("Transmission type:")), 0, kLabel);
    // The position of an entry is the index given to GearEfficiencyFor, so reordering the texts
    // would assign the wrong efficiencies.
    transmissionChoice =
        choice(box, CalcEntries({"timing belt", "open gear transmission", "gear in oil bath", "worm gear"}),
               "ID_CHOICE6");
    transmissionChoice->SetSelection(0);
    gearRows->Add(transmissionChoice, 0, kField);
    gearGroup->Add(gearRows, 0, wxALL | wxEXPAND, 5);

    // Motor.
    auto* motorGroup = group("Motor details:");
    box = motorGroup->GetStaticBox();
    auto* motorRows = rows();
    motorRows->Add(label(box, UiText("Select motor:")), 0, kLabel);
    // Empty for now, because the list depends on the motor type; UpdateMotorLabels fills it.
    motorChoice = choice(box, {}, "ID_CHOICE2");
    motorRows->Add(motorChoice, 0, wxEXPAND);
    static const char* const kRowLabelNames[kCalcMotorRows] = {"ID_STATICTEXT23", "ID_STATICTEXT24",
                                                               "ID_STATICTEXT25", "ID_STATICTEXT26",
                                                               "ID_STATICTEXT27", "ID_STATICTEXT28"};
    static const char* const kRowFieldNames[kCalcMotorRows] = {
        "ID_TEXTCTRL12", "ID_TEXTCTRL19", "ID_TEXTCTRL20", "ID_TEXTCTRL21", "ID_TEXTCTRL22", "ID_TEXTCTRL23"};
    for (int row = 0; row < kCalcMotorRows; ++row) {
        motorLabels[row] = label(box, UiText(kStepperLabels[row]), kRowLabelNames[row]);
        motorRows->Add(motorLabels[row], 0, kLabel);
        motorRows->Add(input(kCalcMotorInputs[row], field(box, kRowFieldNames[row])), 0, kField);
    }
    pulsesLabel = label(box, UiText("Microsteps/full step:"), "ID_STATICTEXT6");
    motorRows->Add(pulsesLabel, 0, kLabel);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER. The style is set on the
    // same four inputs that are bound to Calculate for that event further down.
    motorRows->Add(input(Pulses, field(box, "ID_TEXTCTRL3", wxTE_PROCESS_ENTER)), 0, kField);
    motorGroup->Add(motorRows, 0, wxALL | wxEXPAND, 5);

    // Drive.
    auto* driveGroup = group("Select drive type:");
    box = driveGroup->GetStaticBox();
    // The order is fixed by the code that uses the index: DriveEfficiencyFor takes it, and 2 means
    // belt wherever isScrewDrive is set.
    driveTypeChoice = choice(box, CalcEntries({"Ball screw", "Acme screw", "Belt drive"}), "ID_CHOICE4");
    driveTypeChoice->SetSelection(0);
    driveGroup->Add(driveTypeChoice, 0, wxALL | wxEXPAND, 5);
    // The index goes to BearingFactorFor, so the order of these entries carries meaning as well.
    bearingChoice = choice(box,
                           CalcEntries({"bearing fixed - fixed", "bearing fixed - floating",
                                        "bearing floating - floating", "bearing fixed - nothing"}),
                           "ID_CHOICE5");
    bearingChoice->SetSelection(0);
    driveGroup->Add(bearingChoice, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);

    // Screw.
    auto* spindleGroup = group("Select Spindle:");
    box = spindleGroup->GetStaticBox();
    spindleChoice = choice(box, {}, "ID_CHOICE1");
    spindleGroup->Add(spindleChoice, 0, wxALL | wxEXPAND, 5);
    auto* spindleRows = rows();
    spindleRows->Add(label(box, UiText("Length (mm):")), 0, kLabel);
    spindleRows->Add(input(Length, field(box, "ID_TEXTCTRL13", wxTE_PROCESS_ENTER)), 0, kField);
    spindleRows->Add(label(box, UiText("Diameter (mm):")), 0, kLabel);
    spindleRows->Add(input(Diameter, field(box, "ID_TEXTCTRL14")), 0, kField);
    spindleRows->Add(label(box, UiText("Pitch: (mm)")), 0, kLabel);
    spindleRows->Add(input(Pitch, field(box, "ID_TEXTCTRL15")), 0, kField);
    spindleRows->Add(label(box, UiText("Core diameter (mm):")), 0, kLabel);
    spindleRows->Add(input(CoreDiameter, field(box, "ID_TEXTCTRL16")), 0, kField);
    spindleGroup->Add(spindleRows, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);

    // Belt.
    auto* beltGroup = group("Belt Drive");
    box = beltGroup->GetStaticBox();
    auto* beltRows = rows();
    beltRows->Add(label(box, UiText("Pinion no. of teeth:")), 0, kLabel);
    beltRows->Add(input(BeltTeeth, field(box, "ID_TEXTCTRL17")), 0, kField);
    beltRows->Add(label(box, UiText("Belt pitch (mm):")), 0, kLabel);
    beltRows->Add(input(BeltPitch, field(box, "ID_TEXTCTRL18")), 0, kField);
    beltGroup->Add(beltRows, 0, wxALL | wxEXPAND, 5);

    // Machine.
    auto* machineGroup = group("Machine Data:");
    box = machineGroup->GetStaticBox();
    auto* machineRows = rows();
    machineRows->Add(label(box, UiText("Weight of all moving parts on this axis (kg):")), 0, kLabel);
    machineRows->Add(input(Weight, field(box, "ID_TEXTCTRL5", wxTE_PROCESS_ENTER)), 0, kField);
    machineRows->Add(label(box, UiText("Motor supply voltage:")), 0, kLabel);
    machineRows->Add(input(SupplyVoltage, field(box, "ID_TEXTCTRL24", wxTE_PROCESS_ENTER)), 0, kField);
    brakingBox = new wxCheckBox(box, wxID_ANY, UiText("Calculate braking distance"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX2");
    machineRows->Add(brakingBox, 0, kLabel);
    // Fills the second cell beside the checkbox. Without it the next label would slide into the
    // field column and the rows below would be shifted by one cell.
    machineRows->AddSpacer(0);
    machineRows->Add(label(box, UiText("min. braking distance (mm):")), 0, kLabel);
    machineRows->Add(input(BrakingSpace, field(box, "ID_TEXTCTRL26")), 0, kField);
    machineGroup->Add(machineRows, 0, wxALL | wxEXPAND, 5);

    // Results.
    const wxFont heading(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    const wxFont italic(GetFont().GetPointSize(), wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC,
                        wxFONTWEIGHT_NORMAL);
    const auto result = [&](wxTextCtrl* f) {
        f->Disable();
        return f;
    };
    auto* resultRows = rows();
    auto* ruleRows = rows();
    // Adds one labelled output and returns its field, so that creating, placing and storing it fit
    // in one statement. Labels in ruleRows are set in italics to match the note above those
    // estimates.
    const auto resultRow = [&](wxFlexGridSizer* grid, const char* english, wxTextCtrl* f) {
        wxStaticText* text = label(this, UiText(english));
        if (grid == ruleRows)
            text->SetFont(italic);
        grid->Add(text, 0, kLabel);
        grid->Add(result(f), 0, kField);
        return f;
    };
    const int resultWidth = ConvertDialogToPixels(wxSize(70, -1)).x;
    const auto resultField = [&](const char* name) {
        wxTextCtrl* f = field(this, name);
        // The sizers go by the minimum size, so this widens a field made 50 dialog units wide to
        // 70.
        f->SetMinSize(wxSize(resultWidth, -1));
        return f;
    };
    stepsField = resultRow(resultRows, "Steps/mm:", resultField("ID_TEXTCTRL4"));
    criticalRpmField =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(resultWidth, -1), wxTE_RIGHT,
                       wxDefaultValidator, "ID_TEXTCTRL8");
    resultRow(resultRows, "Spindle critical rpm:", criticalRpmField);
    inertiaField = resultRow(resultRows, "Inertia ratio:", resultField("ID_TEXTCTRL9"));
    cornerRpmField = resultRow(resultRows, "Corner rpm stepping motor:", resultField("ID_TEXTCTRL10"));
    pulseFrequencyField = resultRow(resultRows, "Pulse frequency:", resultField("ID_TEXTCTRL27"));
    auto* note =
        label(this,
              UiText("The following values are only given as a rule \nof thump. Actual values  depend on the "
                     "machine \ncharacteristics and could be very different."),
              "ID_STATICTEXT31");
    note->SetFont(italic);
    velocityField = resultRow(ruleRows, "max. velocity:", resultField("ID_TEXTCTRL6"));
    accelerationField = resultRow(ruleRows, "max. acceleration mm/s²:", resultField("ID_TEXTCTRL7"));
    brakingDistanceField = resultRow(ruleRows, "Braking distance (mm):", resultField("ID_TEXTCTRL28"));
    brakingVelocityField = resultRow(ruleRows, "max. vel. for braking dist.:", resultField("ID_TEXTCTRL29"));
    calculateButton = new wxButton(this, wxID_ANY, UiText("Calculate"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "ID_BUTTON1");
    hintsField = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(150, 60)), wxTE_MULTILINE | wxTE_WORDWRAP,
                                wxDefaultValidator, "ID_TEXTCTRL25");

    // Given parameters in two columns, the results in a third.
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(motorTypeGroup, 0, wxALL | wxEXPAND, 5);
    left->Add(gearGroup, 0, wxALL | wxEXPAND, 5);
    left->Add(motorGroup, 0, wxALL | wxEXPAND, 5);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(driveGroup, 0, wxALL | wxEXPAND, 5);
    middle->Add(spindleGroup, 0, wxALL | wxEXPAND, 5);
    middle->Add(beltGroup, 0, wxALL | wxEXPAND, 5);
    middle->Add(machineGroup, 0, wxALL | wxEXPAND, 5);
    auto* given = new wxBoxSizer(wxVERTICAL);
    auto* givenHeading = label(this, UiText("Given Axis Parameters:"));
    givenHeading->SetFont(heading);
    given->Add(givenHeading, 0, wxALL, 5);
    auto* givenColumns = new wxBoxSizer(wxHORIZONTAL);
    givenColumns->Add(left, 0, wxEXPAND);
    givenColumns->Add(middle, 0, wxEXPAND);
    given->Add(givenColumns, 1, wxEXPAND);

    auto* results = new wxBoxSizer(wxVERTICAL);
    auto* resultsHeading = label(this, UiText("Results:"));
    resultsHeading->SetFont(heading);
    results->Add(resultsHeading, 0, wxALL, 5);
    results->Add(resultRows, 0, wxALL | wxEXPAND, 5);
    results->Add(note, 0, wxALL, 5);
    results->Add(ruleRows, 0, wxALL | wxEXPAND, 5);
    results->Add(calculateButton, 0, wxALL | wxALIGN_RIGHT, 5);
    results->Add(label(this, UiText("Hints and notes:")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    results->Add(hintsField, 1, wxALL | wxEXPAND, 5);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(given, 0, wxEXPAND);
    columns->Add(results, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxALL | wxEXPAND, 5);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    SetSizer(top);

    // Locked until their handlers free them.
    for (DriveInput locked : {PinionTeeth, WheelTeeth, Diameter, Pitch, CoreDiameter, BrakingSpace})
        InputField(locked)->Disable();
    // The motor rows are freed by ShowMotorValues when entry 0 of the motor list, the user's own
    // values, is selected.
    for (DriveInput row : kCalcMotorInputs)
        InputField(row)->Disable();
    transmissionChoice->Disable();

    // Binds on the dialog with the control's id, which works because command events travel up to
    // the parent. The lambda drops the event object, so the handlers take no arguments and the
    // constructor and other handlers can call them directly.
    const auto on = [this](const auto& type, wxWindow* control, void (CalcDrive::*handler)()) {
        Bind(
            type, [this, handler](wxCommandEvent&) { (this->*handler)(); }, control->GetId());
    };
    on(wxEVT_CHOICE, motorTypeChoice, &CalcDrive::UpdateMotorLabels);
    on(wxEVT_CHOICE, motorChoice, &CalcDrive::ShowMotorValues);
    on(wxEVT_CHECKBOX, gearBox, &CalcDrive::OnGearReduction);
    on(wxEVT_CHOICE, transmissionChoice, &CalcDrive::OnTransmission);
    on(wxEVT_CHOICE, driveTypeChoice, &CalcDrive::OnDriveType);
    on(wxEVT_CHOICE, bearingChoice, &CalcDrive::OnBearing);
    on(wxEVT_CHOICE, spindleChoice, &CalcDrive::ShowSpindleValues);
    on(wxEVT_CHECKBOX, brakingBox, &CalcDrive::OnBrakingDistance);
    on(wxEVT_BUTTON, calculateButton, &CalcDrive::Calculate);
    // Enter recalculates in these four fields instead of pressing the dialog's default button. No
    // field is bound to wxEVT_TEXT, so typing alone changes no result.
    for (DriveInput entered : {Pulses, Length, Weight, SupplyVoltage})
        on(wxEVT_TEXT_ENTER, InputField(entered), &CalcDrive::Calculate);

    spindleChoice->Set(CalcEntries(SpindleChoiceEntries()));
    // Entry 0 stands for the user's own values, so entry 1 is the first row of the table.
    // SetSelection sends no event, which is why ShowSpindleValues is called explicitly below.
    spindleChoice->SetSelection(1);

    // The state values as the controls stand, before the first calculation.
    isStepper = motorTypeChoice->GetSelection() == 0;
    isScrewDrive = driveTypeChoice->GetSelection() != 2;
    driveEfficiency = DriveEfficiencyFor(driveTypeChoice->GetSelection()).value_or(driveEfficiency);
    hasGear = gearBox->GetValue();
    // An efficiency of 1.0 means no loss, the value for a motor that drives the spindle or belt
    // directly.
    gearEfficiency = hasGear ? GearEfficiencyFor(transmissionChoice->GetSelection()).value_or(1.0) : 1.0;
    calcBraking = brakingBox->GetValue();
    bearingFactor = BearingFactorFor(bearingChoice->GetSelection()).value_or(bearingFactor);

    // Brings locks, lists and fields in line with the state. UpdateMotorLabels also fills the
    // motor list, which ShowMotorValues needs before it can show a row.
    UpdateMotorLabels();
    OnDriveType();
    ShowSpindleValues();
    OnGearReduction();
    OnBrakingDistance();
    OnBearing();

    // Sized after the handlers have run, so the fit measures the filled lists and the final
    // labels; centring in turn needs the final size.
    top->SetSizeHints(this);
    CentreOnParent();
}

// Switches the dialog between stepper and servo. The chain continues through ShowMotorValues to
// Calculate, so one change of type refreshes the labels, the motor list, the values and the
// results.
void CalcDrive::UpdateMotorLabels()
{
    using enum DriveInput;
    isStepper = motorTypeChoice->GetSelection() == 0;
    InputField(SupplyVoltage)->Enable(isStepper);
    pulsesLabel->SetLabel(UiText(isStepper ? "Microsteps/full step:" : "effective steps/rev:"));
    for (int row = 0; row < kCalcMotorRows; ++row) {
        const char* english = isStepper ? kStepperLabels[row] : kServoLabels[row];
        if (*english)
            motorLabels[row]->SetLabel(UiText(english));
    }
    // For a servo the sixth row disappears but its field keeps its text, which Calculate still
    // passes on; isStepper in the same DriveInputs tells the two cases apart.
    motorLabels[5]->Show(isStepper);
    InputField(MotorRow6)->Show(isStepper);
    // Replacing the entries drops the old selection, so the first motor of the new table is
    // selected. That sends no event, and ShowMotorValues has to be called by hand.
    motorChoice->Set(CalcEntries(MotorChoiceEntries(isStepper)));
    motorChoice->SetSelection(1);
    motorChoice->SetFocus();
    // Needed because the labels have changed and the sixth row may have appeared or gone.
    Layout();
    ShowMotorValues();
}

// Fills the motor rows from the selected entry. Table values are locked, while entry 0 leaves the
// rows open for typing.
void CalcDrive::ShowMotorValues()
{
    const int k = motorChoice->GetSelection();
    const int tableRows =
        isStepper ? static_cast<int>(StepperMotorTable.size()) : static_cast<int>(ServoMotorTable.size());
    // The list has one entry more than the table, so k may equal tableRows: entry 3 shows table
    // row 2. With nothing selected k is -1, and the fields and results stay as they are.
    if (k < 0 || k > tableRows)
        return;
    const int rows = isStepper ? kCalcMotorRows : kCalcMotorRows - 1;
    // For the user's own stepper the first row starts with 1.8 degrees, which is 360 / 1.8 = 200
    // full steps per turn, and the other rows are blank. For a servo all of them are blank.
    const std::array<std::string, 6> texts =
        k == 0 ? std::array<std::string, 6>{isStepper ? "1.8" : ""} : MotorRowTexts(isStepper, k - 1);
    for (int row = 0; row < rows; ++row) {
        wxTextCtrl* f = InputField(kCalcMotorInputs[row]);
        f->Enable(k == 0);
        f->ChangeValue(wxString::FromUTF8(texts[row]));
    }
    Calculate();
}

// Frees or locks the gear inputs. Switching the gear off sets ratio and efficiency back to 1, and
// switching it on again takes the efficiency from the transmission still selected.
void CalcDrive::OnGearReduction()
{
    using enum DriveInput;
    hasGear = gearBox->GetValue();
    InputField(PinionTeeth)->Enable(hasGear);
    InputField(WheelTeeth)->Enable(hasGear);
    transmissionChoice->Enable(hasGear);
    if (hasGear) {
        gearEfficiency = GearEfficiencyFor(transmissionChoice->GetSelection()).value_or(gearEfficiency);
    } else {
        gearRatioField->Disable();
        // Reset before Calculate, because the tooth counts stay in their locked fields and the old
        // ratio would otherwise remain on display.
        gearRatioField->ChangeValue("1");
        gearEfficiency = 1.0;
    }
    Calculate();
}

void CalcDrive::OnTransmission()
{
    gearEfficiency = GearEfficiencyFor(transmissionChoice->GetSelection()).value_or(gearEfficiency);
    Calculate();
}

void CalcDrive::OnDriveType()
{
    using enum DriveInput;
    const int selection = driveTypeChoice->GetSelection();
    const std::optional<double> efficiency = DriveEfficiencyFor(selection);
    // An index without an efficiency leaves drive type, efficiency and locks untouched, so the
    // three cannot disagree. The calculation runs in either case.
    if (efficiency) {
        isScrewDrive = selection != 2;
        driveEfficiency = *efficiency;
        // Bearing, spindle list and length belong to a screw, tooth count and pitch to a belt, so
        // one side is locked whenever the other is free.
        bearingChoice->Enable(isScrewDrive);
        spindleChoice->Enable(isScrewDrive);
        InputField(Length)->Enable(isScrewDrive);
        InputField(BeltTeeth)->Enable(!isScrewDrive);
        InputField(BeltPitch)->Enable(!isScrewDrive);
    }
    Calculate();
}

void CalcDrive::OnBearing()
{
    // An index without a factor keeps the previous one, so Calculate has a value to work with
    // either way.
    bearingFactor = BearingFactorFor(bearingChoice->GetSelection()).value_or(bearingFactor);
    Calculate();
}

// Does for the screw what ShowMotorValues does for the motor: entry 0 clears and frees the three
// dimensions, entry k shows table row k - 1 and locks them.
void CalcDrive::ShowSpindleValues()
{
    using enum DriveInput;
    const int k = spindleChoice->GetSelection();
    if (k < 0 || k > static_cast<int>(SpindleTable.size()))
        return;
    const std::array<std::string, 3> texts = k == 0 ? std::array<std::string, 3>{} : SpindleTexts(k - 1);
    const DriveInput fields[3] = {Diameter, Pitch, CoreDiameter};
    for (int at = 0; at < 3; ++at) {
        InputField(fields[at])->Enable(k == 0);
        InputField(fields[at])->ChangeValue(wxString::FromUTF8(texts[at]));
    }
    // The focus goes to what still has to be typed: the diameter for the user's own screw,
    // otherwise the length, which the table does not supply.
    InputField(k == 0 ? Diameter : Length)->SetFocus();
    Calculate();
}

// The distance can be typed only while the box is ticked, and ticking it moves the focus straight
// there. Its text survives unticking; calcBraking tells CalculateDrive whether it counts.
void CalcDrive::OnBrakingDistance()
{
    using enum DriveInput;
    calcBraking = brakingBox->GetValue();
    InputField(BrakingSpace)->Enable(calcBraking);
    if (calcBraking)
        InputField(BrakingSpace)->SetFocus();
    Calculate();
}

// Runs one full calculation from the present texts and state. Nothing is carried over from the
// previous run except the output fields that get no new value.
void CalcDrive::Calculate()
{
    // Hints and marks are cleared first, so what is shown afterwards belongs to this run alone.
    hintsField->Clear();
    ClearErrors();

    DriveInputs inputs;
    // The texts are handed over unparsed, including those of locked and hidden fields. Input that
    // is not accepted comes back as a mark naming the field.
    for (int at = 0; at < kDriveInputCount; ++at)
        inputs.texts[at] = std::string(inputFields[at]->GetValue().utf8_str());
    inputs.isStepper = isStepper;
    inputs.isScrewDrive = isScrewDrive;
    inputs.driveEfficiency = driveEfficiency;
    inputs.hasGear = hasGear;
    inputs.gearEfficiency = gearEfficiency;
    inputs.calcBraking = calcBraking;
    inputs.bearingFactor = bearingFactor;
    const DriveResults results = CalculateDrive(inputs);

    // Each mark takes the focus in turn, so with several of them the cursor ends in the last field
    // marked.
    for (const DriveMark& mark : results.marks)
        MarkError(InputField(mark.input), wxString::FromUTF8(mark.message));
    // A result without a value leaves its field as it was. ChangeValue is used because, unlike
    // SetValue, it sends no text event.
    const auto show = [](wxTextCtrl* f, const std::optional<std::string>& text) {
        if (text)
            f->ChangeValue(wxString::FromUTF8(*text));
    };
    show(gearRatioField, results.gearRatio);
    show(stepsField, results.stepsPerMm);
    show(criticalRpmField, results.criticalRpm);
    show(inertiaField, results.inertiaRatio);
    show(cornerRpmField, results.cornerRpm);
    show(pulseFrequencyField, results.pulseFrequency);
    show(velocityField, results.maxVelocity);
    show(accelerationField, results.acceleration);
    show(brakingVelocityField, results.brakingVelocity);
    show(brakingDistanceField, results.brakingDistance);
    // Advice is appended after the error messages, one line each, since MarkError has already
    // written to the same field.
    for (const std::string& advice : results.advice)
        hintsField->AppendText(wxString::FromUTF8(advice) + "\n");
}

// The message goes to the hints and not beside the field, so the colour and the focus show which
// field it is about.
void CalcDrive::MarkError(wxTextCtrl* field, const wxString& message)
{
    hintsField->AppendText(message + "\n");
    field->SetBackgroundColour(kCalcWrongInput);
    field->SetFocus();
}

// Undoes the colouring only; the messages are removed by Calculate. Going through inputFields is
// enough, because marks name their field by a DriveInput.
void CalcDrive::ClearErrors()
{
    // The theme's own background: white while editable, and a locked field still looks locked.
    for (wxTextCtrl* f : inputFields)
        f->SetBackgroundColour(wxNullColour);
    // Repaints the dialog so that the restored backgrounds become visible at once.
    Refresh();
}

} // namespace talvex
