#pragma once
// The MDI window: one entry line whose lines go, upper-cased, to the execute callback, and
// "Stop MDI Command" for the stop callback. Up and Down walk the last 20 lines, Escape hides
// the window. It runs nothing, checks no right and shows no message itself; the lines' rules
// live in MdiLines. Modeless, on top of its parent, which it lives as long as.
#include "ui/operation/MdiLines.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxButton;

namespace talvex {

class myTextCtrl;

class MdiDialog : public wxDialog {
public:
    static constexpr int kMaxWidth = 600;

    // The id is not used. The size is kept between the fitted size and kMaxWidth wide, at the
    // fitted height.
    MdiDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    void SetCallbacks(std::function<void(const std::string&)> execute, std::function<void()> stop);
    void EnableInput(bool enable);
    void EnableStop(bool enable);
    // Shown, the entry line with the keyboard focus.
    void ShowWithFocus();

    myTextCtrl* Entry() const { return entry_; }
    wxButton* StopButton() const { return stop_; }
    const MdiLines& Lines() const { return lines_; }

private:
    void OnTextEnter(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShow(wxShowEvent& event);
    void FixSize(const wxSize& size);

    myTextCtrl* entry_ = nullptr;
    wxButton* stop_ = nullptr;
    MdiLines lines_;
    bool refocus_ = false;
    bool sizeFixedShown_ = false;
    std::function<void(const std::string&)> execute_;
    std::function<void()> stopCallback_;
};

} // namespace talvex
