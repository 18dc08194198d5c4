/*
 * Hands out fixed records for queued modal commands, chains them into lists and applies them to a
 * machine view. The free list and every StateChangeList are linked through the same next_ field,
 * so a record can sit in only one chain and moving it allocates nothing. A record goes from GetNew
 * through Add, and perhaps Transfer, to ExecuteAll or Clear, which unlink it before Dispose puts
 * it back. The public functions that change a chain take StateChangeLock first, and their nested
 * calls rely on its mutex being recursive.
 */
#include "machine/StateChange.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "machine/MachineState.h"

#include <cstdint>
#include <mutex>

namespace talvex {

namespace {

constexpr int kLogStateChanges = kLogTraceBuffer;
// Counts the StateChangeLock objects alive on this thread, because std::recursive_mutex cannot be
// asked who owns it.
thread_local int lockDepth = 0;

unsigned Address(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

char Printable(char code)
{
    return code >= ' ' && code <= '~' ? code : '?';
}

} // namespace

// Stands outside the unnamed namespaces because StateChange names it as a friend, which lets it
// build records and reach their links. The records sit in one array and never move, so pointers to
// them stay valid.
struct StateChangePool {
    std::recursive_mutex mutex;
    StateChange records[StateChange::kPoolSize];
    StateChange* head = nullptr;
    int freeCounter = StateChange::kPoolSize;
    std::int32_t serial = 0;

    // Linking here lets GetNew work even when Init has not been called.
    StateChangePool() { LinkFree(); }

    // Rebuilds the chain from scratch, running backwards so that records[0] ends up at the head
    // and a fresh pool hands records out in array order. Records in use keep their next_, which
    // may be a link of some StateChangeList.
    void LinkFree()
    {
        head = nullptr;
        for (int i = StateChange::kPoolSize - 1; i >= 0; --i) {
            StateChange& r = records[i];
            if (!r.inUse_) {
                r.next_ = head;
                head = &r;
            }
        }
        freeCounter = StateChange::kPoolSize;
    }

