/*
 * Emulates a controller module behind its link, turning received frames into records, motion,
 * inputs and outputs, Modbus traffic and reply frames. A frame passes the link numbering, its
 * packets are split into records, and a record either acts at once or waits in the motion buffer
 * for its turn. There is no thread here: motion catches up with the clock when a getter, a setter
 * or a frame calls AdvanceLocked, so state that depends on time must be advanced before it is read
 * or changed. The public methods take the shared mutex themselves, while the Locked methods and
 * the record handlers expect it held.
 */
#include "module-emulator/EmulatedModule.h"

#include "module-emulator/ModuleEmulator.h"

#include <algorithm>
#include <cstring>

namespace talvex::emu {

namespace {

// 247 / 4 is cut to 61. The reply's length byte then holds 8 + 61 * 4 = 252, while one more value
// would make it 256, which does not fit in a byte.
constexpr int kMaxValues = 61; // (255 - 8) / 4: the most a reply can carry

uint32_t Le24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

// The bytes are widened to unsigned before the shifts, since a byte of 0x80 or more shifted by 24
// would not fit in an int.
int32_t Le32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Modbus sends the high byte first, unlike the module's own records, so the two kinds of reader
// must not be swapped.
uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Goes through unsigned so that negative values shift as plain bits: -2 is appended as FE FF FF
// FF.
void PutLe32(std::vector<uint8_t>& out, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// These codes wait in the motion buffer and take effect in order with the positions; the other
// codes act as soon as their packet is executed.
bool IsStreamRecord(uint8_t code)
{
    return code == 2 || code == 3 || code == 4 || code == 9 || code == 13 || code == 24;
}

// The address sits above the 16 bits of the number, so two devices never share a key: address 1,
// register 16 gives 0x00010010.
uint32_t RegisterKey(uint8_t address, uint16_t number)
{
    return static_cast<uint32_t>(address) << 16 | number;
}

} // namespace

// ModuleId() undoes this, so both must keep the same byte order. Id 0x01020304 becomes
// 02:00:04:03:02:01.
MacBytes EmulatorMac(uint32_t moduleId)
{
    return {0x02,
            0x00,
            static_cast<uint8_t>(moduleId),
            static_cast<uint8_t>(moduleId >> 8),
            static_cast<uint8_t>(moduleId >> 16),
            static_cast<uint8_t>(moduleId >> 24)};
}

// The body reads identity_ because the parameter has already been moved from. The mutex is held by
// reference and shared with the emulator, so it must outlive the module.
EmulatedModule::EmulatedModule(ModuleEmulator& owner, ModuleIdentity identity, std::mutex& mutex, DriverClock& clock)
    : owner_(owner), identity_(std::move(identity)), mutex_(mutex), clock_(clock)
{
    // A machine is switched on with its emergency stop released.
    if (const int bit = InputBitOfPin(identity_.name, EstopPinOf(identity_.name)); bit >= 0 && bit < 24)
        inputs_ = 1u << bit;
}

uint32_t EmulatedModule::ModuleId() const
{
    const MacBytes& m = identity_.mac;
    return static_cast<uint32_t>(m[2]) | static_cast<uint32_t>(m[3]) << 8 | static_cast<uint32_t>(m[4]) << 16 |
           static_cast<uint32_t>(m[5]) << 24;
}

// ---- what tests read and set ----

void EmulatedModule::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

bool EmulatedModule::Silent()
{
    std::lock_guard lock(mutex_);
    return silent_;
}

// Counts the positions alone; acceleration, output and other records waiting between them take
// buffer space but do not show here.
int EmulatedModule::Gauge()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return positions_;
}

int16_t EmulatedModule::LastRef()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return lastRef_;
}

uint8_t EmulatedModule::Status()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return StatusLocked();
}

int32_t EmulatedModule::AxisCount(int axis)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return axis >= 0 && axis < static_cast<int>(counts_.size()) ? counts_[axis] : 0;
}

void EmulatedModule::SetAxisCount(int axis, int32_t count)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    if (axis < 0 || axis >= static_cast<int>(counts_.size()))
        return;
    // The sum of origin and count must stay the same, as the switches are placed in that frame.
    // With origin 0 and count 100, setting 30 makes the origin 70, and 30 + 70 is still 100.
    const auto c = static_cast<size_t>(axis);
    origin_[c] = WrappedCount(int64_t{origin_[c]} + counts_[c] - count);
    counts_[c] = count;
    if (profile_)
        ResetProfileLocked();
    owner_.ChangedLocked();
}

MotionStats EmulatedModule::Motion()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return stats_;
}

