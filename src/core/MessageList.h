#pragma once
// The operator's message list: the last 100 lines given to Print, newest last.
//
// Any thread may add lines. Window work, text measurement included, happens only in the GUI thread
// (the thread that built the list): a line stored by another thread raises the update-pending
// flag, and the GUI thread's poll measures it and brings the window up to date with UpdateDisplay.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace talvex {

// The window side of the list, implemented by the control that shows it. Every call comes from
// the GUI thread while the list holds its lock.
class MessageListDisplay {
public:
    virtual ~MessageListDisplay() = default;
    virtual int TextWidth(const std::string& text) = 0; // pixels in the list's font
    virtual int PresentColumnWidth() = 0;
    virtual void SetColumnWidth(int width) = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual void EnsureVisible(int row) = 0;
    virtual void Repaint() = 0;
    virtual void UpdateMirrors() = 0; // the mirror lists copy row count and column width
};

class MessageRing {
public:
    static constexpr int kCapacity = 100;
    static constexpr int kWidthMargin = 10; // pixels beside the text
    static constexpr char kClearCharacter = '\f';

    MessageRing();  // the calling thread is the GUI thread
    ~MessageRing(); // withdraws the registration as the target of Print
    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;

    // GUI thread: attaches the window (null detaches) and shows the stored lines; the column starts
    // at its present width, widened for the lines stored so far.
    void SetDisplay(MessageListDisplay* display);

    // Any thread. A text starting with a form feed empties the list and is not stored. A line from
    // another thread is measured for the column when the GUI thread shows it.
    void AddLine(std::string_view text);
    // Any thread. Empties the list; the column keeps its width. From another thread the window
    // follows at the next poll.
    void Clear();

    bool IsUpdatePending() const { return updatePending_.load(std::memory_order_acquire); }
    // GUI thread: brings the window up to date and clears the pending flag.
    void UpdateDisplay();

    // Text of a row (0 = oldest shown); empty for a row that is not stored.
    std::string LineAt(int row) const;
    int Count() const;
    int ColumnWidth() const;
    bool IsGuiThread() const { return std::this_thread::get_id() == guiThread_; }

private:
    // GUI thread, under the lock: widens the column for the lines not measured yet.
    bool MeasureNewLines();

    const std::thread::id guiThread_;
    mutable std::recursive_mutex mutex_; // re-entrant: Clear runs UpdateDisplay under it
    int count_ = 0;
    int head_ = 0; // ring index of the oldest line
    int columnWidth_ = 0;
    int unmeasured_ = 0; // newest lines stored without being measured
    std::atomic<bool> updatePending_{false};
    std::array<std::string, kCapacity> lines_;
    MessageListDisplay* display_ = nullptr;
};

// Logs the text as it stands (not as a format) and adds it to the registered list. Any thread.
void Print(std::string_view text);

// Makes the list the target of Print (null: no list). The list withdraws itself when destroyed;
// a Print running at that moment finishes first.
void RegisterMessageList(MessageRing* list);

} // namespace talvex
