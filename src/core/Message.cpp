#include "core/Message.h"

#include "core/Assert.h"

#include <utility>

namespace talvex {

Message::~Message()
{
    Assert(!IsLinked(), "Message destroyed while queued in a mailbox");
}

void Message::Send(MailBox* from, MailBox* to)
{
    Assert(state_.load() != kSent, "Message::Send() state error");
    Assert(to != nullptr, "Message::Send() without receiver");
    sender_ = from;
    receiver_ = to;
    returnedUnread_ = false;
    state_.store(kSent);
    if (to->Post(this)) {
        return;
    }
    // The receiver stopped reading: hand the message back so that nobody waits for ever.
    Assert(from != nullptr, "Message::Send() to a closed mailbox");
    std::swap(sender_, receiver_);
    returnedUnread_ = true;
    Assert(from->Post(this), "Message::Send() to a closed mailbox");
}

void Message::Reply()
{
    Assert(state_.load() == kReceived, "Message::Reply() state error");
    Send(receiver_, sender_);
}

MailBox::~MailBox()
{
    // Messages still queued belong to their senders; unlink them so none points in here.
    std::lock_guard lock(mutex_);
    while (queue_.PopFirst() != nullptr) {
    }
}

Message* MailBox::WaitForMessage()
{
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return !queue_.IsEmpty(); });
    auto* message = static_cast<Message*>(queue_.PopFirst());
    lock.unlock();
    message->state_.store(Message::kReceived);
    return message;
}

bool MailBox::IsEmpty() const
{
    std::lock_guard lock(mutex_);
    return queue_.IsEmpty();
}

bool MailBox::Post(Message* message)
{
    // Signalled under the lock: the woken reader may free this mailbox as soon as it has the message.
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    queue_.AddTail(message);
    condition_.notify_one();
    return true;
}

void MailBox::Close()
{
    LinkedList pending;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        while (LinkedNode* node = queue_.PopFirst()) {
            pending.AddTail(node);
        }
    }
    while (auto* message = static_cast<Message*>(pending.PopFirst())) {
        // Still in the sent state: send it back to where it came from, unread.
        MailBox* back = message->sender_;
        Assert(back != nullptr, "MailBox::Close() cannot return a message");
        std::swap(message->sender_, message->receiver_);
        message->returnedUnread_ = true;
        Assert(back->Post(message), "MailBox::Close() cannot return a message");
    }
}

bool MailBox::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace talvex