// Advancing first books the positions that are already over in the old figures, so that they do
// not turn up in the new ones.
void EmulatedModule::ResetMotionStats()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    stats_ = {};
}

bool EmulatedModule::LinkOpen()
{
    std::lock_guard lock(mutex_);
    return link_.IsOpen();
}

bool EmulatedModule::InUpdate()
{
    std::lock_guard lock(mutex_);
    return update_;
}

void EmulatedModule::SetInputs(uint32_t bits)
{
    std::lock_guard lock(mutex_);
    // The time up to now is run with the old inputs, so a stop caused by the new ones does not
    // reach back to positions that were already due.
    AdvanceLocked();
    inputs_ = bits & 0xFFFFFF;
    CheckStopCondition();
    owner_.ChangedLocked();
}

bool EmulatedModule::SetInputPin(int pin, bool on)
{
    // The range check also keeps the shifts below within the 24 bits that the status replies
    // carry.
    const int bit = InputBitOfPin(identity_.name, pin);
    if (bit < 0 || bit >= 24)
        return false;
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    inputs_ = on ? inputs_ | 1u << bit : inputs_ & ~(1u << bit);
    CheckStopCondition();
    owner_.ChangedLocked();
    return true;
}

uint32_t EmulatedModule::Inputs()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return InputWordLocked();
}

StopMasks EmulatedModule::Masks()
{
    std::lock_guard lock(mutex_);
    return masks_;
}

// Record 9 travels through the motion buffer, so the word can change just because time has passed,
// and the motion is advanced first.
uint16_t EmulatedModule::Outputs()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return outputs_;
}

// Record 17 acts on arrival and not from the buffer, so there is no motion to catch up with before
// reading.
uint32_t EmulatedModule::OutputBits()
{
    std::lock_guard lock(mutex_);
    return outputBits_;
}

int EmulatedModule::FeedOverride()
{
    std::lock_guard lock(mutex_);
    return feedOverride_;
}

int EmulatedModule::SpindleOverride()
{
    std::lock_guard lock(mutex_);
    return spindleOverride_;
}

// An empty result means that no record 24 for this output has been executed yet, which differs
// from an enable value of 0.
std::optional<uint8_t> EmulatedModule::OutputEnable(uint8_t output)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    const auto it = outputEnable_.find(output);
    return it == outputEnable_.end() ? std::nullopt : std::optional<uint8_t>(it->second);
}

uint16_t EmulatedModule::PwmDuty()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return pwmDuty_;
}

uint16_t EmulatedModule::VelocityWord()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return velocityWord_;
}

// A stream record appears here when the motion reaches it, not when it arrives; until then the
// previous one of its code is returned.
std::vector<uint8_t> EmulatedModule::LastRecord(uint8_t code)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    const auto it = lastRecords_.find(code);
    return it == lastRecords_.end() ? std::vector<uint8_t>{} : it->second;
}

std::string EmulatedModule::DisplayText()
{
    std::lock_guard lock(mutex_);
    return display_;
}

std::vector<std::pair<uint8_t, uint8_t>> EmulatedModule::Routing()
{
    std::lock_guard lock(mutex_);
    return routing_;
}

int32_t EmulatedModule::Param(uint16_t index)
{
    std::lock_guard lock(mutex_);
    const auto it = params_.find(index);
    return it == params_.end() ? 0 : it->second;
}

void EmulatedModule::SetParam(uint16_t index, int32_t value)
{
    std::lock_guard lock(mutex_);
    params_[index] = value;
}

void EmulatedModule::SetHandwheelCounter(int32_t counter, int32_t edgeTime)
{
    std::lock_guard lock(mutex_);
    handwheelCounter_ = counter;
    handwheelEdge_ = edgeTime;
}

void EmulatedModule::SetHandwheelChannels(int32_t feed, int32_t spindle, int32_t selector)
{
    std::lock_guard lock(mutex_);
    handwheelChannels_ = {feed, spindle, selector};
}

// Being in the map is what makes a device present; ModbusRequest does not look at the stored
// value.
void EmulatedModule::AddModbusDevice(uint8_t address)
{
    std::lock_guard lock(mutex_);
    modbusDevices_[address] = true;
}

void EmulatedModule::SetModbusRegister(uint8_t address, uint16_t number, uint16_t value)
{
    std::lock_guard lock(mutex_);
    modbusDevices_[address] = true;
    modbusRegisters_[RegisterKey(address, number)] = value;
}

uint16_t EmulatedModule::ModbusRegister(uint8_t address, uint16_t number)
{
    std::lock_guard lock(mutex_);
    const auto it = modbusRegisters_.find(RegisterKey(address, number));
    return it == modbusRegisters_.end() ? 0 : it->second;
}

