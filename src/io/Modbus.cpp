/*
 * Keeps a table of Modbus devices and registers and exchanges their values in batches over the
 * driver's link. Reads and writes wait in a heap ordered by due tick; each Poll advances the tick,
 * takes in the answer to the batch that is out, and then packs the due registers into the next
 * one, with one batch out at a time. Answers land in the send buffer itself and are matched to
 * registers by position. pollMutex_ is held for the whole of a poll and taken before mutex_, which
 * guards the schedule and is released around driver calls.
 */
#include "io/Modbus.h"

#include "core/Logging.h"
#include "driver/TalvDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace talvex {

namespace {

constexpr int kLogError = kLogModbus | 1;
constexpr int kLogSchedule = kLogModbus | 3;
constexpr int kLogDump = kLogModbus | 4;
constexpr int kLogWriteOk = kLogModbus | 6;

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr std::uint8_t kException = 0x80;
constexpr int kReceiveCapacity = 254;

// Ticks wrap: they compare by the sign of their difference.
std::int32_t AddTicks(std::int32_t tick, std::int32_t n)
{
    // The sum is made unsigned because signed overflow is undefined: 2147483647 plus 1 becomes
    // -2147483648, and TickDiff still finds the two 1 apart.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) + static_cast<std::uint32_t>(n));
}

std::int32_t TickDiff(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The heap's order: the register due later sinks.
bool DueLater(const ModbusRegister* a, const ModbusRegister* b)
{
    return TickDiff(a->due, b->due) > 0;
}

// The request of a register's next action.
struct Request {
    std::array<std::uint8_t, 11> bytes{};
    int length = 0;
    int responseLength = 0;
};

Request BuildRequest(const ModbusRegister& reg)
{
    Request r;
    const std::uint8_t words = reg.size32 ? 2 : 1;
    r.bytes = {reg.device->address,
               reg.write ? kWriteMultiple : kReadHolding,
               static_cast<std::uint8_t>(reg.number >> 8),
               static_cast<std::uint8_t>(reg.number),
               0,
               words};
    if (!reg.write) {
        r.length = 6;
        r.responseLength = 3 + 2 * words;
        return r;
    }
    // The value is fetched only now, as the batch is built, so a queued write sends what
    // ScheduleWrite stored last. High bytes go first; a 32-bit write comes to 11 bytes, which
    // fills the array.
    const auto value = static_cast<std::uint32_t>(reg.value.load());
    r.bytes[6] = static_cast<std::uint8_t>(2 * words);
    int at = 7;
    if (reg.size32) {
        r.bytes[at++] = static_cast<std::uint8_t>(value >> 24);
        r.bytes[at++] = static_cast<std::uint8_t>(value >> 16);
    }
    r.bytes[at++] = static_cast<std::uint8_t>(value >> 8);
    r.bytes[at++] = static_cast<std::uint8_t>(value);
    r.length = at;
    r.responseLength = 6;
    return r;
}

} // namespace

// ---- batch ----

void ModbusBuffer::Clear()
{
    used_ = 0;
    count_ = 0;
    cursor_ = 0;
    data_[0] = 0;
    data_[1] = 0;
}

bool ModbusBuffer::Push(std::span<const std::uint8_t> request, int responseLength)
{
    const int length = static_cast<int>(request.size());
    // The answer overwrites the request in place, so the entry is as long as the longer of the
    // two: a 32-bit read sends 6 bytes but gets 7, and one zero fills the gap.
    const int room = std::max(length, responseLength);
    if (length > 255 || responseLength < 0 || responseLength > 255 || !Fits(room))
        return false;
    offsets_[static_cast<std::size_t>(count_++)] = used_;
    auto at = data_.begin() + used_;
    *at++ = static_cast<std::uint8_t>(length);
    *at++ = static_cast<std::uint8_t>(responseLength);
    at = std::copy(request.begin(), request.end(), at);
    std::fill(at, at + (room - length), std::uint8_t{0});
    used_ += 2 + room;
    data_[static_cast<std::size_t>(used_)] = 0;
    data_[static_cast<std::size_t>(used_) + 1] = 0;
    return true;
}

// Steps through the answer in the order of the Push calls; received is the number of bytes that
// came in. The cursor moves on even for a cut-off entry, so one call per pushed request keeps
// answers and requests in step.
ModbusBuffer::Result ModbusBuffer::NextResult(int received)
{
    Result result;
    if (cursor_ >= count_)
        return result;
    const int at = offsets_[static_cast<std::size_t>(cursor_)];
    const int end = cursor_ + 1 < count_ ? offsets_[static_cast<std::size_t>(cursor_) + 1] : used_;
    ++cursor_;
    received = std::min(received, kCapacity);
    if (at + 2 > received)
        return result;
    result.status = data_[static_cast<std::size_t>(at)];
    result.length = data_[static_cast<std::size_t>(at) + 1];
    // A length reaching past the entry's slot or the received bytes leaves response empty while
    // length stays set; HandleResultsLocked tells a damaged entry by that mismatch.
    if (at + 2 + result.length <= end && at + 2 + result.length <= received)
        result.response = {data_.data() + at + 2, static_cast<std::size_t>(result.length)};
    return result;
}

// ---- devices and registers ----

Modbus::Modbus() = default;
Modbus::~Modbus() = default;

ModbusDevice* Modbus::NextDevice(const ModbusDevice* device) const
{
    auto it = devices_.begin();
    if (device) {
        it = devices_.find(device->address);
        if (it == devices_.end() || it->second.get() != device)
            return nullptr;
        ++it;
    }
    return it == devices_.end() ? nullptr : it->second.get();
}

ModbusRegister* Modbus::NextRegister(const ModbusRegister* reg) const
{
    auto it = registers_.begin();
    if (reg) {
        it = registers_.find(reg->Key());
        if (it == registers_.end() || it->second.get() != reg) // its device moved, not yet rekeyed
            it = std::find_if(registers_.begin(), registers_.end(),
                              [reg](const auto& entry) { return entry.second.get() == reg; });
        if (it == registers_.end())
            return nullptr;
        ++it;
    }
    return it == registers_.end() ? nullptr : it->second.get();
}

ModbusDevice* Modbus::FindDevice(int address) const
{
    const auto it = devices_.find(address);
    return it == devices_.end() ? nullptr : it->second.get();
}

int Modbus::FreeAddress() const
{
    for (int address = 1; address <= 255; ++address)
        if (!devices_.count(address))
            return address;
    return -1;
}

void Modbus::SetDeviceAddress(ModbusDevice* device, int address)
{
    if (!device || address < 1 || address > 255 || devices_.count(address))
        return;
    // The node moves to the new key with the device object in place, so the pointers held by its
    // registers stay valid. Those registers remain under their old keys until RekeyRegisters runs.
    auto node = devices_.extract(device->address);
    if (node.empty())
        return;
    if (node.mapped().get() != device) {
        devices_.insert(std::move(node));
        return;
    }
    device->address = static_cast<std::uint8_t>(address);
    node.key() = address;
    devices_.insert(std::move(node));
}

void Modbus::RekeyRegisters()
{
    // Built as a separate map, so a new key can only clash with another new key, not with the old
    // key of a register still to be moved.
    std::map<std::int32_t, std::unique_ptr<ModbusRegister>> rekeyed;
    for (auto& [key, reg] : registers_) {
        const std::int32_t newKey = reg->Key();
        if (rekeyed.count(newKey)) {
            // Two devices on one address: the second register has no place.
            Forget(reg.get());
            Release(reg->device);
            continue;
        }
        rekeyed.emplace(newKey, std::move(reg));
    }
    registers_ = std::move(rekeyed);
}

void Modbus::DuplicateDevice(ModbusDevice* device, int address)
{
    if (!device || FindDevice(address))
        return;
    struct Copy {
        int number;
        std::string name;
        int interval;
        bool write;
        bool size32;
    };
    std::vector<Copy> copies;
    for (const auto& [key, reg] : registers_)
        if (reg->device == device)
            copies.push_back({reg->number, reg->name, reg->interval, reg->write, reg->size32});
    const std::string name = device->name;
    for (const Copy& c : copies)
        AddRegister(address, name, c.number, c.name, c.interval, c.write, c.size32);
}

void Modbus::RemoveDevice(ModbusDevice* device)
{
    if (!device || FindDevice(device->address) != device)
        return;
    // Copied because the device is destroyed by Release along with its last register. The keys are
    // collected beforehand too, since DeleteRegister erases from the map the loop would be
    // walking.
    const int address = device->address;
    std::vector<std::int32_t> keys;
    for (const auto& [key, reg] : registers_)
        if (reg->device == device)
            keys.push_back(key);
    for (std::int32_t key : keys)
        DeleteRegister(key);
    // A device without registers (loaded from the file) goes as well.
    devices_.erase(address);
}

ModbusRegister* Modbus::FindRegister(std::int32_t key) const
{
    const auto it = registers_.find(key);
    return it == registers_.end() ? nullptr : it->second.get();
}

bool Modbus::HasRegister(int address, int number, bool write) const
{
    return FindRegister(ModbusRegisterKey(address, number, write)) != nullptr;
}

ModbusRegister* Modbus::AddRegister(int address, const std::string& deviceName, int number,
                                    const std::string& name, int interval, bool write, bool size32)
{
    address &= 0xFF;
    if (address == 0)
        return nullptr; // no device answers at 0
    const std::int32_t key = ModbusRegisterKey(address, number, write);
    // An existing register is updated in place, so pointers to it in the schedule or an
    // outstanding batch stay valid.
    std::unique_ptr<ModbusRegister>& slot = registers_[key];
    const bool existed = slot != nullptr;
    if (!existed)
        slot = std::make_unique<ModbusRegister>();
    ModbusRegister& reg = *slot;
    reg.number = static_cast<std::uint16_t>(number);
    reg.name = name;
    reg.interval = interval;
    reg.write = write;
    reg.size32 = size32;
    std::unique_ptr<ModbusDevice>& device = devices_[address];
    if (!device) {
        device = std::make_unique<ModbusDevice>();
        device->address = static_cast<std::uint8_t>(address);
    }
    device->name = deviceName;
    // Counted up before the old link is released: when a register is added again to the same
    // device, the count would otherwise touch 0 and Release would erase the device.
    ++device->registerCount;
    if (existed)
        Release(reg.device);
    reg.device = device.get();
    return &reg;
}

void Modbus::DeleteRegister(std::int32_t key)
{
    const auto it = registers_.find(key);
    if (it == registers_.end())
        return;
    // The schedule and pending_ hold plain pointers, so they must let go before the register is
    // destroyed.
    Forget(it->second.get());
    Release(it->second->device);
    registers_.erase(it);
}

void Modbus::DeleteRegisterAt(int address, int number, bool write)
{
    DeleteRegister(ModbusRegisterKey(address, number, write));
}

void Modbus::ClearAll()
{
    {
        // The poll lock waits out a Poll that is using the batch. The schedule is emptied before
        // the registers its pointers refer to are destroyed.
        std::lock_guard poll(pollMutex_);
        std::lock_guard lock(mutex_);
        schedule_.clear();
        pendingCount_ = 0;
        awaitingReply_ = false;
        batch_.Clear();
    }
    registers_.clear();
    devices_.clear();
}

void Modbus::Release(ModbusDevice* device)
{
    if (!device || --device->registerCount > 0)
        return;
    const auto it = devices_.find(device->address);
    if (it != devices_.end() && it->second.get() == device)
        devices_.erase(it);
}

void Modbus::Forget(ModbusRegister* reg)
{
    std::lock_guard lock(mutex_);
    const auto end = std::remove(schedule_.begin(), schedule_.end(), reg);
    if (end != schedule_.end()) {
        schedule_.erase(end, schedule_.end());
        // Removal leaves the rest out of heap order, and push_heap and pop_heap need a valid heap.
        std::make_heap(schedule_.begin(), schedule_.end(), DueLater);
    }
    // In pending_ only the pointer is cleared: the entry stays, so that the answers after it are
    // still matched by position.
    reg->scheduled = false;
    for (Pending& p : pending_)
        if (p.reg == reg)
            p.reg = nullptr;
}

std::string Modbus::FormatRegValue(std::int32_t value, int digits) const
{
    char text[32];
    if (displayHex_)
        std::snprintf(text, sizeof text, "%0*X", std::clamp(digits, 0, 16), static_cast<unsigned>(value));
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::int32_t Modbus::ParseRegValue(const std::string& text) const
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, displayHex_ ? 16 : 10);
    if (end == begin)
        return 0;
    // Both the signed and the unsigned 32-bit range are accepted, so FFFFFFFF in hex parses to -1
    // and matches what FormatRegValue prints for it. Text without a number, or a number out of
    // range, gives 0; anything after the number is ignored.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// ---- schedule ----

std::int32_t Modbus::MsToTicks(std::int32_t ms)
{
    // A tick counts as 40 ms, rounded to the nearest: 100 ms gives 120 / 40 = 3. The minimum of 1
    // puts a re-queued read after the current tick; with 0, DispatchLocked could take it again in
    // the same batch. The 64-bit sum cannot overflow.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (std::int64_t{ms} + 20) / 40));
}

void Modbus::SetCarrierSource(std::function<std::uint32_t()> source)
{
    std::lock_guard poll(pollMutex_);
    carrierSource_ = std::move(source);
}

void Modbus::PushSchedule(ModbusRegister* reg)
{
    // Callers hold mutex_ and set due beforehand; changing due while the register is in the heap
    // would break its order.
    schedule_.push_back(reg);
    std::push_heap(schedule_.begin(), schedule_.end(), DueLater);
}

void Modbus::ScheduleRead(ModbusRegister* reg)
{
    std::lock_guard lock(mutex_);
    if (!reg || reg->write || reg->scheduled)
        return;
    reg->scheduled = true;
    reg->due = AddTicks(tick_, MsToTicks(reg->interval));
    LogMessage(kLogSchedule, "ScheduleRead reg=%d t=%d", reg->number, reg->due);
    PushSchedule(reg);
}

void Modbus::ScheduleWrite(ModbusRegister* reg, std::int32_t value)
{
    std::lock_guard lock(mutex_);
    if (!reg || !reg->write)
        return;
    reg->value = value;
    ScheduleWriteLocked(reg, AddTicks(tick_, 1)); // a write already queued sends the newest value
}

void Modbus::ScheduleWriteLocked(ModbusRegister* reg, std::int32_t due)
{
    if (reg->scheduled)
        return;
    reg->scheduled = true;
    reg->due = due;
    LogMessage(kLogSchedule, "ScheduleWrite reg=%d t=%d", reg->number, reg->due);
    PushSchedule(reg);
}

void Modbus::ClearSchedule()
{
    std::lock_guard poll(pollMutex_);
    std::lock_guard lock(mutex_);
    for (ModbusRegister* reg : schedule_)
        reg->scheduled = false;
    schedule_.clear();
    awaitingReply_ = false;
    pendingCount_ = 0;
    batch_.Clear();
}

std::int32_t Modbus::Tick() const
{
    std::lock_guard lock(mutex_);
    return tick_;
}

bool Modbus::AwaitingReply() const
{
    std::lock_guard lock(mutex_);
    return awaitingReply_;
}

int Modbus::ScheduledCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(schedule_.size());
}

