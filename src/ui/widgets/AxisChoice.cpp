/*
 * Carries out the axis-letter list operations on a wxChoice, converting between UTF-8 strings and
 * wxString and between signed and unsigned positions.
 */
#include "ui/widgets/AxisChoice.h"

#include <wx/choice.h>

namespace talvex {

void WxAxisChoice::Clear()
{
    choice_->Clear();
}

int WxAxisChoice::GetCount() const
{
    return static_cast<int>(choice_->GetCount());
}

void WxAxisChoice::Insert(const std::string& text, int position)
{
    choice_->Insert(wxString::FromUTF8(text), static_cast<unsigned>(position));
}

void WxAxisChoice::Delete(int position)
{
    choice_->Delete(static_cast<unsigned>(position));
}

int WxAxisChoice::GetSelection() const
{
    return choice_->GetSelection();
}

void WxAxisChoice::SetSelection(int position)
{
    // A negative position of whatever size becomes wxNOT_FOUND, which leaves the choice with
    // nothing selected.
    choice_->SetSelection(position < 0 ? wxNOT_FOUND : position);
}

std::string WxAxisChoice::GetString(int position) const
{
    return choice_->GetString(static_cast<unsigned>(position)).utf8_string();
}

} // namespace talvex
