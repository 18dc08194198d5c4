/*
 * Checks a ring that queues line numbers, feeds and pooled state changes under 16-bit reference
 * numbers and applies them to a machine state when it is read up to a reference. A typical test
 * writes entries, calls Read with a reference, then looks at the view's line, the returned feed
 * and the variables. The changes come from one shared pool, so the count at teardown also catches
 * one that was never given back.
 */
#include "motionrules/TraceBuffer.h"
#include "machine/MachineStateFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace talvex {
namespace {

// The ring applies its changes to a view of its own; the changes set variables #500.. so that
// what was applied, and in which order, can be read back.
class TraceBufferTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        StateChange::Init();
        view_ = std::make_unique<MachineState>("Real test");
    }
    // Runs after the test body has returned, so the test's own rings, which refer to the view, are
    // already destroyed and must have given back what they still held.
    void TearDown() override
    {
        view_.reset();
        // Every record went back to the pool, executed or not.
        EXPECT_EQ(StateChange::CountFree(), StateChange::kPoolSize);
        MachineStateFixture::TearDown();
    }
    // Takes a change from the pool; the caller has to hand it to a ring or a list, or the count at
    // teardown falls short.
    static StateChange* SetVar(int number, double value)
    {
        MachineCommand command('#', number);
        command.value = value;
        return StateChange::NewCopy(command);
    }
    double Var(int number) const { return view_->GetVar(number); }
    // The arguments stand in the opposite order to the constructor's; the default capacity gives
    // 1024 slots.
    std::unique_ptr<TraceBuffer> Ring(std::uint16_t first = 0, int capacity = 400)
    {
        return std::make_unique<TraceBuffer>(capacity, first, *view_);
    }

    std::unique_ptr<MachineState> view_;
};

TEST_F(TraceBufferTest, SizeIsThePowerOfTwoAboveTwiceTheRequest)
{
    // Twice 255 is 510, which fits below 512; twice 256 is 512 itself, and the size must be
    // strictly above it, so 1024. For 100, 256 would be enough, but 512 is the smallest size.
    for (auto [request, size] : {std::pair{100, 512}, {255, 512}, {256, 1024}, {400, 1024}, {0, 512}})
        EXPECT_EQ(TraceBuffer(request, 0, *view_).Size(), size) << request;
}

TEST_F(TraceBufferTest, CmpRefNumReadsTheDifferenceAcrossTheWrap)
{
    EXPECT_EQ(CmpRefNum(0x0000, 0xFFFF), 1);
    EXPECT_EQ(CmpRefNum(0xFFFF, 0x0000), -1);
    EXPECT_EQ(CmpRefNum(0x0010, 0x0010), 0);
    // The difference is taken modulo 65536 and read as signed: 0x0001 - 0xFFFE is 3, so the
    // smaller number counts as the later one.
    EXPECT_EQ(CmpRefNum(0x0001, 0xFFFE), 3);
    EXPECT_EQ(CmpRefNum(0x7FFF, 0x0000), 32767);
}

TEST_F(TraceBufferTest, ReadPassesEntriesAcrossTheReferenceWrap)
{
    auto ring = Ring(0xFFFD);
    ring->WriteWithChange(0xFFFE, 1, 10.0, SetVar(500, 1));
    ring->WriteWithChange(0xFFFF, 2, 20.0, SetVar(501, 2));
    ring->WriteWithChange(0x0000, 3, 30.0, SetVar(502, 3));
    ring->WriteWithChange(0x0001, 4, 40.0, SetVar(503, 4));
    EXPECT_FALSE(ring->IsEmpty());

    double feed = -1;
    // Passes 0xFFFE and 0xFFFF on the way to 0x0000; a plain comparison of the numbers would take
    // those two for later entries.
    ring->Read(0x0000, feed);
    EXPECT_EQ(view_->GetLineRef(), 3);
    EXPECT_EQ(feed, 30.0);
    EXPECT_EQ(Var(500), 1.0);
    EXPECT_EQ(Var(501), 2.0);
    EXPECT_EQ(Var(502), 3.0); // the current entry's changes apply as it is reached
    EXPECT_EQ(Var(503), 0.0);
    EXPECT_FALSE(ring->IsEmpty());

    // A reference older than every pending entry re-applies the current line and feed only.
    view_->SetLineRef(99);
    ring->Read(0xFFFE, feed);
    EXPECT_EQ(view_->GetLineRef(), 3);
    EXPECT_EQ(feed, 30.0);
    EXPECT_EQ(Var(503), 0.0);

    ring->Read(0x0001, feed);
    EXPECT_EQ(view_->GetLineRef(), 4);
    EXPECT_EQ(Var(503), 4.0);
    EXPECT_TRUE(ring->IsEmpty());
}

