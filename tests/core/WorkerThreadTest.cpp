/*
 * Exercises the mailbox messages and the worker thread that is driven by them. A test sends a
 * WorkCmd with SendCommand, which blocks until the worker replies, and then reads the results out
 * of the same record. TestWorker serves short commands before it replies and answers long ones
 * first, so a test can look at it while it is still busy. The gate, the atomic flags and the
 * replies themselves set the order between the two threads. Misuse that ends the process is
 * checked in the death tests at the end.
 */
#include "core/WorkerThread.h"
#include "core/Message.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// A gate the test opens once; the worker waits at it.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a gate opened before the worker gets here.
        // open_ is not set back, so later waits pass straight through.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

enum Code : std::int32_t {
    kCmdDouble = 1,    // short: arg2 = 2 x arg1
    kCmdLong = 7,      // long: copies the text, replies, then waits at the gate
    kCmdPollStop = 8,  // long: replies, then polls until a command is pending and serves it
    kCmdStackSize = 9, // short: value1 = the worker's stack size
    kCmdSelfSend = 10, // the worker commands itself (misuse)
};

class TestWorker : public WorkerThread {
public:
    // Quit has to run here: once this destructor is done, the gate and the flags the loop uses are
    // destroyed, and WorkerLoop no longer resolves to this class.
    ~TestWorker() override { Quit(); }

    Gate gate;
    // A plain string is enough: the worker writes it before it replies, and the test reads it only
    // after a later command has come back.
    std::string copiedText;
    std::atomic<bool> longDone{false};
    std::atomic<bool> sawQuit{false};
    std::atomic<bool> loopEnded{false};
    std::atomic<int> servedWhileLong{0};

protected:
    void WorkerLoop() override
    {
        for (;;) {
            WorkCmd* cmd = GetCommand();
            // A null result does not end the loop; only the quit command does.
            if (cmd == nullptr) {
                continue;
            }
            if (Serve(*cmd)) {
                break;
            }
        }
        loopEnded = true;
    }

private:
    // Returns true after the quit command.
    bool Serve(WorkCmd& cmd)
    {
        switch (cmd.code) {
        case kQuitCode:
            // Set before the reply, so that the flag is up by the time the sender goes on.
            sawQuit = true;
            cmd.Reply();
            return true;
        case kCmdDouble:
            cmd.arg2 = cmd.arg1 * 2;
            cmd.Reply();
            return false;
        case kCmdLong:
            // The text belongs to the caller, who may change it as soon as the reply arrives, so
            // it is copied first. A null text becomes an empty string.
            copiedText = cmd.Text() != nullptr ? *cmd.Text() : std::string();
            cmd.Reply();
            gate.Wait();
            longDone = true;
            return false;
        case kCmdPollStop: {
            // The reply must come before the polling: the test thread is blocked in SendCommand
            // until then and could not send the command this loop waits for.
            cmd.Reply();
            while (!IsCommandPending()) {
                std::this_thread::yield();
            }
            WorkCmd* next = GetCommand();
            // Counted before Serve replies, so the sender of that command already sees the new
            // count.
            ++servedWhileLong;
            // The nested result is passed on, so a quit command picked up here ends the outer loop
            // too.
            return Serve(*next);
        }
        case kCmdStackSize: {
            pthread_attr_t attr;
            std::size_t size = 0;
            // Asks for the attributes of the running thread, which gives the stack it really has
            // and not a default.
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
            cmd.value1 = static_cast<double>(size);
            cmd.Reply();
            return false;
        }
        case kCmdSelfSend: {
            WorkCmd inner(kCmdDouble);
            // The reply could come only from this same thread, so waiting for it would never end.
            // SendCommand ends the process instead.
            SendCommand(inner);
            cmd.Reply();
            return false;
        }
        default:
            // An unknown code is answered too, or its sender would stay blocked.
            cmd.Reply();
            return false;
        }
    }
};

TEST(MailBox, MessagesQueueInOrderAndChangeState)
{
    // One thread plays both ends. That works because each WaitForMessage is called only when a
    // message is already queued.
    MailBox a, b;
    Message m1, m2;
    EXPECT_EQ(m1.GetState(), Message::kNew);
    m1.Send(&a, &b);
    m2.Send(&a, &b);
    EXPECT_EQ(m1.GetState(), Message::kSent);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(b.WaitForMessage(), &m1);
    EXPECT_EQ(m1.GetState(), Message::kReceived);
    EXPECT_EQ(m1.Sender(), &a);
    EXPECT_EQ(m1.Receiver(), &b);

    // A reply swaps sender and receiver and queues the same object in the other mailbox.
    m1.Reply();
    EXPECT_EQ(m1.Sender(), &b);
    EXPECT_EQ(m1.Receiver(), &a);
    EXPECT_EQ(a.WaitForMessage(), &m1);
    EXPECT_EQ(b.WaitForMessage(), &m2);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(b.IsEmpty());

    // A received message may be sent on again.
    m2.Send(&b, &a);
    EXPECT_EQ(a.WaitForMessage(), &m2);
    EXPECT_FALSE(m2.WasReturnedUnread());
}