// A read or write fails if its range touches this register at all. The device itself is not added,
// so without AddModbusDevice or SetModbusRegister there is still no answer.
void EmulatedModule::FailModbusRegister(uint8_t address, uint16_t number)
{
    std::lock_guard lock(mutex_);
    modbusFailing_[RegisterKey(address, number)] = true;
}

void EmulatedModule::SetModbusHung(bool hung)
{
    std::lock_guard lock(mutex_);
    modbusHung_ = hung;
}

std::map<uint16_t, std::vector<uint8_t>> EmulatedModule::FlashBlocks()
{
    std::lock_guard lock(mutex_);
    return flash_;
}

void EmulatedModule::SetUpdateAccepted(bool accepted)
{
    std::lock_guard lock(mutex_);
    updateAccepted_ = accepted;
}

void EmulatedModule::SetFirmwareAfterUpdate(const std::string& firmware)
{
    std::lock_guard lock(mutex_);
    firmwareAfterUpdate_ = firmware;
}

bool EmulatedModule::FlashCompleteLocked() const
{
    constexpr size_t kImageSize = 32800;
    // The map is ordered by address, so one pass finds gaps: blocks of 256 bytes at 0 and 256
    // cover 512, and a following block at 1024 leaves a hole. The maximum lets a short block
    // overlap a longer one without shrinking the covered range.
    size_t covered = 0;
    for (const auto& [address, data] : flash_) {
        if (address > covered)
            return false;
        covered = std::max(covered, address + data.size());
    }
    return covered >= kImageSize;
}

// ---- frames ----

void EmulatedModule::HandleFrameLocked(const FrameHeader& header, std::span<const uint8_t> frame, bool answer,
                                       std::vector<std::vector<uint8_t>>& replies)
{
    if (silent_)
        return;
    // The length field doubles as a marker for connection frames, so it is compared as a raw
    // 16-bit word before it is used as a length.
    const auto marker = static_cast<uint16_t>(header.llpLen);
    // Handled ahead of the destination check so that a broadcast gets through. It restarts the
    // link and ends an update, but leaves the motion buffer, counts, masks and parameters as they
    // are.
    if (marker == kRescomLength) {
        link_.Reset();
        update_ = false;
        if (imageAccepted_ && !firmwareAfterUpdate_.empty())
            identity_.firmware = firmwareAfterUpdate_;
        imageAccepted_ = false;
        // Packet numbers remembered from the old connection could match a repeated packet of the
        // new one and bring the wrong kind of answer.
        paramPacket_.reset();
        modbusPacket_.reset();
        if (answer)
            replies.push_back(Identification(header));
        return;
    }
    if (header.destination != identity_.mac)
        return;
    if (marker == kEndcomLength) {
        link_.Close();
        update_ = false;
        return;
    }
    // Must come after both markers, which are not lengths, and before the payload is cut out,
    // since subspan does not check its range.
    if (header.llpLen < 0 || kLinkHeaderSize + static_cast<size_t>(header.llpLen) > frame.size()) {
        owner_.NoteMalformed();
        return;
    }
    // Motion up to this moment runs under the old override, masks and buffer before the packet
    // changes them.
    AdvanceLocked();
    const auto payload = frame.subspan(kPayloadOffset, static_cast<size_t>(header.llpLen));
    replyKind_ = ReplyKind::kStatus;
    std::vector<ModuleLink::Packet> ready;
    switch (link_.Accept(header.sn, payload, ready)) {
    case ModuleLink::Arrival::kClosed:
        return;
    case ModuleLink::Arrival::kOutOfWindow:
        owner_.NoteMalformed();
        return;
    // The records of a repeated packet are not executed again; it just gets an answer.
    case ModuleLink::Arrival::kDuplicate:
        owner_.NoteDuplicate();
        // Its answer may have been lost: a request for data is answered again.
        if (paramPacket_ == header.sn)
            replyKind_ = ReplyKind::kParams;
        else if (modbusPacket_ == header.sn && !lastModbusReply_.empty())
            replyKind_ = ReplyKind::kModbus;
        break;
    case ModuleLink::Arrival::kHeld:
        break;
    case ModuleLink::Arrival::kExecuted:
        for (const ModuleLink::Packet& packet : ready) {
            // One arrival can release several packets but gets one answer. If packet 7 asks for
            // parameters and packet 8 sets an output, the answer still carries the parameters; if
            // packet 8 asks for Modbus data instead, the later request wins.
            const ReplyKind before = replyKind_;
            replyKind_ = ReplyKind::kStatus;
            ExecutePacket(packet.payload);
            if (replyKind_ == ReplyKind::kParams)
                paramPacket_ = packet.sn;
            else if (replyKind_ == ReplyKind::kModbus)
                modbusPacket_ = packet.sn;
            else
                replyKind_ = before;
        }
        break;
    }
    owner_.ChangedLocked();
    // Without an answer the records have still run, but no link number is drawn and a ready Modbus
    // batch stays ready.
    if (answer)
        replies.push_back(BuildReply(header, link_.NextSn()));
}

