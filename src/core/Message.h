#pragma once

#include "core/LinkedList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace talvex {

class MailBox;

// A record passed between threads: sent into a mailbox, taken by its receiver, replied to the
// sender's mailbox. After Send only the receiver touches it until it replies.
class Message : public LinkedNode {
public:
    enum State : std::int32_t { kNew = 0, kSent = 1, kReceived = 2 };

    Message() = default;
    // A copy is a new message (no sender, no receiver, not queued).
    Message(const Message&) : LinkedNode() {}
    Message& operator=(const Message&) { return *this; }
    // Destroying a message that still sits in a mailbox is fatal.
    ~Message() override;

    // Sends from one mailbox to another; the message must not be queued already. A mailbox
    // that was closed hands the message straight back to the sender's mailbox unread.
    void Send(MailBox* from, MailBox* to);
    // Sends a received message back to its sender.
    void Reply();

    MailBox* Sender() const { return sender_; }
    MailBox* Receiver() const { return receiver_; }
    State GetState() const { return state_.load(); }
    // Whether the last Send came back from a closed mailbox without being received.
    bool WasReturnedUnread() const { return returnedUnread_; }

private:
    friend class MailBox;
    MailBox* sender_ = nullptr;
    MailBox* receiver_ = nullptr;
    std::atomic<State> state_{kNew};
    bool returnedUnread_ = false;
};

// A first-in first-out queue of messages that one thread waits on.
class MailBox {
public:
    MailBox() = default;
    MailBox(const MailBox&) = delete;
    MailBox& operator=(const MailBox&) = delete;
    ~MailBox();

    // Takes the first message, waiting for as long as none arrives; the message becomes
    // received. Never returns nullptr.
    Message* WaitForMessage();
    bool IsEmpty() const;

    // From now on every message sent here goes straight back to its sender unread, and the
    // ones still queued are handed back the same way. Used when the reader stops reading.
    void Close();
    bool IsClosed() const;

private:
    friend class Message;
    // Appends under the lock and wakes one waiter; false when the mailbox is closed.
    bool Post(Message* message);

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    LinkedList queue_;
    bool closed_ = false;
};

} // namespace talvex