TEST(MailBox, ClosedMailBoxHandsMessagesBackUnread)
{
    MailBox caller, closing;
    Message queued, late;
    // Two ways back are covered: a message already queued when the mailbox closes, and one sent
    // afterwards. Both land with the sender, who would otherwise wait for nothing.
    queued.Send(&caller, &closing);
    closing.Close();
    EXPECT_TRUE(closing.IsClosed());
    EXPECT_EQ(caller.WaitForMessage(), &queued);
    EXPECT_TRUE(queued.WasReturnedUnread());

    late.Send(&caller, &closing);
    EXPECT_EQ(caller.WaitForMessage(), &late);
    EXPECT_TRUE(late.WasReturnedUnread());
    EXPECT_TRUE(closing.IsEmpty());
}

TEST(WorkCmd, StartsAtZeroAndCarriesAPointerSizedText)
{
    WorkCmd cmd;
    EXPECT_EQ(cmd.code, 0);
    EXPECT_EQ(cmd.arg1 | cmd.arg2 | cmd.arg4, 0);
    EXPECT_EQ(cmd.arg3, 0);
    EXPECT_EQ(cmd.value1, 0.0);
    EXPECT_EQ(cmd.value2, 0.0);
    EXPECT_FALSE(cmd.flag1 || cmd.flag2 || cmd.flag3);
    EXPECT_EQ(cmd.position, AxisVector());
    EXPECT_EQ(cmd.Text(), nullptr);
    static_assert(sizeof(cmd.arg3) >= sizeof(void*));
    const std::string text = "G0 X1";
    cmd.SetText(&text);
    // The same address comes back, so the command holds no copy and the string must live as long
    // as it is used.
    EXPECT_EQ(cmd.Text(), &text);
}

TEST(WorkerThread, ShortCommandRoundTripAndStackSize)
{
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_TRUE(worker.Start()); // a second start changes nothing

    WorkCmd cmd(kCmdDouble);
    cmd.arg1 = 21;
    EXPECT_TRUE(worker.SendCommand(cmd));
    EXPECT_EQ(cmd.arg2, 42);
    // The same record can be sent again once it came back.
    cmd.arg1 = 5;
    EXPECT_TRUE(worker.SendCommand(cmd));
    EXPECT_EQ(cmd.arg2, 10);

    WorkCmd stack(kCmdStackSize);
    EXPECT_TRUE(worker.SendCommand(stack));
    EXPECT_GE(stack.value1, 1024.0 * 1024.0);
}

TEST(WorkerThread, LongCommandRepliesFirstAndQuitJoins)
{
    TestWorker worker;
    ASSERT_TRUE(worker.Start());

    std::string mdi = "G1 X10 F100";
    WorkCmd run(kCmdLong);
    run.SetText(&mdi);
    EXPECT_TRUE(worker.SendCommand(run));
    // Replied while the work still waits at the gate.
    EXPECT_FALSE(worker.longDone);
    mdi = "changed by the caller";
    worker.gate.Open();

    // Served after the long command has finished.
    WorkCmd next(kCmdDouble);
    next.arg1 = 1;
    // The loop fetches this command only after the long one has returned, so longDone and
    // copiedText are settled once it is answered.
    EXPECT_TRUE(worker.SendCommand(next));
    EXPECT_TRUE(worker.longDone);
    EXPECT_EQ(worker.copiedText, "G1 X10 F100");

    worker.Quit();
    EXPECT_TRUE(worker.sawQuit);
    EXPECT_TRUE(worker.loopEnded);
    EXPECT_FALSE(worker.IsRunning());

    // A command after the end comes back at once, not served.
    WorkCmd late(kCmdDouble);
    late.arg1 = 3;
    EXPECT_FALSE(worker.SendCommand(late));
    // Had it been served, arg2 would be 6.
    EXPECT_EQ(late.arg2, 0);
    worker.Quit(); // again: nothing left to do
}