// A record is a code byte, a data length and the data, laid end to end: 17, 2, 5, 1 is four bytes
// long and switches output bit 5 on. Records ahead of a cut-off one have already taken effect and
// stay so.
void EmulatedModule::ExecutePacket(std::span<const uint8_t> payload)
{
    size_t at = 0;
    while (at + 2 <= payload.size()) {
        const size_t size = 2 + payload[at + 1];
        if (at + size > payload.size()) {
            owner_.NoteMalformed();
            return;
        }
        const auto record = payload.subspan(at, size);
        owner_.NoteRecord(record);
        // Set for a bad record too, so the status answer names the code that was received last,
        // whether or not it ran.
        lastCode_ = record[0];
        if (BadRecord(record))
            owner_.NoteBadRecord();
        else
            ExecuteRecord(record);
        at += size;
    }
    if (at != payload.size())
        owner_.NoteMalformed();
}

// The handlers read their data without checking lengths and depend on this test. A new record code
// needs its case here as well as in ExecuteRecord, or it is rejected as unknown.
bool EmulatedModule::BadRecord(std::span<const uint8_t> record)
{
    const size_t n = record.size() - 2;
    switch (record[0]) {
    case 0:
    case 5:
    case 10:
    case 29:
        return n != 0;
    case 1:
        return n != 5;
    case 2:
        // One reference word and one to nine axis words make 4 to 20 bytes. The upper limit is
        // also the size of StreamEntry::data, into which Enqueue copies without a check of its
        // own.
        return n < 4 || n > 20 || n % 2 != 0;
    case 3:
        return n != 4 && n != 6 && n != 8;
    case 4:
    case 6:
    case 12:
    case 16:
    case 17:
        return n != 2;
    case 9:
    case 24:
        return n != 4;
    case 11:
        return n != 6 && n != 9;
    case 13:
        return n != 4 && n != 6;
    case 14:
        return n != 128;
    case 15:
    case 27:
        return n < 2;
    case 20:
        return n != 26;
    case 21:
    case 25:
        return n != 6;
    case 22:
        // An index word and then whole 32-bit values; the index alone is accepted and sets
        // nothing.
        return n < 2 || (n - 2) % 4 != 0;
    case 23:
        return n != 3;
    case 26:
        // The ratio must be there, because HandwheelJogRecord subtracts its 4 bytes from the
        // unsigned length to count the axes.
        return n < 4 || n % 4 != 0;
    case 28:
        return n < 1;
    default:
        return true;
    }
}

