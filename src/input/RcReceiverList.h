#pragma once
// The receivers of one USB device driver, in insertion order. Changes and the queuing of clones
// share a lock: the GUI thread changes the list while the reader thread posts.
#include <mutex>
#include <vector>

class wxEvtHandler;

namespace talvex {

class RCEvent;

class RcReceiverList {
public:
    struct RcReceiver {
        wxEvtHandler* handler = nullptr;
        bool enabled = false;
    };

    void Clear();
    // Appends the handler, disabled; the new count, which is the 1-based position of the entry.
    int Add(wxEvtHandler* handler);
    // False when the position is outside 1..count.
    bool Remove(int position);
    // Removes the first entry with this handler; false when there is none.
    bool Remove(wxEvtHandler* handler);
    // The first entry with this handler; a null or unknown handler changes nothing.
    void Enable(bool on, wxEvtHandler* handler);
    // Queues a clone to every enabled entry that has a handler.
    void Post(const RCEvent& event) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<RcReceiver> list_;
};

} // namespace talvex
