#pragma once
// The motion module executes positions long after the host sent them; each carries a 16-bit
// reference number and every status reply names the last one executed. The trace ring maps
// those numbers back to what the host knew when it sent them: the program line, the feed, and
// the modal changes that take effect at that point of the motion. Reading the ring up to a
// reported number applies the queued changes to the actual-state view, sets its program line
// and gives the feed of that point, so the displayed line, state and feed follow the machine.
//
// One lock guards every operation but IsEmpty. Applying, adding and moving changes takes the
// StateChange pool lock inside it: ring lock first, pool lock second, never the other way.
// Writes never allocate: the ring is allocated once and changes come from the fixed pool.
#include "machine/StateChange.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace talvex {

class MachineState;

// a - b as a signed 16-bit number: positive when a lies after b, 0 when equal, negative when a
// lies before b. Holds while the two are less than 32768 apart.
int CmpRefNum(std::uint16_t a, std::uint16_t b);

struct TraceEntry {
    std::uint16_t reference = 0;
    std::int32_t line = 0;
    double feed = 0.0; // units per second; 0 during a dwell
    StateChangeList changes;
};

class TraceBuffer {
public:
    // Room for at least `capacity` pending entries: the size is the smallest power of two, at
    // least 512, above twice the request (400 gives 1024). Entry 0 is the current entry with the
    // first reference number (that of the initial position) and line 0. Read applies the changes
    // to `view` (the actual-state view "Real" unless told otherwise).
    TraceBuffer(int capacity, std::uint16_t firstReference);
    TraceBuffer(int capacity, std::uint16_t firstReference, MachineState& view);
    // Pending changes go back to the pool unexecuted.
    ~TraceBuffer();
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // After a stop has emptied the module's buffer: nothing pending, the current entry gets the
    // reference and the line (its feed stays), and every queued change goes back to the pool
    // unexecuted.
    void Clear(std::uint16_t reference, std::int32_t line);
    // Records the line and feed at the reference number; a reference equal to the last one
    // updates that entry. The change (may be none) takes effect when the machine gets there.
    void WriteWithChange(std::uint16_t reference, std::int32_t line, double feed, StateChange* change);
    // As WriteWithChange, moving every change of `source` in order and leaving it empty.
    void WriteWithChanges(std::uint16_t reference, std::int32_t line, double feed, StateChangeList& source);
    // Advances to the reported reference number, applies the changes it passes and those of the
    // entry it stops at, sets the view's program line and gives that entry's feed.
    void Read(std::uint16_t reference, double& feed);
    // True when nothing lies ahead of the current entry. Takes no lock; safe from any thread.
    bool IsEmpty() const;

    int Size() const { return mask_ + 1; }

private:
    void InternalWrite(std::uint16_t reference, std::int32_t line, double feed);

    std::unique_ptr<TraceEntry[]> ring_;
    // Written under the lock; read without it by IsEmpty.
    std::atomic<int> readIndex_{0};
    std::atomic<int> writeIndex_{0};
    int mask_ = 0;
    std::uint16_t lastReference_ = 0;
    MachineState& view_;
    std::mutex mutex_;
};

} // namespace talvex
