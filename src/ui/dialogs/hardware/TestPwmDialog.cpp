/*
 * Builds a dialog with one slider from 0 to 100 and sends its position to test_ as a percentage.
 * Nothing is sent while the window is being built. After that, each scroll or slider event ends in
 * SetPercent, so the output follows the thumb while it is still being dragged. The handlers keep
 * no state of their own. They read the slider afresh, so the events may come in any order or more
 * than once.
 */
#include "ui/dialogs/hardware/TestPwmDialog.h"

#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>

namespace talvex {

namespace {

const wxWindowID ID_SLIDER1 = wxWindow::NewControlId();
const wxWindowID ID_PANEL1 = wxWindow::NewControlId();

} // namespace

TestPwmDialog::TestPwmDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // test_ is already constructed here, because members are set up before the constructor body
    // runs; Create then makes the actual window in a second step.
    Create(parent, id, UiText("Test PWM output"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
    // The slider's own range is the only limit this dialog puts on the percentage, so widening it
    // would pass larger values straight to SetPercent.
    slider_ = new wxSlider(panel_, ID_SLIDER1, 0, 0, 100, wxDefaultPosition,
                           wxSize(panel_->ConvertDialogToPixels(wxSize(133, -1)).x, -1),
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL,
                           wxDefaultValidator, "ID_SLIDER1");
    slider_->SetTickFreq(10);
    panelSizer->Add(slider_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    panel_->SetSizer(panelSizer);
    panelSizer->Fit(panel_);
    panelSizer->SetSizeHints(panel_);
    sizer->Add(panel_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_CANCEL, UiText("Close")));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    // One movement can raise several of these events and wxEVT_SLIDER as well, so SetPercent may
    // be called repeatedly with the same value.
    const wxEventTypeTag<wxScrollEvent> scrollEvents[] = {
        wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    for (const auto& type : scrollEvents)
        slider_->Bind(type, &TestPwmDialog::OnSliderScrollEvent, this);
    slider_->Bind(wxEVT_SLIDER, &TestPwmDialog::OnSliderScroll, this);
}

// The restore is test_'s: it runs after the windows are gone, on every way out.
TestPwmDialog::~TestPwmDialog() = default;

void TestPwmDialog::OnSliderScroll(wxCommandEvent&)
{
    test_.SetPercent(slider_->GetValue());
}

void TestPwmDialog::OnSliderScrollEvent(wxScrollEvent&)
{
    test_.SetPercent(slider_->GetValue());
}

} // namespace talvex
