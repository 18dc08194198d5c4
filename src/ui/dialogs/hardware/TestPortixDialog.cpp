/*
 * Shows the outputs and inputs of an I/O extension module as lamps and lets the operator switch
 * the outputs. Clicks go straight to the test object, while a 100 ms timer lets that object work
 * and then copies its lamp states to the screen. The timer already runs from the constructor, but
 * its ticks count only during the modal run. When the run ends, a guard object stops the timer and
 * then ends the test.
 */
#include "ui/dialogs/hardware/TestPortixDialog.h"

#include "ui/dialogs/hardware/ModuleTestEnd.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>

namespace talvex {

namespace {

const wxColour kLedGrey(128, 128, 128);
const wxColour kLedOn(0, 255, 0);
const wxColour kLedOff(0, 64, 0);
const wxSize kLedSize(16, 16);

} // namespace

TestPortixDialog::TestPortixDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : timer_(this)
{
    Create(parent, id, UiText("IO extension module test"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    auto* outputs = new wxStaticBoxSizer(wxHORIZONTAL, panel, UiText("Outputs"));
    // Two rows of eight: the check boxes fill the first row and the lamps the second, so each lamp
    // stands below the box of its output.
    auto* outputGrid = new wxFlexGridSizer(2, 8, 0, 0);
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
        boxes_[n] = new wxCheckBox(outputs->GetStaticBox(), wxID_ANY, std::to_string(n + 1), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX" + std::to_string(n + 1));
        outputGrid->Add(boxes_[n], 1, wxALL | wxALIGN_CENTER, 5);
        boxes_[n]->Bind(wxEVT_CHECKBOX, &TestPortixDialog::OnOutputClicked, this);
    }
    for (wxLed*& led : outputLeds_) {
        led = new wxLed(outputs->GetStaticBox(), wxID_ANY, kLedGrey, kLedOn, kLedOff);
        led->SetMinSize(kLedSize);
        led->SwitchOff();
        outputGrid->Add(led, 1, wxALL | wxALIGN_CENTER, 5);
    }
    outputs->Add(outputGrid, 1, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(outputs, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // Two rows of lamp and label pairs: inputs 1, 3, 5, 7 above 2, 4, 6, 8.
    auto* inputs = new wxStaticBoxSizer(wxHORIZONTAL, panel, UiText("Inputs"));
    auto* inputGrid = new wxFlexGridSizer(2, 8, 0, 0);
    // Counted from 0, the odd columns hold the labels; they take the spare width, and the lamps
    // keep to their narrow columns.
    for (int col : {1, 3, 5, 7})
        inputGrid->AddGrowableCol(static_cast<std::size_t>(col));
    // Counts the labels in creation order, which differs from the input number: input 3 gets
    // ID_STATICTEXT2 and input 2 gets ID_STATICTEXT5.
    int labelIndex = 1;
    for (int first : {1, 2}) {
        for (int n = first; n <= 8; n += 2) {
            // Stored by input number, not by place in the grid, so OnTimer can address input n as
            // element n - 1.
            wxLed*& led = inputLeds_[static_cast<std::size_t>(n - 1)];
            led = new wxLed(inputs->GetStaticBox(), wxID_ANY, kLedGrey, kLedOn, kLedOff);
            led->SetMinSize(kLedSize);
            led->SwitchOff();
            inputGrid->Add(led, 1, wxALL | wxALIGN_CENTER, 5);
            auto* label = new wxStaticText(inputs->GetStaticBox(), wxID_ANY, std::to_string(n), wxDefaultPosition,
                                           wxDefaultSize, 0, "ID_STATICTEXT" + std::to_string(labelIndex++));
            inputGrid->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        }
    }
    inputs->Add(inputGrid, 1, wxALL | wxEXPAND, 0);
    panelSizer->Add(inputs, 1, wxALL | wxEXPAND, 5);
    panel->SetSizer(panelSizer);
    panelSizer->Fit(panel);
    panelSizer->SetSizeHints(panel);
    sizer->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    FinishModuleTestLayout(*this, sizer);

    Bind(wxEVT_TIMER, &TestPortixDialog::OnTimer, this, timer_.GetId());
    timer_.Start(100);
}

// A dialog destroyed without a run was never given a module: stopping the poll is all.
TestPortixDialog::~TestPortixDialog()
{
    timer_.Stop();
}

// The module must be set before the guard exists, so that End runs only for a test that was given
// its module. The guard then covers every way out of the modal loop. It leaves the timer stopped,
// and nothing here starts it again, so a dialog object serves one run.
int TestPortixDialog::ShowModal(std::uint32_t moduleId)
{
    test_.SetModule(moduleId);
    ModuleTestEnd<PortixTest> end(timer_, test_);
    return wxDialog::ShowModal();
}

// One handler serves the whole row of boxes and finds the sender by comparing pointers. Outputs
// count from 1: the box at index 0 switches output 1.
void TestPortixDialog::OnOutputClicked(wxCommandEvent& event)
{
    for (std::size_t n = 0; n < boxes_.size(); ++n)
        if (event.GetEventObject() == boxes_[n])
            test_.SetOutput(static_cast<int>(n + 1), event.IsChecked());
}

void TestPortixDialog::OnTimer(wxTimerEvent&)
{
    // Drops ticks that arrive before the modal run, when no module may be set yet, and ticks after
    // the test has ended.
    if (test_.Ended() || !IsModal())
        return;
    // Comes before the lamps are read, so they show the state after this tick.
    test_.Tick();
    for (int n = 1; n <= 8; ++n)
        UpdateLed(outputLeds_[static_cast<std::size_t>(n - 1)], test_.OutputLamp(n));
    for (int n = 1; n <= 8; ++n)
        UpdateLed(inputLeds_[static_cast<std::size_t>(n - 1)], test_.InputLamp(n));
}

// Touches a lamp only when its state differs, which spares the sixteen lamps a needless switch ten
// times a second.
void TestPortixDialog::UpdateLed(wxLed* led, bool on)
{
    if (led->IsOn() != on)
        led->Switch(on);
}

} // namespace talvex