TEST_F(TraceBufferTest, WritesWithTheSameReferenceMergeIntoOneEntry)
{
    auto ring = Ring(0x0000);
    ring->WriteWithChange(0x0010, 1, 1.0, SetVar(500, 1));
    ring->WriteWithChange(0x0010, 2, 2.0, SetVar(501, 2));
    StateChangeList list;
    list.Add(SetVar(500, 3));
    list.Add(SetVar(502, 4));
    ring->WriteWithChanges(0x0010, 3, 3.0, list);
    // The ring has taken over the list's changes, so the list no longer holds them.
    EXPECT_TRUE(list.IsEmpty());
    ring->WriteWithChange(0x0011, 4, 4.0, nullptr);

    double feed = -1;
    ring->Read(0x0010, feed);
    EXPECT_EQ(view_->GetLineRef(), 3);
    EXPECT_EQ(feed, 3.0);
    // All three writes' changes, in the order written: #500 ends at the later value.
    EXPECT_EQ(Var(500), 3.0);
    EXPECT_EQ(Var(501), 2.0);
    EXPECT_EQ(Var(502), 4.0);
    EXPECT_FALSE(ring->IsEmpty()); // 0x0011 is still ahead, one entry after the merged one
    ring->Read(0x0011, feed);
    EXPECT_EQ(view_->GetLineRef(), 4);
    EXPECT_TRUE(ring->IsEmpty());
}

TEST_F(TraceBufferTest, ChangeAddedToTheCurrentEntryAppliesAtTheNextRead)
{
    auto ring = Ring(0x0100);
    ring->WriteWithChange(0x0101, 7, 5.0, nullptr);
    double feed = 0;
    ring->Read(0x0101, feed);
    ring->WriteWithChange(0x0101, 8, 6.0, SetVar(500, 9));
    // The write merged into the entry already reached. Emptiness counts only entries ahead, so it
    // holds even while a change waits on the current one.
    EXPECT_TRUE(ring->IsEmpty());
    EXPECT_EQ(Var(500), 0.0);
    ring->Read(0x0101, feed);
    EXPECT_EQ(Var(500), 9.0);
    EXPECT_EQ(view_->GetLineRef(), 8);
    EXPECT_EQ(feed, 6.0);
}

TEST_F(TraceBufferTest, ClearDropsEveryQueuedChangeAndKeepsTheFeed)
{
    auto ring = Ring(0x0000);
    ring->WriteWithChange(0x0000, 1, 12.0, SetVar(500, 1)); // on the current entry
    double feed = 0;
    ring->Read(0x0000, feed);
    ring->WriteWithChange(0x0000, 1, 12.0, SetVar(501, 1));
    ring->WriteWithChange(0x0005, 2, 20.0, SetVar(502, 1));
    ring->WriteWithChange(0x0006, 3, 30.0, SetVar(503, 1));
    log_.clear();

    ring->Clear(0x0200, 42);
    EXPECT_TRUE(LogHas("TraceBuffer::Clear ref=$0200 line=42"));
    EXPECT_TRUE(ring->IsEmpty());
    EXPECT_EQ(StateChange::CountFree(), StateChange::kPoolSize);
    for (std::uint16_t reference : {0x0006, 0x0200, 0x7000}) {
        ring->Read(reference, feed);
        EXPECT_EQ(view_->GetLineRef(), 42);
        EXPECT_EQ(feed, 12.0);
    }
    EXPECT_EQ(Var(501), 0.0);
    EXPECT_EQ(Var(502), 0.0);
    EXPECT_EQ(Var(503), 0.0);

    // Writing goes on from the cleared reference.
    ring->WriteWithChange(0x0201, 43, 8.0, SetVar(504, 1));
    ring->Read(0x0201, feed);
    EXPECT_EQ(view_->GetLineRef(), 43);
    EXPECT_EQ(Var(504), 1.0);
}