void EmulatedModule::ExecuteRecord(std::span<const uint8_t> record)
{
    const uint8_t code = record[0];
    const uint8_t* d = record.data() + 2;
    const size_t n = record.size() - 2;
    if (IsStreamRecord(code)) {
        Enqueue(record);
        return;
    }
    // Stream records have already left above; their data is stored by ExecuteStreamEntry when they
    // run.
    lastRecords_[code].assign(d, d + n);
    switch (code) {
    case 1:
        if (d[0] < counts_.size()) {
            // The switches stay where they are: only the numbers change.
            origin_[d[0]] = WrappedCount(int64_t{origin_[d[0]]} + counts_[d[0]] - Le32(d + 1));
            counts_[d[0]] = Le32(d + 1);
        }
        if (profile_)
            ResetProfileLocked();
        break;
    // Empties the buffer and clears the overrun bit, but a latched stop remains until record 11
    // sets the masks anew.
    case 5:
    case 10:
        StopMotion();
        overrun_ = false;
        break;
    // Read as signed, and a value of 0 or below holds the motion with its positions kept.
    case 6:
        feedOverride_ = static_cast<int16_t>(ReadLe16(d));
        break;
    case 16:
        spindleOverride_ = static_cast<int16_t>(ReadLe16(d));
        break;
    case 11:
        masks_.select = Le24(d);
        masks_.state = Le24(d + 3);
        masks_.estopSelect = n == 9 ? Le24(d + 6) : 0;
        // Released before the check, so a condition that already matches the new masks latches
        // again at once and empties the buffer. The six-byte form has no emergency-stop mask and
        // sets it to 0.
        stopLatched_ = false;
        CheckStopCondition();
        break;
    case 12:
        routing_.emplace_back(d[0], d[1]);
        break;
    case 14:
        update_ = true;
        break;
    // Blocks are taken only after record 14 has started an update, and a block sent again for the
    // same address replaces the earlier one.
    case 15:
        if (update_)
            flash_[ReadLe16(d)].assign(d + 2, d + n);
        break;
    case 17:
        if (d[0] < 32) {
            if (d[1])
                outputBits_ |= 1u << d[0];
            else
                outputBits_ &= ~(1u << d[0]);
        }
        break;
    // With 10 data bytes there are two values, stored at the index and the one after it; the index
    // wraps past 65535.
    case 22:
        for (size_t i = 0; i < (n - 2) / 4; ++i)
            params_[static_cast<uint16_t>(ReadLe16(d) + i)] = Le32(d + 2 + 4 * i);
        break;
    // The request is just noted here. BuildReply reads the values later, so parameters written
    // further on in the same packet are already in the answer.
    case 23:
        replyKind_ = ReplyKind::kParams;
        paramIndex_ = ReadLe16(d);
        paramCount_ = std::min<int>(d[2], kMaxValues);
        break;
    case 25:
    case 26:
        HandwheelJogRecord(code, d, n);
        break;
    case 27:
        display_.assign(reinterpret_cast<const char*>(d + 2), n - 2);
        break;
    case 28:
        if (!modbusHung_)
            RunModbusBatch({d, n});
        break;
    // With no batch ready the request gets a plain status answer, and the host can ask again.
    case 29:
        if (modbusReady_)
            replyKind_ = ReplyKind::kModbus;
        break;
    default: // 0, 20, 21: kept as the last record of their code
        break;
    }
}

// ---- motion ----

void EmulatedModule::Enqueue(std::span<const uint8_t> record)
{
    const bool position = record[0] == 2;
    // A stopped module (stop condition latched) takes no motion until the condition is set anew.
    if (stopLatched_ && position)
        return;
    // The limit counts every stream record, not just positions. A dropped record is lost for good,
    // and the overrun bit stays until record 5 or 10.
    if (static_cast<int>(buffer_.size()) >= kBufferSize) {
        ++stats_.overruns;
        overrun_ = true;
        return;
    }
    StreamEntry entry;
    entry.code = record[0];
    entry.size = static_cast<uint8_t>(record.size() - 2);
    std::memcpy(entry.data.data(), record.data() + 2, entry.size);
    entry.feedOverride = feedOverride_;
    buffer_.push_back(entry);
    if (position)
        ++positions_;
    // With no position ahead of it, a record that is not a position runs right now instead of
    // waiting.
    RunHeadEntries();
}

// Afterwards the buffer is empty or has a position at its head. AdvanceLocked relies on that when
// it takes the front entry as a position.
void EmulatedModule::RunHeadEntries()
{
    while (!buffer_.empty() && buffer_.front().code != 2) {
        // Copied, because pop_front destroys the entry that front() refers to.
        const StreamEntry entry = buffer_.front();
        buffer_.pop_front();
        ExecuteStreamEntry(entry);
    }
}

void EmulatedModule::ExecuteStreamEntry(const StreamEntry& entry)
{
    const uint8_t* d = entry.data.data();
    lastRecords_[entry.code].assign(d, d + entry.size);
    switch (entry.code) {
    case 2: {
        lastRef_ = static_cast<int16_t>(ReadLe16(d));
        const int axes = std::min<int>((entry.size - 2) / 2, static_cast<int>(counts_.size()));
        for (int i = 0; i < axes; ++i) {
            // Only the low 16 bits travel: the count moves by their signed difference.
            const uint16_t low = ReadLe16(d + 2 + 2 * i);
            const auto prev = static_cast<uint32_t>(counts_[i]);
            // The wrap to 16 bits gives the short way round: from 65534 (0xFFFE) to a low word of
            // 3 the difference is 5 and the count becomes 65539. A single position can therefore
            // move an axis by -32768 to 32767 counts.
            const auto delta = static_cast<int16_t>(static_cast<uint16_t>(low - (prev & 0xFFFF)));
            counts_[i] = static_cast<int32_t>(prev + static_cast<uint32_t>(static_cast<int32_t>(delta)));
        }
        // A switch stops the motion at the first position past it.
        AxesMovedLocked();
        break;
    }
    // A word of 65535 is the full vmax gained in 5 ms, that is 200 vmax per second.
    case 3:
        // Acceleration as the share of vmax gained per 5 ms, filter time in 1.25 ms units.
        pathAccel_ = ReadLe16(d) / 65535.0 / 0.005;
        // At least one tick, so that the moving average has a length; a word of 8 means 10 ms.
        filterTicks_ = std::max<int>(1, ReadLe16(d + 2));
        break;
    case 4:
        velocityWord_ = ReadLe16(d);
        break;
    // Like a position, this record carries a reference word first, so the reported reference also
    // moves on with the records between positions.
    case 9:
        lastRef_ = static_cast<int16_t>(ReadLe16(d));
        outputs_ = ReadLe16(d + 2);
        break;
    case 13:
        lastRef_ = static_cast<int16_t>(ReadLe16(d));
        pwmDuty_ = ReadLe16(d + 2);
        break;
    case 24:
        lastRef_ = static_cast<int16_t>(ReadLe16(d));
        outputEnable_[d[2]] = d[3];
        break;
    default:
        break;
    }
}

