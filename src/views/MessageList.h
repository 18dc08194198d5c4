#pragma once
// The operator's message list window and its mirrors.
//
// MessageList shows the core's ring of the last 100 lines (core/MessageList.h) in a virtual
// one-column list, newest at the bottom. MessageMirror shows the same rows elsewhere and holds no
// lines of its own. Both are GUI-thread windows; only AddLine and Clear may come from other
// threads, and their window work waits for UpdateDisplay (the main poll).
#include "core/MessageList.h"

#include <memory>
#include <string_view>
#include <wx/listctrl.h>

namespace talvex {

class MessageMirror;

class MessageList : public wxListCtrl {
public:
    // The report, virtual, no-header and single-selection styles are always added.
    MessageList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxASCII_STR(wxListCtrlNameStr));
    // Withdraws the list as target of Print (a Print in progress finishes first) and leaves its
    // mirrors without source.
    ~MessageList() override;

    // Any thread.
    void AddLine(std::string_view text) { ring_->AddLine(text); }
    void Clear() { ring_->Clear(); }
    bool IsUpdatePending() const { return ring_->IsUpdatePending(); }
    // GUI thread: shows what other threads stored and updates the mirrors.
    virtual void UpdateDisplay() { ring_->UpdateDisplay(); }

    // Makes this list the target of Print until it is destroyed.
    void RegisterForPrint() { RegisterMessageList(ring_.get()); }

    int Count() const { return ring_->Count(); }
    // The width the single column should have.
    int WantedColumnWidth() const { return ring_->ColumnWidth(); }

    // The text of a row (0 = oldest); the column is ignored.
    wxString OnGetItemText(long item, long column) const override;

private:
    friend class MessageMirror;

    // The window side of the ring.
    class Display final : public MessageListDisplay {
    public:
        explicit Display(MessageList& list) : list_(list) {}
        int TextWidth(const std::string& text) override;
        int PresentColumnWidth() override;
        void SetColumnWidth(int width) override;
        void SetRowCount(int rows) override;
        void EnsureVisible(int row) override;
        void Repaint() override;
        void UpdateMirrors() override;

    private:
        MessageList& list_;
    };

    void Unlink(MessageMirror* mirror);

    Display display_{*this};
    std::unique_ptr<MessageRing> ring_;
    MessageMirror* firstMirror_ = nullptr;
};

class MessageMirror : public wxListCtrl {
public:
    MessageMirror(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = wxASCII_STR(wxListCtrlNameStr));
    // Leaves its list's mirror chain: the list never reaches a destroyed mirror.
    ~MessageMirror() override;

    // Shows that list (null: none) and puts the mirror at the front of its chain.
    void Attach(MessageList* list);
    // Copies the source's row count and column width and repaints.
    void UpdateFromSource();
    MessageList* Source() const { return source_; }

    wxString OnGetItemText(long item, long column) const override;

private:
    friend class MessageList;

    MessageList* source_ = nullptr;
    MessageMirror* next_ = nullptr;
};

} // namespace talvex
