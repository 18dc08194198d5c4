#pragma once
// "Open file": a small modeless window with a gauge, a remaining-time estimate and Abort, shown
// while a long run-through of the main window's interpreter, or a picture's decoding, holds the
// GUI thread. Its owner stays disabled from Show until the window is finished. GUI thread only.
#include "core/ProgressEstimate.h"

#include <cstdint>
#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

namespace talvex {

class ProgressDialog : public wxDialog {
public:
    explicit ProgressDialog(wxWindow* owner, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, WallSeconds clock = {});
    ~ProgressDialog() override;

    // Disables the owner, then shows or hides without a modal loop.
    bool Show(bool show = true) override;
    void SetMessage(const wxString& text);
    void SetRange(std::int64_t range);
    // Gauge, estimate once per second, one round of pending events; false once aborted.
    using wxDialog::Update;
    bool Update(int value);
    // Enables the owner and destroys the window.
    void Finish();

    bool IsAborted() const { return aborted_; }
    wxButton* AbortButton() const { return abortButton_; }
    wxStaticText* RemainingLabel() const { return remainingLabel_; }
    wxGauge* Gauge() const { return gauge_; }

private:
    wxGauge* gauge_ = nullptr;
    wxStaticText* messageLabel_ = nullptr;
    wxStaticText* remainingLabel_ = nullptr;
    wxButton* abortButton_ = nullptr;
    wxWindow* owner_ = nullptr;
    ProgressEstimate estimate_;
    bool aborted_ = false;
};

} // namespace talvex
