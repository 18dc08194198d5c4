/*
 * Guards one vector with one mutex, so a post works on the list as it stood before or after a
 * change, not during one. An added entry receives nothing until it is enabled.
 */
#include "input/RcReceiverList.h"

#include "input/RCEvent.h"

#include <algorithm>

namespace talvex {

void RcReceiverList::Clear()
{
    std::lock_guard lock(mutex_);
    list_.clear();
}

int RcReceiverList::Add(wxEvtHandler* handler)
{
    std::lock_guard lock(mutex_);
    list_.push_back({handler, false});
    return static_cast<int>(list_.size());
}

bool RcReceiverList::Remove(int position)
{
    std::lock_guard lock(mutex_);
    if (position < 1 || position > static_cast<int>(list_.size()))
        return false;
    // Position 1 is index 0. Later entries move down by one, so a position kept for one of them no
    // longer matches.
    list_.erase(list_.begin() + (position - 1));
    return true;
}

bool RcReceiverList::Remove(wxEvtHandler* handler)
{
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(list_.begin(), list_.end(), [&](const RcReceiver& r) { return r.handler == handler; });
    if (it == list_.end())
        return false;
    list_.erase(it);
    return true;
}

void RcReceiverList::Enable(bool on, wxEvtHandler* handler)
{
    if (!handler)
        return;
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(list_.begin(), list_.end(), [&](const RcReceiver& r) { return r.handler == handler; });
    if (it != list_.end())
        it->enabled = on;
}

void RcReceiverList::Post(const RCEvent& event) const
{
    std::lock_guard lock(mutex_);
    // wxQueueEvent takes ownership of the event it is given, so each receiver needs a clone of its
    // own.
    for (const RcReceiver& r : list_)
        if (r.handler && r.enabled)
            wxQueueEvent(r.handler, event.Clone());
}

int RcReceiverList::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(list_.size());
}

} // namespace talvex