TEST_F(TraceBufferTest, DecreasingReferenceIsReportedAndStillWritten)
{
    auto ring = Ring(0x0010);
    ring->WriteWithChange(0x0020, 1, 1.0, nullptr);
    log_.clear();
    ring->WriteWithChange(0x0018, 2, 2.0, SetVar(500, 1));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "TraceBuffer write refNum decreased");
    EXPECT_TRUE(LogHas("TraceBuffer::Write ### ref=$0018 last=$0020"));
    // A new entry: reading up to it applies its change.
    double feed = 0;
    // Both entries lie at or before 0x0020, so both are passed, and the line is that of the entry
    // written last, not of the highest reference.
    ring->Read(0x0020, feed);
    EXPECT_EQ(view_->GetLineRef(), 2);
    EXPECT_EQ(Var(500), 1.0);
    EXPECT_TRUE(ring->IsEmpty());
}

TEST_F(TraceBufferTest, OverfullRingKeepsEveryChangeAndAppliesNoneEarly)
{
    // 512 slots hold 511 pending entries; the writes beyond that land on the newest one. Each
    // write sets #500 to its number, and the late ones also #(100 + number).
    auto ring = Ring(0, 100);
    const int writes = ring->Size() + 10;
    for (int i = 1; i <= writes; ++i) {
        StateChangeList changes;
        changes.Add(SetVar(500, i));
        // Later writes overwrite #500, so it cannot show a lost change; a variable of its own for
        // each write around the full mark can.
        if (i >= 505)
            changes.Add(SetVar(100 + i, i));
        ring->WriteWithChanges(static_cast<std::uint16_t>(i), i, i, changes);
    }
    // Of the 522 writes, 511 get a slot of their own and the other 11 are each reported.
    EXPECT_EQ(reports_.size(), 11u);
    EXPECT_EQ(reports_.front(), "TraceBuffer write overflow");

    double feed = 0;
    ring->Read(510, feed);
    EXPECT_EQ(view_->GetLineRef(), 510);
    EXPECT_EQ(Var(500), 510.0);
    EXPECT_EQ(Var(610), 510.0);
    EXPECT_EQ(Var(611), 0.0); // not reached yet
    ring->Read(static_cast<std::uint16_t>(writes), feed);
    EXPECT_EQ(view_->GetLineRef(), writes);
    EXPECT_TRUE(ring->IsEmpty());
    EXPECT_EQ(Var(500), writes);
    for (int i = 505; i <= writes; ++i)
        EXPECT_EQ(Var(100 + i), i) << i;
}

TEST_F(TraceBufferTest, EnteringUnderThePoolLockIsReported)
{
    auto ring = Ring(0);
    {
        StateChangeLock pool;
        ring->WriteWithChange(1, 1, 1.0, SetVar(500, 1));
    }
    // The report does not stop the write: its change is applied by the Read below, after the lock
    // is released.
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "TraceBuffer entered under the StateChange lock");
    double feed = 0;
    ring->Read(1, feed);
    EXPECT_EQ(Var(500), 1.0);
}

TEST_F(TraceBufferTest, EmptinessIsSeenFromAnotherThread)
{
    auto ring = Ring(0);
    std::atomic<int> stage{0};
    std::thread watcher([&] {
        while (ring->IsEmpty()) {
        }
        stage = 1;
        while (!ring->IsEmpty()) {
        }
        stage = 2;
    });
    for (int i = 1; i <= 50; ++i)
        ring->WriteWithChange(static_cast<std::uint16_t>(i), i, 1.0, nullptr);
    // Without this wait the Read could empty the ring before the watcher ever saw an entry; the
    // watcher would then stay in its first loop and the join would never return.
    while (stage.load() < 1) {
    }
    double feed = 0;
    ring->Read(50, feed);
    watcher.join();
    EXPECT_EQ(stage.load(), 2);
}

} // namespace
} // namespace talvex
