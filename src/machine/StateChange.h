#pragma once
// Modal commands queued with the motion on the real machine. The back end turns each command
// into a StateChange record from a fixed pool, collects the records in a StateChangeList and
// hands the list to the trace ring with the reference number of the motion that reaches it;
// when the module reports that motion as executed, the ring runs the list on ActiveState.
//
// One recursive lock guards the pool and every list. Lock order: a thread that needs the trace
// ring's lock and the pool lock takes the ring's first; nobody takes the ring's lock while
// holding the pool lock (StateChangeLock::HeldByThisThread tells).
//
// A record is on the free list, in the hands of its caller between GetNew and Add, or in exactly
// one list; Dispose is the only way back. Misuse (adding a linked or free record, disposing a
// listed one, executing a free one) and an exhausted pool end the process.
#include "core/AxisVector.h"
#include "machine/MachineCommand.h"

#include <cstdint>

namespace talvex {

class MachineState;

// Holds the pool lock for its lifetime; recursive within a thread.
class StateChangeLock {
public:
    StateChangeLock();
    ~StateChangeLock();
    StateChangeLock(const StateChangeLock&) = delete;
    StateChangeLock& operator=(const StateChangeLock&) = delete;

    static bool HeldByThisThread();
};

class StateChange {
public:
    static constexpr int kPoolSize = 10000;

    MachineCommand command;
    // Stored by the back end with the change; for G2 and G3 the start point of the arc.
    AxisVector target;

    // Links every free record into the free list. Records out of the pool stay where they are.
    static void Init();
    // A cleared record, in use; the pool running dry is fatal ("StateChange heap exhausted").
    static StateChange* GetNew();
    static StateChange* NewCopy(const MachineCommand& command);
    // Code and value set; the caller sets the number (the back end's 'b' carries sign bits).
    static StateChange* NewWithArg(char code, double value);
    // Back to the pool; a record not in use is left alone, so disposing twice is harmless.
    void Dispose();
    // The length of the free list.
    static int CountFree();

    // Applies the record to the view: 'G' 2/3 also set the view's arc start from the target, 'b'
    // sets its backlash signs, everything else goes to MachineState::ExecuteStateChange.
    void Execute(MachineState& view) const;

    std::int32_t Serial() const { return serial_; }
    bool IsInUse() const { return inUse_; }
    bool IsListed() const { return listed_; }

private:
    friend class StateChangeList;
    friend struct StateChangePool;
    StateChange() = default;

    std::int32_t serial_ = 0;
    StateChange* next_ = nullptr;
    bool inUse_ = false;
    bool listed_ = false;
};

class StateChangeList {
public:
    StateChangeList() = default;
    // One chain has one owner: a list is handed over by moving or Transfer, never copied.
    StateChangeList(StateChangeList&& other) noexcept;
    StateChangeList(const StateChangeList&) = delete;
    StateChangeList& operator=(const StateChangeList&) = delete;
    ~StateChangeList();

    // Appends a record from GetNew that is in no list.
    void Add(StateChange* node);
    // Appends the other list's whole chain and empties it.
    void Transfer(StateChangeList& other);
    // Disposes every record.
    void Clear();
    // Executes the records in order on the view and disposes them; true when one had code 'G'
    // (the coordinate system or level may have changed). Holds the pool lock throughout.
    bool ExecuteAll(MachineState& view);

    bool IsEmpty() const;
    int Count() const;
    const StateChange* First() const { return head_; }
    const StateChange* Last() const { return tail_; }

private:
    StateChange* head_ = nullptr;
    StateChange* tail_ = nullptr;
};

} // namespace talvex
