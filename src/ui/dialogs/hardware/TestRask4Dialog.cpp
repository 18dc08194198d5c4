/*
 * Builds the Rask4 test window, with three gauges above a grid of key lamps, and refreshes it from
 * test_ every 50 ms. The constructor creates the controls through two small helpers and starts the
 * timer. Ticks are ignored until ShowModal has begun the test and entered the modal loop. Each
 * tick advances test_ once, then copies its lamp states and its feed, selector and spindle values
 * to the controls. The lamps are kept in the map leds_ under their pin number.
 */
#include "ui/dialogs/hardware/TestRask4Dialog.h"

#include "ui/dialogs/hardware/ModuleTestEnd.h"
#include "ui/widgets/AngularMeter.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

TestRask4Dialog::TestRask4Dialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : timer_(this)
{
    Create(parent, id, UiText("Rask4 test"), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);

    // Creates the lamp and also records it under its pin, so a lamp made here is at once known to
    // KeyLed and OnTimer. A second call for the same pin would replace the first entry.
    auto makeLed = [&](int pin) {
        auto* led =
            new wxLed(panel, wxID_ANY, wxColour(128, 128, 128), wxColour(255, 64, 0), wxColour(64, 0, 0));
        led->SetMinSize(wxSize(16, 16));
        led->SwitchOff();
        leds_[pin] = led;
        return led;
    };
    // A gauge starts at its lowest value, which is 1 for the selector and 0 for the feed and
    // spindle. Those two sweep 225 - (-45) = 270 degrees, the selector only 180.
    auto makeGauge = [&](int low, int high, int start, int end) {
        auto* gauge = new kwxAngularMeter(panel, wxID_ANY, wxDefaultPosition,
                                          panel->ConvertDialogToPixels(wxSize(35, 35)));
        gauge->SetRange(low, high);
        gauge->SetAngle(start, end);
        gauge->SetNumSectors(1);
        gauge->SetSectorColor(0, wxColour(255, 255, 255));
        gauge->DrawCurrent(true);
        gauge->SetValue(low);
        return gauge;
    };

    auto* gauges = new wxFlexGridSizer(3, 0, 0);
    feed_ = makeGauge(0, 100, -45, 225);
    selector_ = makeGauge(1, 8, 0, 180);
    spindle_ = makeGauge(0, 100, -45, 225);
    for (kwxAngularMeter* gauge : {feed_, selector_, spindle_})
        gauges->Add(gauge, 1, wxALL | wxALIGN_CENTER, 5);
    // The sizer fills its three columns row by row. The gauges take the first row and the two
    // spacers the first two cells of the next, which puts lamp 6 under the spindle gauge.
    gauges->AddStretchSpacer();
    gauges->AddStretchSpacer();
    gauges->Add(makeLed(6), 1, wxALL | wxALIGN_CENTER, 5);
    column->Add(gauges, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The key lamps as the keys stand on the module; 0 leaves a cell empty.
    const int keys[5][4] = {{11, 12, 1, 10}, {9, 8, 37, 36}, {0, 32, 0, 34}, {31, 0, 30, 0}, {0, 33, 0, 35}};
    auto* grid = new wxFlexGridSizer(4, panel->ConvertDialogToPixels(wxSize(0, 10)).y, 0);
    for (const auto& row : keys)
        for (int pin : row) {
            // An empty cell still needs a spacer, otherwise the lamps after it would move one cell
            // to the left.
            if (pin == 0)
                grid->AddStretchSpacer();
            else
                grid->Add(makeLed(pin), 1, wxALL | wxALIGN_CENTER, 5);
        }
    for (std::size_t i = 0; i < 4; ++i)
        grid->AddGrowableCol(i);
    for (std::size_t i = 0; i < 5; ++i)
        grid->AddGrowableRow(i);
    column->Add(grid, 1, wxALL | wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    // The button belongs to the panel, but its click is a command event and travels up to the
    // dialog, whose standard handling of wxID_OK ends the modal loop.
    buttons->AddButton(new wxButton(panel, wxID_OK, UiText("Done")));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panel->SetSizer(column);
    column->Fit(panel);
    column->SetSizeHints(panel);
    sizer->Add(panel, 1, wxALL | wxEXPAND, 0);
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    Bind(wxEVT_TIMER, &TestRask4Dialog::OnTimer, this, timer_.GetId());
    timer_.Start(50);
}

// A dialog destroyed without a run was never given a module: stopping the poll is all.
TestRask4Dialog::~TestRask4Dialog()
{
    timer_.Stop();
}

int TestRask4Dialog::ShowModal(std::uint32_t moduleId)
{
    // The test must have begun before the guard exists and before the loop lets OnTimer call Tick.
    // The guard is destroyed on the way out, after the loop's result is known.
    test_.Begin(moduleId);
    ModuleTestEnd<Rask4Test> end(timer_, test_);
    return wxDialog::ShowModal();
}

wxLed* TestRask4Dialog::KeyLed(int pin) const
{
    // find is used because operator[] would insert a null lamp for an unknown pin and cannot be
    // called in a const method.
    const auto it = leds_.find(pin);
    return it == leds_.end() ? nullptr : it->second;
}

void TestRask4Dialog::OnTimer(wxTimerEvent&)
{
    if (test_.Ended() || !IsModal())
        return;
    test_.Tick();
    // at throws for a pin without a lamp, so each pin in kKeyPins must be in the key table of the
    // constructor or, like 6, have its own makeLed call.
    for (int pin : Rask4Test::kKeyPins)
        UpdateLed(leds_.at(pin), test_.Lamp(pin));
    feed_->SetValue(test_.FeedGauge());
    selector_->SetValue(test_.SelectorGauge());
    spindle_->SetValue(test_.SpindleGauge());
}

void TestRask4Dialog::UpdateLed(wxLed* led, bool on)
{
    if (led->IsOn() != on)
        led->Switch(on);
}

} // namespace talvex