void EmulatedModule::AdvanceLocked()
{
    const int64_t now = clock_.Now();
    // Zero means that the clock has not been read yet: the first call sets the starting point and
    // no time passes.
    if (lastAdvance_ == 0)
        lastAdvance_ = now;
    const int64_t elapsed = now - lastAdvance_;
    lastAdvance_ = now;
    // Runs ahead of the returns below, since the jog moves the axes with an empty buffer too.
    AdvanceHandwheelJogLocked(elapsed);
    if (profile_) {
        AdvanceProfileLocked(elapsed);
        return;
    }
    // Time spent empty or on hold is dropped, not saved up, as lastAdvance_ has already moved on;
    // otherwise the motion would leap when it resumes.
    if (elapsed <= 0 || positions_ == 0 || feedOverride_ <= 0)
        return;
    // At time scale 1 and override 512, 10000 µs count as 10000 * 512 / 1024 = 5000 µs, exactly
    // one position.
    progress_ += static_cast<double>(elapsed) * owner_.timeScale_ * feedOverride_ / 1024.0;
    while (progress_ >= kPositionMicros && positions_ > 0) {
        progress_ -= kPositionMicros;
        const StreamEntry entry = buffer_.front();
        buffer_.pop_front();
        // Counted down before the position runs, because a switch reached by it may call
        // StopMotion, which sets the count to 0; a later decrement would make it -1.
        --positions_;
        ExecuteStreamEntry(entry);
        // Records that stood behind this position take effect as soon as it is over, not after the
        // next one.
        RunHeadEntries();
        ++stats_.positionsExecuted;
        if (stats_.lowestLevel < 0 || positions_ < stats_.lowestLevel)
            stats_.lowestLevel = positions_;
        if (positions_ == 0) {
            // Time without a position is lost: the next one starts from rest.
            ++stats_.dryRuns;
            progress_ = 0;
        }
    }
}

// Waiting records are dropped without running, output changes included. The axis counts stay where
// they are, and the overrun bit and the stop latch are left to the callers.
void EmulatedModule::StopMotion()
{
    StopHandwheelJogLocked();
    buffer_.clear();
    positions_ = 0;
    progress_ = 0;
    if (profile_)
        ResetProfileLocked();
}

void EmulatedModule::CheckStopCondition()
{
    const uint32_t watched = (masks_.select | masks_.estopSelect) & 0xFFFFFF;
    // A bit is 1 where the input equals its wanted state, and one such bit is enough. With select
    // 0110, state 0100 and inputs 0000, bit 1 matches its wanted 0 and the motion stops.
    const uint32_t matching = ~(InputWordLocked() ^ masks_.state) & watched;
    // The latch lets a lasting condition stop the motion once, until record 11 releases it.
    if (matching != 0 && !stopLatched_) {
        StopMotion();
        stopLatched_ = true;
    }
}

uint16_t EmulatedModule::GaugeWordLocked() const
{
    // Holding with positions left (feed override 0) is told by bit 15 of the level.
    const auto level = static_cast<uint16_t>(positions_ & 0x7FFF);
    return positions_ > 0 && feedOverride_ <= 0 && holdingFlag_ ? static_cast<uint16_t>(level | kGaugeHolding)
                                                                : level;
}

uint8_t EmulatedModule::StatusLocked() const
{
    uint8_t status = 0;
    if ((positions_ > 0 && feedOverride_ > 0) ||
        (profile_ && (pathVelocity_ > 0 || steadyTicks_ < static_cast<int>(window_.size()))))
        status |= kStatusMoving;
    // Follows the input as it is now, so it clears when the input changes back, whereas the
    // latched bit below stays.
    if ((~(InputWordLocked() ^ masks_.state) & masks_.estopSelect & 0xFFFFFF) != 0)
        status |= kStatusEmergencyStop;
    if (stopLatched_)
        status |= kStatusStopLatched;
    if (overrun_)
        status |= kStatusOverrun;
    if (modbusReady_)
        status |= kStatusModbusReady;
    return status;
}