// ---- traffic ----

void Modbus::Poll(bool mayWait)
{
    // Each call counts as 40 ms of schedule time, so the caller's rate sets the real intervals.
    // The tick advances even without carrier or driver, and registers that fall due meanwhile stay
    // queued.
    std::lock_guard poll(pollMutex_);
    {
        std::lock_guard lock(mutex_);
        tick_ = AddTicks(tick_, 1);
    }
    const std::uint32_t carrier = carrierSource_ ? carrierSource_() : 0;
    TalvDriver* driver = ActiveDriver();
    if (carrier == 0 || !driver)
        return;

    // Read without mutex_: every change to this flag is made under pollMutex_, which is held here.
    if (awaitingReply_) {
        int received = 0;
        const bool answered = driver->ModbusRecv(carrier, batch_.Data(), kReceiveCapacity, &received);
        std::lock_guard lock(mutex_);
        if (answered)
            HandleResultsLocked({batch_.Data(), static_cast<std::size_t>(received)});
        else if (TickDiff(tick_, sentTick_) >= kReplyTimeoutTicks)
            GiveUpLocked();
    }
    if (awaitingReply_)
        return;

    // An answer to a batch given up may still come: it is dropped before the next batch goes
    // out, so that it is never taken for the next batch's answer.
    std::array<std::uint8_t, ModbusBuffer::kCapacity> late{};
    if (driver->ModbusRecv(carrier, late.data(), kReceiveCapacity))
        LogMessage(kLogError, "Handle Results late answer dropped");

    {
        std::lock_guard lock(mutex_);
        if (!DispatchLocked())
            return;
        awaitingReply_ = true;
        sentTick_ = tick_;
    }
    Dump("MODBUS Send");
    // Unanswered, the batch is given up in time: the result needs no check here.
    bool leftOut = false;
    // mutex_ is free here, so ScheduleRead and ScheduleWrite need not wait for the link. Only with
    // mayWait false can the batch be reported as left out.
    driver->ModbusSend(carrier, batch_.Data(), batch_.SendLength(), mayWait ? nullptr : &leftOut);
    if (leftOut) {
        LogMessage(kLogSchedule, "Dispatch no room on the link, batch taken back");
        std::lock_guard lock(mutex_);
        TakeBackLocked();
    }
}

