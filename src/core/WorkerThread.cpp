#include "core/WorkerThread.h"

#include "core/Assert.h"

#include <algorithm>
#include <climits>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvex {

namespace {

// Above-normal priority as a nice value (0..100 with 50 normal maps onto 19..-20). Lowering
// the nice value needs a privilege; without it the thread simply runs at normal priority.
void RaiseOwnPriority(int priority)
{
    const int nice = -((priority - 50) * 20) / 50;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, nice);
}

// The worker whose thread this is, if any.
thread_local const WorkerThread* tCurrentWorker = nullptr;

} // namespace

WorkerThread::~WorkerThread()
{
    Quit();
}

bool WorkerThread::Start()
{
    std::lock_guard life(lifeMutex_);
    if (joinable_) {
        return running_.load();
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    const std::size_t stack = std::max<std::size_t>(kStackSize, PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stack);

    WorkCmd start;
    startMessage_ = &start;
    const int rc = pthread_create(&thread_, &attr, &WorkerThread::ThreadMain, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        startMessage_ = nullptr;
        return false;
    }
    joinable_ = true;
    {
        // No caller may wait on the reply mailbox until the start message is back.
        std::lock_guard send(sendMutex_);
        while (replyBox_.WaitForMessage() != &start) {
        }
    }
    startMessage_ = nullptr;
    return running_.load();
}

void* WorkerThread::ThreadMain(void* self)
{
    static_cast<WorkerThread*>(self)->Entry();
    return nullptr;
}

void WorkerThread::Entry()
{
    tCurrentWorker = this;
    RaiseOwnPriority(kPriority);
    running_.store(true);
    startMessage_->Send(&commandBox_, &replyBox_);
    WorkerLoop();
    running_.store(false);
    // Nobody reads commands any more: late ones go back to their callers unanswered.
    commandBox_.Close();
}

bool WorkerThread::OnWorkerThread() const
{
    return tCurrentWorker == this;
}

bool WorkerThread::SendCommand(WorkCmd& command)
{
    TALVEX_FATAL_ASSERT(!OnWorkerThread(), "WorkerThread::SendCommand() from the worker thread");
    std::lock_guard lock(sendMutex_);
    if (!running_.load()) {
        return false;
    }
    command.Send(&replyBox_, &commandBox_);
    while (replyBox_.WaitForMessage() != &command) {
        // Serialised callers leave nothing else here; whatever it is, it is not ours.
    }
    return !command.WasReturnedUnread();
}

void WorkerThread::Quit()
{
    std::lock_guard life(lifeMutex_);
    if (!joinable_) {
        return;
    }
    TALVEX_FATAL_ASSERT(!OnWorkerThread(), "WorkerThread::Quit() from the worker thread");
    WorkCmd quit(kQuitCode);
    SendCommand(quit);
    pthread_join(thread_, nullptr);
    joinable_ = false;
}

WorkCmd* WorkerThread::GetCommand()
{
    return dynamic_cast<WorkCmd*>(commandBox_.WaitForMessage());
}

} // namespace talvex
