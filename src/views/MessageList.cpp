/*
 * Shows the message ring in a virtual list window and repeats it in mirror lists. The ring
 * measures text, sets the row count, scrolls and repaints through Display, while the list fetches
 * a row's text from the ring only when it draws that row. Mirrors form a singly linked chain that
 * starts in the list's firstMirror_; each asks its source for rows, so both ends of the link must
 * be cleared when either window goes.
 */
#include "views/MessageList.h"

#include "views/DisplayText.h"

namespace talvex {
namespace {

constexpr long kMessageListStyle = wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL;

void AddTheColumn(wxListCtrl& list)
{
    list.InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT);
    list.SetColumnWidth(0, list.GetClientSize().GetWidth());
}

} // namespace

MessageList::MessageList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style | kMessageListStyle, validator, name), ring_(std::make_unique<MessageRing>())
{
    // The column must exist before the ring gets its display, because Display reads and sets the
    // width of column 0.
    AddTheColumn(*this);
    ring_->SetDisplay(&display_);
    ring_->Clear();
}

MessageList::~MessageList()
{
    for (MessageMirror* mirror = firstMirror_; mirror != nullptr;) {
        // The successor is read before the link is cleared. A mirror left with a null source_
        // skips Unlink in its own destructor.
        MessageMirror* const next = mirror->next_;
        mirror->source_ = nullptr;
        mirror->next_ = nullptr;
        mirror = next;
    }
    firstMirror_ = nullptr;
    ring_->SetDisplay(nullptr);
    ring_.reset(); // withdraws the Print registration
}

wxString MessageList::OnGetItemText(long item, long) const
{
    return DisplayString(ring_->LineAt(static_cast<int>(item)));
}

int MessageList::Display::TextWidth(const std::string& text)
{
    return list_.GetTextExtent(DisplayString(text)).GetWidth();
}

int MessageList::Display::PresentColumnWidth()
{
    return list_.GetColumnWidth(0);
}

void MessageList::Display::SetColumnWidth(int width)
{
    list_.SetColumnWidth(0, width);
}

void MessageList::Display::SetRowCount(int rows)
{
    list_.SetItemCount(rows);
}

void MessageList::Display::EnsureVisible(int row)
{
    list_.EnsureVisible(row);
}

void MessageList::Display::Repaint()
{
    list_.Refresh();
}

void MessageList::Display::UpdateMirrors()
{
    for (MessageMirror* mirror = list_.firstMirror_; mirror != nullptr; mirror = mirror->next_)
        mirror->UpdateFromSource();
}

void MessageList::Unlink(MessageMirror* mirror)
{
    // Walks the links rather than the mirrors, so taking out the head needs no special case: with
    // A before B, removing B writes A's next_, and removing A writes firstMirror_.
    for (MessageMirror** link = &firstMirror_; *link != nullptr; link = &(*link)->next_) {
        if (*link == mirror) {
            *link = mirror->next_;
            break;
        }
    }
    mirror->next_ = nullptr;
    mirror->source_ = nullptr;
}

MessageMirror::MessageMirror(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style | kMessageListStyle, validator, name)
{
    AddTheColumn(*this);
}

MessageMirror::~MessageMirror()
{
    if (source_ != nullptr)
        source_->Unlink(this);
}

void MessageMirror::Attach(MessageList* list)
{
    if (source_ != nullptr)
        source_->Unlink(this);
    source_ = list;
    if (list != nullptr) {
        // An earlier source has been left by now, so next_ belongs to no other chain.
        next_ = list->firstMirror_;
        list->firstMirror_ = this;
    }
    UpdateFromSource();
}

void MessageMirror::UpdateFromSource()
{
    if (source_ == nullptr) {
        SetItemCount(0);
        Refresh();
        return;
    }
    const int rows = source_->GetItemCount();
    SetItemCount(rows);
    // Keeps the newest row in view; an empty list has no row to scroll to.
    if (rows > 0)
        EnsureVisible(rows - 1);
    const int width = source_->WantedColumnWidth();
    if (GetColumnWidth(0) != width)
        SetColumnWidth(0, width);
    Refresh();
}

wxString MessageMirror::OnGetItemText(long item, long column) const
{
    return source_ != nullptr ? source_->OnGetItemText(item, column) : wxString();
}

} // namespace talvex
