#include "core/MessageList.h"

#include "core/Logging.h"

#include <algorithm>
#include <condition_variable>

namespace talvex {
namespace {

// The list Print writes to. A Print in progress holds a use count, and the target is only
// replaced once no Print uses it, so a destroyed list is never reached.
struct PrintTarget {
    std::mutex mutex;
    std::condition_variable idle;
    MessageRing* list = nullptr;
    int inUse = 0;
};

PrintTarget& ThePrintTarget()
{
    static PrintTarget target;
    return target;
}

void ReplaceTarget(MessageRing* expected, MessageRing* next, bool onlyIfExpected)
{
    PrintTarget& target = ThePrintTarget();
    std::unique_lock lock(target.mutex);
    if (onlyIfExpected && target.list != expected)
        return;
    target.idle.wait(lock, [&] { return target.inUse == 0; });
    target.list = next;
}

} // namespace

MessageRing::MessageRing() : guiThread_(std::this_thread::get_id()) {}

MessageRing::~MessageRing()
{
    ReplaceTarget(this, nullptr, true);
}

void MessageRing::SetDisplay(MessageListDisplay* display)
{
    std::lock_guard lock(mutex_);
    display_ = display;
    if (display_ != nullptr && IsGuiThread()) {
        // Lines stored before the window existed were never measured.
        columnWidth_ = display_->PresentColumnWidth();
        unmeasured_ = count_;
        UpdateDisplay();
    }
}

bool MessageRing::MeasureNewLines()
{
    bool grown = false;
    if (display_ != nullptr) {
        for (int row = count_ - std::min(unmeasured_, count_); row < count_; ++row) {
            const int width = display_->TextWidth(LineAt(row)) + kWidthMargin;
            if (width > columnWidth_) {
                columnWidth_ = width;
                grown = true;
            }
        }
        unmeasured_ = 0;
    }
    return grown;
}

void MessageRing::AddLine(std::string_view text)
{
    if (!text.empty() && text.front() == kClearCharacter) {
        Clear();
        return;
    }
    const bool gui = IsGuiThread();
    std::string line(text); // our own copy: nothing is shared with the calling thread
    std::lock_guard lock(mutex_);
    if (count_ == kCapacity) {
        // The oldest line drops off; the row count stays.
        lines_[static_cast<std::size_t>(head_)] = std::move(line);
        head_ = (head_ + 1) % kCapacity;
    } else {
        lines_[static_cast<std::size_t>(count_)] = std::move(line);
        ++count_;
    }
    unmeasured_ = std::min(unmeasured_ + 1, kCapacity);
    MessageListDisplay* const display = display_;
    const bool show = gui && display != nullptr;
    if (show) {
        // Lines stored by other threads since the last update are measured and shown now too,
        // as this call clears the pending flag.
        const bool grown = MeasureNewLines();
        display->SetRowCount(count_);
        display->EnsureVisible(count_ - 1);
        if (grown)
            display->SetColumnWidth(columnWidth_);
        if (count_ == kCapacity)
            display->Repaint();
        display->UpdateMirrors();
    }
    updatePending_.store(!show, std::memory_order_release);
}

void MessageRing::Clear()
{
    std::lock_guard lock(mutex_);
    count_ = 0;
    head_ = 0;
    unmeasured_ = 0;
    if (IsGuiThread() && display_ != nullptr) {
        columnWidth_ = display_->PresentColumnWidth();
        UpdateDisplay();
    } else {
        // The window still shows the old rows: the next poll must empty it.
        updatePending_.store(true, std::memory_order_release);
    }
}

void MessageRing::UpdateDisplay()
{
    if (!IsGuiThread())
        return;
    std::lock_guard lock(mutex_);
    updatePending_.store(false, std::memory_order_release);
    if (display_ == nullptr)
        return;
    MeasureNewLines();
    display_->SetRowCount(count_);
    if (count_ > 0)
        display_->EnsureVisible(count_ - 1);
    if (display_->PresentColumnWidth() != columnWidth_)
        display_->SetColumnWidth(columnWidth_);
    display_->Repaint();
    display_->UpdateMirrors();
}

std::string MessageRing::LineAt(int row) const
{
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= count_)
        return {};
    return lines_[static_cast<std::size_t>((head_ + row) % kCapacity)];
}

int MessageRing::Count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

int MessageRing::ColumnWidth() const
{
    std::lock_guard lock(mutex_);
    return columnWidth_;
}

void RegisterMessageList(MessageRing* list)
{
    ReplaceTarget(nullptr, list, false);
}

void Print(std::string_view text)
{
    WriteLogLine(text);
    PrintTarget& target = ThePrintTarget();
    MessageRing* list = nullptr;
    {
        std::lock_guard lock(target.mutex);
        if (target.list == nullptr)
            return;
        list = target.list;
        ++target.inUse;
    }
    struct Release {
        PrintTarget& target;
        ~Release()
        {
            {
                std::lock_guard lock(target.mutex);
                --target.inUse;
            }
            target.idle.notify_all();
        }
    } release{target};
    list->AddLine(text);
}

} // namespace talvex
