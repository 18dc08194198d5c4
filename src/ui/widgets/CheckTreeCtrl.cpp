/*
 * Keeps each item's check state solely as the index of its state image, so the box on screen and
 * the answer of IsChecked cannot differ. Mouse and keyboard handlers lead to ToggleCheck, which
 * changes the state and then sends EVT_CHECKTREE_TOGGLED. SetChecked, Disable and ShowState change
 * items without sending that event.
 */
#include "ui/widgets/CheckTreeCtrl.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace talvex {

wxDEFINE_EVENT(EVT_CHECKTREE_TOGGLED, wxTreeEvent);

namespace {

wxBitmap BoxImage(wxWindow* window, bool checked, bool enabled)
{
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(window);
    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    int flags = checked ? static_cast<int>(wxCONTROL_CHECKED) : 0;
    if (!enabled)
        flags |= wxCONTROL_DISABLED;
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size), flags);
    // The bitmap must be released from the context before it is copied or used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

CheckTreeCtrl::CheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style)
{
    const wxSize box = wxRendererNative::Get().GetCheckBoxSize(this);
    auto* images = new wxImageList(box.x, box.y, true, 4);
    // The order must match the State enum, whose values are used as indexes into this list.
    images->Add(BoxImage(this, false, true));
    images->Add(BoxImage(this, true, true));
    images->Add(BoxImage(this, false, false));
    images->Add(BoxImage(this, true, false));
    // The tree takes ownership of the list and deletes it.
    AssignStateImageList(images);
    Bind(wxEVT_LEFT_DOWN, &CheckTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_TREE_KEY_DOWN, &CheckTreeCtrl::OnKeyDown, this);
}

// Keeps the item enabled or disabled as it was: checking a disabled item gives kDisabledChecked.
void CheckTreeCtrl::SetChecked(const wxTreeItemId& item, bool checked)
{
    const bool enabled = IsItemEnabled(item);
    SetItemState(item, enabled ? (checked ? kChecked : kUnchecked) : (checked ? kDisabledChecked : kDisabledUnchecked));
}

bool CheckTreeCtrl::IsChecked(const wxTreeItemId& item) const
{
    const int state = GetItemState(item);
    return state == kChecked || state == kDisabledChecked;
}

// Keeps the check mark. No method of this class enables the item again.
void CheckTreeCtrl::Disable(const wxTreeItemId& item)
{
    SetItemState(item, IsChecked(item) ? kDisabledChecked : kDisabledUnchecked);
    SetItemTextColour(item, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

bool CheckTreeCtrl::IsItemEnabled(const wxTreeItemId& item) const
{
    const int state = GetItemState(item);
    return state != kDisabledChecked && state != kDisabledUnchecked;
}

void CheckTreeCtrl::ShowState(const wxTreeItemId& item, bool checked, bool partlyChecked)
{
    SetChecked(item, checked || partlyChecked);
    // Red takes precedence over grey, so a disabled item that is partly checked is still shown in
    // red.
    if (IsItemEnabled(item) || partlyChecked)
        SetItemTextColour(item, partlyChecked ? *wxRED : *wxBLACK);
    else
        SetItemTextColour(item, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CheckTreeCtrl::ToggleCheck(const wxTreeItemId& item)
{
    if (!item.IsOk() || !IsItemEnabled(item))
        return;
    SetChecked(item, !IsChecked(item));
    // Sent after the change, so a handler that calls IsChecked gets the new state.
    wxTreeEvent event(EVT_CHECKTREE_TOGGLED, this, item);
    ProcessWindowEvent(event);
}

void CheckTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMSTATEICON)) {
        // The click is not passed on, so hitting a box does not also select the item. This holds
        // for disabled items too, where ToggleCheck does nothing.
        ToggleCheck(item);
        return;
    }
    event.Skip();
}

void CheckTreeCtrl::OnKeyDown(wxTreeEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        // With no focused item the id is invalid and ToggleCheck returns at once.
        ToggleCheck(GetFocusedItem());
        return;
    }
    event.Skip();
}

} // namespace talvex
