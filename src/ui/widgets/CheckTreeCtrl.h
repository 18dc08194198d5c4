#pragma once
// A tree whose items carry check boxes: unchecked, checked, and both disabled. A click on an
// enabled item's box, or Space on the selected item, toggles it and then reports the toggle.
// A partly checked item shows a checked box with a red label.
#include <wx/treectrl.h>

namespace talvex {

wxDECLARE_EVENT(EVT_CHECKTREE_TOGGLED, wxTreeEvent);

class CheckTreeCtrl : public wxTreeCtrl {
public:
    enum State : int { kUnchecked = 0, kChecked = 1, kDisabledUnchecked = 2, kDisabledChecked = 3 };

    CheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);

    void SetChecked(const wxTreeItemId& item, bool checked);
    bool IsChecked(const wxTreeItemId& item) const;
    void Disable(const wxTreeItemId& item);
    bool IsItemEnabled(const wxTreeItemId& item) const;
    // The shown state: a partly checked item gets a checked box and a red label.
    void ShowState(const wxTreeItemId& item, bool checked, bool partlyChecked);
    // Toggles an enabled item's box as a click would, then reports it. Not named Toggle: that
    // one is the tree's expand/collapse, which its own button click and double click call.
    void ToggleCheck(const wxTreeItemId& item);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxTreeEvent& event);
};

} // namespace talvex
