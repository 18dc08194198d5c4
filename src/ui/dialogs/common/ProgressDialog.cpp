/*
 * Shows a progress window that runs without a modal loop, so the working code keeps control and
 * has to call Update again and again. Each Update feeds the value to the estimate and the gauge,
 * then lets pending events run, which is how a click on Abort gets through. Abort and the close
 * box just set a flag, which the caller learns from Update's result. The working code ends the
 * window with Finish, which gives the owner back its input.
 */
#include "ui/dialogs/common/ProgressDialog.h"

#include "ui/widgets/UiText.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The gauge counts in int; a range beyond that is scaled down.
int GaugeValue(std::int64_t value)
{
    // Limits the value to 0..2147483647: -5 gives 0 and 5000000000 gives 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7fffffff));
}

} // namespace

ProgressDialog::ProgressDialog(wxWindow* owner, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               WallSeconds clock)
    : wxDialog(owner, id, UiText("Open file"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      owner_(owner), estimate_(100, clock ? clock : SystemWallSeconds())
{
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    messageLabel_ = new wxStaticText(panel, wxID_ANY, UiText("Building toolpath..."));
    gauge_ = new wxGauge(panel, wxID_ANY, 100);
    gauge_->SetMinSize(wxSize(200, -1));
    remainingLabel_ = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(ProgressEstimate::InitialText()));
    abortButton_ = new wxButton(panel, wxID_ANY, UiText("Abort"));
    abortButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { aborted_ = true; });
    for (wxWindow* control : std::initializer_list<wxWindow*>{messageLabel_, gauge_, remainingLabel_})
        sizer->Add(control, 0, wxALL | wxEXPAND, 5);
    sizer->Add(abortButton_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panel->SetSizer(sizer);
    sizer->SetSizeHints(this);
    Fit();
    CentreOnParent();
    // Closing the window counts as Abort; the window stays until its owner finishes it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { aborted_ = true; });
}

ProgressDialog::~ProgressDialog()
{
    if (owner_)
        owner_->Enable(true);
}

bool ProgressDialog::Show(bool show)
{
    if (owner_)
        owner_->Enable(false);
    return wxDialog::Show(show);
}

void ProgressDialog::SetMessage(const wxString& text)
{
    messageLabel_->SetLabel(text);
}

void ProgressDialog::SetRange(std::int64_t range)
{
    estimate_.SetRange(range);
    // The gauge's range is kept at 1 or more, so a range of 0 or below gives 1, while the estimate
    // receives the number as it came.
    gauge_->SetRange(std::max(1, GaugeValue(range)));
}

bool ProgressDialog::Update(int value)
{
    // An empty text means there is nothing new to show, so the label keeps its last one.
    const std::string remaining = estimate_.Update(value);
    if (!remaining.empty())
        remainingLabel_->SetLabel(wxString::FromUTF8(remaining));
    gauge_->SetValue(std::min(GaugeValue(value), gauge_->GetRange()));
    // The flag is read after this call, so an Abort handled here counts in the same Update. The
    // argument true makes a nested call return quietly instead of raising an assertion.
    if (wxTheApp)
        wxTheApp->Yield(true);
    return !aborted_;
}

void ProgressDialog::Finish()
{
    if (owner_)
        owner_->Enable(true);
    // Cleared so that the destructor, which may run later because Destroy defers the deletion of a
    // top-level window, does not enable the owner a second time.
    owner_ = nullptr;
    Destroy();
}

} // namespace talvex