bool Modbus::DispatchLocked()
{
    batch_.Clear();
    pendingCount_ = 0;
    while (!schedule_.empty() && batch_.Free() > 10) {
        ModbusRegister* reg = schedule_.front();
        if (TickDiff(reg->due, tick_) > 0)
            break;
        const Request request = BuildRequest(*reg);
        // One that does not fit stays due and leads the next batch.
        if (!batch_.Fits(std::max(request.length, request.responseLength)))
            break;
        // Taken out before due changes, as the heap is ordered by it.
        std::pop_heap(schedule_.begin(), schedule_.end(), DueLater);
        schedule_.pop_back();
        LogMessage(kLogSchedule, "Dispatch Action reg=%d w=%d t=%d", reg->number, reg->write ? 1 : 0,
                   reg->due);
        batch_.Push({request.bytes.data(), static_cast<std::size_t>(request.length)}, request.responseLength);
        if (reg->write) {
            // Freed at once, so a value set while the batch is out queues a new write.
            reg->scheduled = false;
        } else {
            // Counted from the current tick, not the old due tick, so a delayed read does not run
            // several times to catch up.
            reg->due = AddTicks(tick_, MsToTicks(reg->interval));
            LogMessage(kLogSchedule, "RescheduleRead reg=%d t=%d", reg->number, reg->due);
            PushSchedule(reg);
        }
        // Address and function are kept as sent; the device may get another address before the
        // answer comes.
        pending_[static_cast<std::size_t>(pendingCount_++)] = {reg, request.bytes[0], request.bytes[1]};
    }
    return pendingCount_ > 0;
}