TEST(WorkerThread, LongCommandNoticesAPendingCommand)
{
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    WorkCmd poll(kCmdPollStop);
    EXPECT_TRUE(worker.SendCommand(poll));
    WorkCmd stop(kCmdDouble);
    stop.arg1 = 4;
    // The first command is still running when this one is sent; it is served from inside the
    // polling loop, 4 giving 8.
    EXPECT_TRUE(worker.SendCommand(stop));
    EXPECT_EQ(stop.arg2, 8);
    EXPECT_EQ(worker.servedWhileLong, 1);
}

TEST(WorkerThread, NeverStartedWorkerSendsNothingAndDoesNotWait)
{
    TestWorker worker;
    WorkCmd cmd(kCmdDouble);
    cmd.arg1 = 2;
    EXPECT_FALSE(worker.SendCommand(cmd));
    EXPECT_EQ(cmd.arg2, 0);
    // Still new, so the message never entered a mailbox.
    EXPECT_EQ(cmd.GetState(), Message::kNew);
    EXPECT_FALSE(worker.IsRunning());
    worker.Quit();
    EXPECT_FALSE(worker.sawQuit);
}

// Counts its quit commands outside itself, where the count outlives the worker.
std::atomic<int> bareQuitCount{0};
class BareWorker : public WorkerThread {
public:
    ~BareWorker() override { Quit(); }

protected:
    void WorkerLoop() override
    {
        for (;;) {
            WorkCmd* cmd = GetCommand();
            // Read before the reply, because the record is the sender's and may be gone right
            // after it.
            const bool quit = cmd->code == kQuitCode;
            cmd->Reply();
            if (quit) {
                // Counted after the reply, so the test sees 1 reliably only if the destructor also
                // waits for the thread to end.
                ++bareQuitCount;
                return;
            }
        }
    }
};

TEST(WorkerThread, DestructorSendsQuitAndWaitsForTheEnd)
{
    bareQuitCount = 0;
    {
        BareWorker worker;
        ASSERT_TRUE(worker.Start());
    }
    EXPECT_EQ(bareQuitCount, 1);
    {
        BareWorker never;
    }
    EXPECT_EQ(bareQuitCount, 1);
}

TEST(WorkerThread, CallersFromTwoThreadsEachGetTheirOwnReply)
{
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    constexpr int kCallers = 4;
    constexpr int kRounds = 500;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            WorkCmd cmd(kCmdDouble);
            for (int i = 0; i < kRounds; ++i) {
                // The ranges of the callers do not overlap: caller 2 in round 7 sends 200007 and
                // expects 400014, so a mixed-up reply shows.
                cmd.arg1 = t * 100000 + i;
                if (!worker.SendCommand(cmd) || cmd.arg2 != 2 * cmd.arg1) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& c : callers) {
        c.join();
    }
    EXPECT_EQ(wrong, 0);
}

class WorkerThreadDeathTest : public ::testing::Test {
protected:
    // This style runs the test program afresh for each death test, instead of going on in a forked
    // copy of a process that may have threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WorkerThreadDeathTest, MailBoxMisuseEndsTheProcess)
{
    EXPECT_DEATH(
        {
            MailBox a;
            MailBox b;
            Message m;
            m.Send(&a, &b);
            m.Send(&a, &b);
        },
        "Message\\.cpp:[0-9]+: .*Message::Send\\(\\) state error");
    // The first reply puts the message on its way to a, so it is no longer in the received state
    // the second one needs.
    EXPECT_DEATH(
        {
            MailBox a;
            MailBox b;
            Message m;
            m.Send(&a, &b);
            b.WaitForMessage();
            m.Reply();
            m.Reply();
        },
        "Message::Reply\\(\\) state error");
    EXPECT_DEATH(
        {
            Message m;
            m.Reply();
        },
        "Message::Reply\\(\\) state error");
    // Mailbox b still holds the pointer when the message is deleted, and would be left pointing at
    // freed memory.
    EXPECT_DEATH(
        {
            MailBox b;
            auto* m = new Message;
            m->Send(nullptr, &b);
            delete m;
        },
        "Message destroyed while queued");
}

TEST_F(WorkerThreadDeathTest, CommandFromTheWorkerItselfEndsTheProcess)
{
    EXPECT_DEATH(
        {
            TestWorker worker;
            worker.Start();
            WorkCmd cmd(kCmdSelfSend);
            worker.SendCommand(cmd);
        },
        "SendCommand\\(\\) from the worker thread");
}

} // namespace
} // namespace talvex