    int CountFree() const
    {
        int n = 0;
        for (const StateChange* r = head; r; r = r->next_)
            ++n;
        return n;
    }
};

namespace {

// Never destroyed: a back end's worker may still hand records back while the process ends.
StateChangePool& Pool()
{
    static StateChangePool* const pool = new StateChangePool;
    return *pool;
}

} // namespace

StateChangeLock::StateChangeLock()
{
    Pool().mutex.lock();
    ++lockDepth;
}

StateChangeLock::~StateChangeLock()
{
    --lockDepth;
    Pool().mutex.unlock();
}

bool StateChangeLock::HeldByThisThread()
{
    return lockDepth > 0;
}

// ---- pool -----------------------------------------------------------------------------------

void StateChange::Init()
{
    StateChangeLock lock;
    Pool().LinkFree();
    LogMessage(kLogStateChanges | 3, "StateChange::Init() %d", kPoolSize);
}

StateChange* StateChange::GetNew()
{
    StateChangeLock lock;
    StateChangePool& pool = Pool();
    StateChange* const firstNew = pool.head;
    if (firstNew == nullptr) {
        LogMessage(kLogAlways | 1, "StateChange firstNew==0 %d free: %d count=%d", pool.freeCounter, 0,
                   pool.serial);
        FatalAssertFailed(__FILE__, __LINE__, "GetNew", "firstNew != 0", "StateChange heap exhausted");
    }
    pool.head = firstNew->next_;
    // Wipes what the last user left, the target included, so NewCopy and NewWithArg set only their
    // own fields.
    firstNew->command = MachineCommand();
    firstNew->target.Clear();
    firstNew->next_ = nullptr;
    firstNew->listed_ = false;
    firstNew->inUse_ = true;
    firstNew->serial_ = ++pool.serial;
    constexpr int kCode = kLogStateChanges | 7;
    // CountFree walks the whole free list, up to 10000 records, so it runs only when this log
    // level is on.
    if (IsLogEnabled(kCode))
        LogMessage(kCode, "StateChange::GetNew() %d free: %d count=%d", pool.freeCounter, pool.CountFree(),
                   firstNew->serial_);
    --pool.freeCounter;
    return firstNew;
}

StateChange* StateChange::NewCopy(const MachineCommand& command)
{
    StateChange* change = GetNew();
    change->command = command;
    return change;
}

StateChange* StateChange::NewWithArg(char code, double value)
{
    StateChange* change = GetNew();
    change->command.code = code;
    change->command.value = value;
    return change;
}

// Pushes the record onto the head of the free list, so the next GetNew returns it first. It must
// be unlinked before: next_ is overwritten here, and a list still holding the record would run on
// into the free list.
void StateChange::Dispose()
{
    StateChangeLock lock;
    if (!inUse_)
        return;
    TALVEX_FATAL_ASSERT(!listed_, "StateChange disposed while in a list");
    LogMessage(kLogStateChanges | 7, "StateChange::Dispose() t=%d", serial_);
    StateChangePool& pool = Pool();
    command.code = 0;
    inUse_ = false;
    next_ = pool.head;
    pool.head = this;
}

int StateChange::CountFree()
{
    StateChangeLock lock;
    return Pool().CountFree();
}

void StateChange::Execute(MachineState& view) const
{
    TALVEX_FATAL_ASSERT(inUse_, "StateChange executed while free");
    const char code = Printable(command.code);
    if (&view == &RealState())
        LogMessage(kLogStateChanges | 4, "StateChange::Execute (actState) t=%d code=%c num=%d arg=%f", serial_,
                   code, command.number, command.value);
    else
        LogMessage(kLogStateChanges | 4, "StateChange::Execute (%x) t=%d code=%c num=%d arg=%f", Address(&view),
                   serial_, code, command.number, command.value);
    // The arc start is set before ExecuteStateChange gets the command. Unlike 'b' below, G2 and G3
    // do not return here but go on to that call.
    if (command.code == 'G' && (command.number == 2 || command.number == 3)) {
        view.SetArcStart({target[0], target[1], target[2]});
        LogMessage(kLogStateChanges | 4, "StateChange::Execute G2/G3!!! target=%s start=(%f,%f,%f)",
                   view.GetViewName().c_str(), target[0], target[1], target[2]);
    }
    if (command.code == 'b') {
        LogMessage(kLogStateChanges | 4, "SetBacklashOffset signs=%x", static_cast<unsigned>(command.number));
        view.SetBacklashSigns(command.number);
        return;
    }
    MachineState::ExecuteStateChange(view, command);
}

// ---- list -----------------------------------------------------------------------------------

StateChangeList::StateChangeList(StateChangeList&& other) noexcept
{
    StateChangeLock lock;
    head_ = other.head_;
    tail_ = other.tail_;
    // Emptying the source keeps its destructor from disposing records that now belong to this
    // list.
    other.head_ = other.tail_ = nullptr;
}

StateChangeList::~StateChangeList()
{
    Clear();
}

void StateChangeList::Add(StateChange* node)
{
    StateChangeLock lock;
    // A record with next_ still set would drag a foreign chain in behind tail_, which must be the
    // last node.
    TALVEX_FATAL_ASSERT(node != nullptr && node->next_ == nullptr && node->inUse_ && !node->listed_,
                        "StateChangeList add error");
    LogMessage(kLogStateChanges | 5, "StateChange::Add list=%x t=%d code=%c num=%d arg=%f", Address(this),
               node->serial_, Printable(node->command.code), node->command.number, node->command.value);
    node->listed_ = true;
    if (tail_)
        tail_->next_ = node;
    else
        head_ = node;
    tail_ = node;
}

void StateChangeList::Transfer(StateChangeList& other)
{
    StateChangeLock lock;
    // Transferring a list to itself must stop here: the code below would close the chain into a
    // ring and then lose it. Otherwise the splice takes constant time, and the records keep
    // listed_ set because they only change owner.
    if (&other == this || other.head_ == nullptr)
        return;
    LogMessage(kLogStateChanges | 5, "StateChange::Transfer %d..%d from=%x to=%x", other.head_->serial_,
               other.tail_->serial_, Address(&other), Address(this));
    if (tail_)
        tail_->next_ = other.head_;
    else
        head_ = other.head_;
    tail_ = other.tail_;
    other.head_ = other.tail_ = nullptr;
}

void StateChangeList::Clear()
{
    StateChangeLock lock;
    while (head_) {
        StateChange* node = head_;
        // The link is read before Dispose reuses it, and listed_ is cleared because Dispose ends
        // the process for a listed record.
        head_ = node->next_;
        node->next_ = nullptr;
        node->listed_ = false;
        node->Dispose();
    }
    tail_ = nullptr;
}

// Each record leaves the list before it runs, so if Execute throws, the rest still form a proper
// chain. The loop reads head_ anew on each pass, so a record added to this list during execution
// runs in the same call.
bool StateChangeList::ExecuteAll(MachineState& view)
{
    StateChangeLock lock;
    bool coordinates = false;
    while (head_) {
        StateChange* node = head_;
        head_ = node->next_;
        // Otherwise an Add during Execute would link its record behind the removed one, where the
        // loop cannot find it.
        if (!head_)
            tail_ = nullptr;
        node->next_ = nullptr;
        node->listed_ = false;
        // Back to the pool even when applying it fails.
        struct DisposeAtEnd {
            StateChange* node;
            ~DisposeAtEnd() { node->Dispose(); }
        } dispose{node};
        if (node->command.code == 'G')
            coordinates = true;
        node->Execute(view);
    }
    return coordinates;
}

bool StateChangeList::IsEmpty() const
{
    StateChangeLock lock;
    return head_ == nullptr;
}

int StateChangeList::Count() const
{
    StateChangeLock lock;
    int n = 0;
    for (const StateChange* r = head_; r; r = r->next_)
        ++n;
    return n;
}

} // namespace talvex
