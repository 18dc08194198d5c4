#pragma once

#include "core/AxisVector.h"
#include "core/Message.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

namespace talvex {

// The command record of the motion back ends; every field is 0 after construction. Codes 1 to
// 17 belong to the back ends, WorkerThread::kQuitCode ends the worker.
class WorkCmd : public Message {
public:
    std::int32_t code = 0;
    std::int32_t arg1 = 0;
    std::int32_t arg2 = 0;
    // Pointer-sized: some commands carry a text owned by the sender here (an MDI line).
    std::intptr_t arg3 = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    std::int32_t arg4 = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    AxisVector position;

    WorkCmd() = default;
    explicit WorkCmd(std::int32_t code_) : code(code_) {}

    // The sender's text in arg3; the worker copies it before it replies.
    void SetText(const std::string* text) { arg3 = reinterpret_cast<std::intptr_t>(text); }
    const std::string* Text() const { return reinterpret_cast<const std::string*>(arg3); }
};

// A joinable thread that serves synchronous commands: callers post a WorkCmd into the command
// mailbox and block until the worker sends that same record back. A derived class implements
// WorkerLoop: take a command with GetCommand, reply to a short one after executing it and to a
// long one (run, jog, move, homing) before executing it, and return after replying to the quit
// command.
//
// A derived class calls Quit() first thing in its own destructor: its loop must not run on
// members that are already destroyed, nor be called while the object is half destroyed.
// ~WorkerThread calls it too and then it does nothing.
class WorkerThread {
public:
    static constexpr std::int32_t kQuitCode = 6;
    // The interpreter runs in this thread and recurses deeply.
    static constexpr std::size_t kStackSize = 8 * 1024 * 1024;
    // On the scale 0..100 where 50 is normal.
    static constexpr int kPriority = 90;

    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    virtual ~WorkerThread();

    // Starts the thread and waits until it serves commands. Returns whether it runs.
    bool Start();
    // Whether the thread was started and its loop has not ended yet.
    bool IsRunning() const { return running_.load(); }

    // Posts the command and waits for its reply. Callers from several threads take turns, so
    // every caller gets its own reply. Returns false, at once, when the command was not served:
    // the thread never started or its loop has ended. Never call it from the worker itself.
    bool SendCommand(WorkCmd& command);

    // Sends the quit command when the loop still runs, then waits for the thread to end.
    void Quit();

protected:
    // The worker's own loop; returns after the quit command has been replied to. Empty here:
    // every worker implements it.
    virtual void WorkerLoop() {}

    // In the worker: waits for the next command (nullptr when the message is not a WorkCmd).
    WorkCmd* GetCommand();
    // In the worker: whether a command waits, without taking it.
    bool IsCommandPending() const { return !commandBox_.IsEmpty(); }

private:
    static void* ThreadMain(void* self);
    void Entry();
    bool OnWorkerThread() const;

    MailBox replyBox_;
    MailBox commandBox_;
    // One caller at a time: a caller waiting for its reply would drop anyone else's.
    std::mutex sendMutex_;
    // Serialises Start and Quit with each other; taken before sendMutex_.
    std::mutex lifeMutex_;
    pthread_t thread_{};
    bool joinable_ = false;
    std::atomic<bool> running_{false};
    WorkCmd* startMessage_ = nullptr;
};

} // namespace talvex