// Handles an answer given by the caller as Poll handles a received one; without a batch out it is
// ignored. NextResult reads from the batch, so the bytes are copied there first, cut to its
// capacity.
void Modbus::HandleResults(std::span<const std::uint8_t> reply)
{
    std::lock_guard poll(pollMutex_);
    std::lock_guard lock(mutex_);
    if (!awaitingReply_)
        return;
    const std::size_t n = std::min<std::size_t>(reply.size(), ModbusBuffer::kCapacity);
    std::copy_n(reply.begin(), n, batch_.Data());
    HandleResultsLocked({batch_.Data(), n});
}

void Modbus::HandleResultsLocked(std::span<const std::uint8_t> reply)
{
    Dump("MODBUS Recv");
    // Cleared whatever the entries hold: a failed entry is logged and not repeated here. A read
    // comes round again by its schedule, a failed write does not.
    awaitingReply_ = false;
    const int received = static_cast<int>(reply.size());
    for (int i = 0; i < pendingCount_; ++i) {
        // Called for deleted registers too, since it advances the cursor to the next answer.
        const ModbusBuffer::Result result = batch_.NextResult(received);
        const Pending& p = pending_[static_cast<std::size_t>(i)];
        if (!p.reg)
            continue; // deleted while the batch was out
        ModbusRegister& reg = *p.reg;
        const auto response = result.response;
        if (result.status != 0 || result.length < 1) {
            LogMessage(kLogError, "Handle Results Error=%d r=%d", result.status, reg.number);
            continue;
        }
        if (response.size() != static_cast<std::size_t>(result.length) || response.size() < 2 ||
            response[0] != p.address) {
            LogMessage(kLogError, "Handle Results bad entry r=%d", reg.number);
            continue;
        }
        // A device refusing a request answers with the top bit of the function code set, 0x83 for
        // a read and 0x90 for a write.
        const std::uint8_t function = response[1];
        if (function == kReadHolding && p.function == kReadHolding) {
            const int words = reg.size32 ? 2 : 1;
            // One word means length 5 and byte count 2, two words 7 and 4. A register whose size32
            // was changed while the batch was out also ends here.
            if (result.length != 3 + 2 * words || response[2] != 2 * words) {
                LogMessage(kLogError, "Handle Results read size error");
                continue;
            }
            // High word first, as BuildRequest writes it: data 00 01 00 02 gives 1 << 16 | 2 =
            // 65538.
            std::uint32_t value = 0;
            for (int w = 0; w < words; ++w)
                value =
                    value << 16 | static_cast<std::uint32_t>(response[3 + 2 * w] << 8 | response[4 + 2 * w]);
            reg.value = static_cast<std::int32_t>(value);
            LogMessage(kLogSchedule, "Handle Results reg=%d v=%d", reg.number, reg.value.load());
        } else if (function == kWriteMultiple && p.function == kWriteMultiple && result.length == 6) {
            LogMessage(kLogWriteOk, "Handle Results WriteOk reg=%d", reg.number);
        } else if (function == (kReadHolding | kException) && p.function == kReadHolding) {
            LogMessage(kLogError, "Handle Results ReadFault reg=%d", reg.number);
        } else if (function == (kWriteMultiple | kException) && p.function == kWriteMultiple) {
            LogMessage(kLogError, "Handle Results WriteFault reg=%d", reg.number);
        } else {
            LogMessage(kLogError, "Handle Results bad entry r=%d", reg.number);
        }
    }
    pendingCount_ = 0;
}