// ---- Modbus ----

std::pair<uint8_t, std::vector<uint8_t>> EmulatedModule::ModbusRequest(std::span<const uint8_t> request)
{
    // Status 1 with no data stands for a device that is not on the line. A device that refuses a
    // request does answer, so exceptions go out with status 0.
    constexpr uint8_t kNoAnswer = 1;
    if (request.size() < 2 || !modbusDevices_.count(request[0]))
        return {kNoAnswer, {}};
    const uint8_t address = request[0];
    const uint8_t function = request[1];
    auto fails = [&](uint16_t first, uint16_t count) {
        // The counter is wider than a register number: with first 65535 and count 2 the end is
        // 65537, which a 16-bit counter would never reach.
        for (uint32_t r = first; r < static_cast<uint32_t>(first) + count; ++r) {
            if (modbusFailing_.count(RegisterKey(address, static_cast<uint16_t>(r))))
                return true;
        }
        return false;
    };
    if (function == 0x03 && request.size() >= 6) {
        const uint16_t first = Be16(&request[2]);
        const uint16_t count = Be16(&request[4]);
        // 125 registers make 250 data bytes, which still fit the single byte count of the
        // response.
        if (count == 0 || count > 125)
            return {0, {address, 0x83, 0x03}};
        if (fails(first, count))
            return {0, {address, 0x83, 0x02}};
        std::vector<uint8_t> response = {address, 0x03, static_cast<uint8_t>(2 * count)};
        for (uint16_t i = 0; i < count; ++i) {
            const auto it = modbusRegisters_.find(RegisterKey(address, static_cast<uint16_t>(first + i)));
            const uint16_t value = it == modbusRegisters_.end() ? 0 : it->second;
            response.push_back(static_cast<uint8_t>(value >> 8));
            response.push_back(static_cast<uint8_t>(value));
        }
        return {0, response};
    }
    if (function == 0x10 && request.size() >= 7) {
        const uint16_t first = Be16(&request[2]);
        const uint16_t count = Be16(&request[4]);
        // The byte count must agree with the register count, which also caps a write at 127
        // registers, as 2 * 128 does not fit in a byte.
        if (count == 0 || request.size() < 7u + 2u * count || request[6] != 2 * count)
            return {0, {address, 0x90, 0x03}};
        // The whole range is checked before the first register is stored, so a refused write
        // changes nothing.
        if (fails(first, count))
            return {0, {address, 0x90, 0x02}};
        for (uint16_t i = 0; i < count; ++i)
            modbusRegisters_[RegisterKey(address, static_cast<uint16_t>(first + i))] = Be16(&request[7 + 2 * i]);
        return {0, {address, 0x10, request[2], request[3], request[4], request[5]}};
    }
    // Also reached by a 03 or 10 request that is too short for its fixed fields.
    return {0, {address, static_cast<uint8_t>(function | 0x80), 0x01}};
}

void EmulatedModule::RunModbusBatch(std::span<const uint8_t> batch)
{
    // Each answer takes its request's place: [status][length][response, padded].
    std::vector<uint8_t> reply(batch.size(), 0);
    size_t at = 0;
    while (at + 2 <= batch.size()) {
        const uint8_t requestLength = batch[at];
        const uint8_t responseLength = batch[at + 1];
        if (requestLength == 0 && responseLength == 0)
            break;
        // The larger length is reserved so that answers sit at the same offsets as their requests.
        // A 6-byte request with a 5-byte answer takes 6 bytes, and the next pair starts 8 bytes
        // on.
        const size_t room = std::max(requestLength, responseLength);
        if (at + 2 + room > batch.size())
            break;
        auto [status, response] = ModbusRequest(batch.subspan(at + 2, requestLength));
        response.resize(std::min(response.size(), room));
        reply[at] = status;
        // The real length, which can be smaller than the room; a longer response has been cut to
        // fit.
        reply[at + 1] = static_cast<uint8_t>(response.size());
        std::copy(response.begin(), response.end(), reply.begin() + static_cast<std::ptrdiff_t>(at + 2));
        at += 2 + room;
    }
    // Keeps the closing pair of zeros where there is one. With its two leading bytes the answer
    // then comes to 255 at most.
    reply.resize(std::min<size_t>(std::min(at + 2, reply.size()), 253));
    // A batch that was ready but not yet fetched is replaced.
    modbusReply_ = std::move(reply);
    modbusReady_ = true;
}

