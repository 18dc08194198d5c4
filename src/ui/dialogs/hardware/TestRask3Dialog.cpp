/*
 * Builds the handwheel test window and copies the state of test_ to its lamps and gauge on each
 * timer tick. The constructor creates the controls and already starts the timer, but OnTimer does
 * nothing until ShowModal has begun the test and the modal loop is running. Each tick first
 * advances test_ and then reads the lamps, the greying of the enable lamp and the wheel position
 * from it. The lamps are found by key pin in leds_, which the layout table in the constructor
 * fills.
 */
#include "ui/dialogs/hardware/TestRask3Dialog.h"

#include "ui/dialogs/hardware/ModuleTestEnd.h"
#include "ui/widgets/AngularMeter.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

namespace {

// The lamps in the order a poll updates them.
constexpr std::array<int, 11> kRask3LampOrder = {9, 10, 2, 8, 3, 1, 4, 5, 6, 11, 12};

} // namespace

TestRask3Dialog::TestRask3Dialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : timer_(this)
{
    Create(parent, id, UiText("Handwheel test"), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxGridBagSizer(10, 10);

    gauge_ = new kwxAngularMeter(panel, wxID_ANY, wxDefaultPosition, wxSize(86, 89));
    // The angles span 270 - (-90) = 360 degrees, so the 400 values from 0 to 399 share one full
    // turn of the dial.
    gauge_->SetRange(0, 399);
    gauge_->SetAngle(-90, 270);
    gauge_->SetNumSectors(1);
    gauge_->SetSectorColor(0, wxColour(255, 255, 255));
    gauge_->DrawCurrent(false);
    gauge_->SetValue(0);
    grid->Add(gauge_, wxGBPosition(0, 0), wxGBSpan(1, 3), wxALL | wxALIGN_CENTER, 5);

    // Where each key's lamp stands: (row, column, columns spanned), laid out as on the module.
    struct Place {
        int pin, row, column, span;
    };
    // Every pin in kRask3LampOrder needs a place here, as does kEnableKey, because OnTimer uses
    // those entries of leds_ without a null check. Slots 0 and 7 get no lamp and stay null.
    const Place places[] = {{6, 0, 3, 1},  {9, 1, 0, 1}, {10, 1, 1, 1}, {11, 1, 2, 1},
                            {12, 1, 3, 1}, {2, 2, 0, 2}, {8, 2, 2, 2},  {3, 3, 0, 1},
                            {1, 3, 3, 1},  {4, 4, 0, 2}, {5, 4, 2, 2}};
    const wxColour grey(128, 128, 128), redOn(255, 64, 0), redOff(64, 0, 0), yellowOn(255, 255, 0),
        yellowOff(64, 64, 0);
    for (const Place& place : places) {
        const bool red = place.pin == Rask3Test::kEnableKey;
        auto* led = new wxLed(panel, wxID_ANY, grey, red ? redOn : yellowOn, red ? redOff : yellowOff);
        led->SetMinSize(wxSize(16, 16));
        led->SwitchOff();
        leds_[static_cast<std::size_t>(place.pin)] = led;
        grid->Add(led, wxGBPosition(place.row, place.column), wxGBSpan(1, place.span), wxALL | wxALIGN_CENTER,
                  5);
    }
    panel->SetSizer(grid);
    grid->Fit(panel);
    grid->SetSizeHints(panel);
    sizer->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    FinishModuleTestLayout(*this, sizer);

    Bind(wxEVT_TIMER, &TestRask3Dialog::OnTimer, this, timer_.GetId());
    timer_.Start(50);
}

// A dialog destroyed without a run was never given a module: stopping the poll is all.
TestRask3Dialog::~TestRask3Dialog()
{
    timer_.Stop();
}

int TestRask3Dialog::ShowModal(std::uint32_t moduleId)
{
    // Begin comes before the guard, so the guard only ever ends a test that was begun. As a local,
    // it is destroyed after the modal loop has returned, or when an exception leaves it.
    test_.Begin(moduleId);
    ModuleTestEnd<Rask3Test> end(timer_, test_);
    return wxDialog::ShowModal();
}

wxLed* TestRask3Dialog::KeyLed(int pin) const
{
    // Pins outside 0 to 12 give null, and so do 0 and 7, whose slots are empty; callers must check
    // the result.
    return pin >= 0 && pin < static_cast<int>(leds_.size()) ? leds_[static_cast<std::size_t>(pin)] : nullptr;
}

void TestRask3Dialog::OnTimer(wxTimerEvent&)
{
    // The timer has run since construction, so ticks can arrive before the modal loop starts or
    // after the test has ended.
    if (test_.Ended() || !IsModal())
        return;
    test_.Tick();
    for (int pin : kRask3LampOrder)
        UpdateLed(leds_[static_cast<std::size_t>(pin)], test_.Lamp(pin));
    leds_[Rask3Test::kEnableKey]->Enable(!test_.EnableLampGreyed());
    gauge_->SetValue(test_.WheelGauge());
}

void TestRask3Dialog::UpdateLed(wxLed* led, bool on)
{
    // Switching only on a difference leaves unchanged lamps alone instead of setting them again 20
    // times a second.
    if (led->IsOn() != on)
        led->Switch(on);
}

} // namespace talvex