void Modbus::GiveUpLocked()
{
    LogMessage(kLogError, "Handle Results no answer after %d steps, batch given up", kReplyTimeoutTicks);
    TakeBackLocked();
}

// Shared by a timeout and by a batch the link had no room for. Due at the current tick, a write
// passes the due check of the next DispatchLocked; one queued again meanwhile keeps its entry.
void Modbus::TakeBackLocked()
{
    awaitingReply_ = false;
    // The reads are scheduled still; the writes are due again at once, with their newest value.
    for (int i = 0; i < pendingCount_; ++i) {
        ModbusRegister* reg = pending_[static_cast<std::size_t>(i)].reg;
        if (reg && reg->write)
            ScheduleWriteLocked(reg, tick_);
    }
    pendingCount_ = 0;
    batch_.Clear();
}

void Modbus::Dump(const char* title) const
{
    if (!IsLogEnabled(kLogDump))
        return;
    std::string line = title;
    char hex[4];
    for (int i = 0; i < batch_.SendLength(); ++i) {
        std::snprintf(hex, sizeof hex, " %02X", batch_.Data()[i]);
        line += hex;
    }
    LogMessage(kLogDump, "%s", line.c_str());
}

Modbus& GetModbus()
{
    // Built on the first call, and by the language only once even when threads race for it.
    static Modbus modbus;
    return modbus;
}

} // namespace talvex