// ---- replies ----

std::vector<uint8_t> EmulatedModule::Identification(const FrameHeader& request) const
{
    std::string text = identity_.name + "\n" + identity_.hardware + "\n" + identity_.firmware;
    // The text length goes out in a single byte, so a longer identity is cut off.
    text.resize(std::min<size_t>(text.size(), 255));
    std::vector<uint8_t> frame(kLinkHeaderSize, 0);
    FrameHeader h;
    h.destination = request.source;
    h.source = identity_.mac;
    h.llpLen = static_cast<int16_t>(text.size() + 2);
    h.sn = 0;
    h.an = 0;
    h.ab = 0xFF;
    h.Write(frame);
    frame.push_back(static_cast<uint8_t>(text.size()));
    frame.push_back(0xFF);
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

std::vector<uint8_t> EmulatedModule::BuildReply(const FrameHeader& request, uint16_t sn)
{
    std::vector<uint8_t> payload;
    if (replyKind_ == ReplyKind::kModbus) {
        // The answer to a fresh request takes the ready batch; a repeated one gets it again.
        if (modbusReady_) {
            // Kept apart from the ready batch so that a repeated request can be answered after the
            // ready bit has been cleared.
            lastModbusReply_ = modbusReply_;
            modbusReady_ = false;
        }
        payload = {static_cast<uint8_t>(lastModbusReply_.size()), 29};
        payload.insert(payload.end(), lastModbusReply_.begin(), lastModbusReply_.end());
    } else {
        // A status answer names the last record, but 23 and 29 mark answers that carry parameters
        // or Modbus data, so here they turn into 0. During an update the code is 15 unless
        // parameters were asked for.
        uint8_t cmd = lastCode_;
        if (update_)
            cmd = 15;
        else if (cmd == 23 || cmd == 29 || cmd == 0xFF)
            cmd = 0;
        if (replyKind_ == ReplyKind::kParams)
            cmd = 23;
        payload = {0, cmd};
        uint16_t gauge = GaugeWordLocked();
        auto reference = static_cast<uint16_t>(lastRef_);
        // A complete image is taken: the update's answers say so with both words at the top.
        if (update_ && updateAccepted_ && FlashCompleteLocked()) {
            gauge = 4095;
            reference = 32767;
            // Remembered until the next RESCOM, which is when the new firmware line takes over.
            imageAccepted_ = true;
        }
        payload.push_back(static_cast<uint8_t>(gauge));
        payload.push_back(static_cast<uint8_t>(gauge >> 8));
        payload.push_back(static_cast<uint8_t>(reference));
        payload.push_back(static_cast<uint8_t>(reference >> 8));
        payload.push_back(StatusLocked());
        const uint32_t inputs = InputWordLocked();
        for (int i = 0; i < 3; ++i)
            payload.push_back(static_cast<uint8_t>(inputs >> (8 * i)));
        if (replyKind_ == ReplyKind::kParams) {
            for (int i = 0; i < paramCount_; ++i) {
                const auto it = params_.find(static_cast<uint16_t>(paramIndex_ + i));
                PutLe32(payload, it == params_.end() ? 0 : it->second);
            }
        } else if (identity_.handwheel) {
            // Counter, edge time, current time in 0.1 µs, feed and spindle potentiometers, selector.
            PutLe32(payload, handwheelCounter_);
            PutLe32(payload, handwheelEdge_);
            // Cut to 32 bits, so the time wraps about every 429 seconds; differences must be taken
            // modulo 2^32.
            PutLe32(payload, static_cast<int32_t>(static_cast<uint32_t>(clock_.Now() * 10)));
            for (const int32_t channel : handwheelChannels_)
                PutLe32(payload, channel);
        } else {
            // The limit of 9 is the size of counts_, whatever the identity says.
            for (int i = 0; i < std::clamp(identity_.axes, 0, 9); ++i)
                PutLe32(payload, counts_[i]);
        }
        // Filled in last, when the size is known, and without the two leading bytes: six axes give
        // 8 + 24 = 32.
        payload[0] = static_cast<uint8_t>(payload.size() - 2);
    }
    std::vector<uint8_t> frame(kLinkHeaderSize, 0);
    FrameHeader h;
    h.destination = request.source;
    h.source = identity_.mac;
    h.llpLen = static_cast<int16_t>(payload.size());
    h.sn = sn;
    // Read after the packet was accepted, so the acknowledgement reflects the link state that it
    // left.
    h.an = link_.An();
    h.ab = link_.Ab();
    h.Write(frame);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

} // namespace talvex::emu
