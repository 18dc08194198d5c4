#pragma once
// The Modbus master: registers of devices on the RS485 line of the first module, read on their
// intervals and written on change. The host never drives the line itself: one poll step packs
// the due requests (Modbus RTU frames without CRC) into one batch for record 28, and a later
// step takes the module's batch of answers, fetched by the driver as record 29, each answer in
// its request's place.
//
// Threads: the registry (devices, registers, settings, the table file) belongs to the GUI
// thread and changes only while polling is off. Poll runs in the back end's worker;
// ScheduleRead, ScheduleWrite and ClearSchedule may come from any thread and share the schedule
// with Poll under one lock. Register values are read from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace talvex {

class ParaFile;

// (address & 0xFF) << 17 | (number & 0xFFFF) << 1 | write: one register of the master, and the
// pin reference that uses it.
constexpr std::int32_t ModbusRegisterKey(int address, int number, bool write)
{
    return static_cast<std::int32_t>((address & 0xFF) << 17 | (number & 0xFFFF) << 1 | (write ? 1 : 0));
}

struct ModbusDevice {
    std::string name;
    std::uint8_t address = 0;
    std::int32_t registerCount = 0; // the device goes with its last register
};

struct ModbusRegister {
    std::string name;
    ModbusDevice* device = nullptr; // not owned
    std::uint16_t number = 0;
    // A read register's last value; a write register's value to write next.
    std::atomic<std::int32_t> value{0};
    std::int32_t interval = 0; // ms between reads
    std::int32_t due = 0;      // tick of the next action
    bool write = false;        // function 16 instead of 3
    bool scheduled = false;
    bool size32 = false; // two registers, high word first

    std::int32_t Key() const { return ModbusRegisterKey(device ? device->address : 0, number, write); }
};

// One batch: entries [L][R][request padded to max(L, R)] ended by two bytes 0; the answer
// holds [status][length][response] in each entry's place.
class ModbusBuffer {
public:
    static constexpr int kMaxEntries = 32;
    static constexpr int kCapacity = 256;
    static constexpr int kLastEntryEnd = 249; // no entry's bytes reach past this

    // What NextResult found. status: the module's status byte (0 answered), 2 past the last
    // entry or past the bytes received; a length running past its entry or past the bytes
    // received leaves the response empty.
    struct Result {
        int status = 2;
        int length = 0;
        std::span<const std::uint8_t> response;
    };

    virtual ~ModbusBuffer() = default;

    void Clear();
    // Whether an entry of max(L, R) = size still fits.
    bool Fits(int size) const { return used_ + size <= kLastEntryEnd && count_ < kMaxEntries; }
    // False, changing nothing, when it does not fit. Padding is 0.
    bool Push(std::span<const std::uint8_t> request, int responseLength);
    int Free() const { return 250 - used_; }
    int SendLength() const { return used_ + 2; }
    int EntryCount() const { return count_; }
    std::uint8_t* Data() { return data_.data(); }
    const std::uint8_t* Data() const { return data_.data(); }
    // The next entry of an answer of which `received` bytes arrived.
    Result NextResult(int received);

private:
    std::array<std::uint8_t, kCapacity> data_{};
    int used_ = 0;
    int count_ = 0;
    int cursor_ = 0;
    std::array<int, kMaxEntries> offsets_{};
};

class Modbus {
public:
    static constexpr int kAxes = 9;
    // Poll steps (40 ms each) after which a batch without an answer is given up.
    static constexpr int kReplyTimeoutTicks = 25;

    struct AxisSetting {
        std::int32_t deviceAddress = 0;
        std::int32_t positionRegister = 0;
        std::int32_t stepMode = 0; // 0 steps, 1 single-turn absolute servo, 2 multi-turn
    };

    Modbus();
    virtual ~Modbus();
    Modbus(const Modbus&) = delete;
    Modbus& operator=(const Modbus&) = delete;

    // --- devices and registers ---------------------------------------------------------
    // Lowest address first with none; null after the last or for a device not in the map.
    ModbusDevice* NextDevice(const ModbusDevice* device) const;
    ModbusRegister* NextRegister(const ModbusRegister* reg) const;
    ModbusDevice* FindDevice(int address) const;
    int DeviceCount() const { return static_cast<int>(devices_.size()); }
    // Lowest address 1..255 no device uses; -1 when all are.
    int FreeAddress() const;
    // Moves the device to the new address (the caller checks it is free, then calls
    // RekeyRegisters).
    void SetDeviceAddress(ModbusDevice* device, int address);
    void RekeyRegisters();
    // Copies every register of the device to a new device at the new address, when free.
    void DuplicateDevice(ModbusDevice* device, int address);
    void RemoveDevice(ModbusDevice* device);
    ModbusRegister* FindRegister(std::int32_t key) const;
    bool HasRegister(int address, int number, bool write) const;
    // Adds the register or updates the one with its key; creates the device when needed and
    // gives it the name.
    ModbusRegister* AddRegister(int address, const std::string& deviceName, int number,
                                const std::string& name, int interval, bool write, bool size32);
    void DeleteRegister(std::int32_t key);
    void DeleteRegisterAt(int address, int number, bool write);
    void ClearAll();

    int GetBaudrate() const { return baudrate_; }
    void SetBaudrate(int baudrate) { baudrate_ = baudrate; }
    int GetTimeout() const { return timeout_; }
    void SetTimeout(int timeout) { timeout_ = timeout; }
    bool GetDisplayHex() const { return displayHex_; }
    void SetDisplayHex(bool hex) { displayHex_ = hex; }
    // Upper-case hexadecimal with at least `digits` digits, or decimal.
    std::string FormatRegValue(std::int32_t value, int digits) const;
    // Hexadecimal or decimal as displayed; 0 for text that cannot be read.
    std::int32_t ParseRegValue(const std::string& text) const;

    // --- the table file ("ModbusTable.txt") -----------------------------------------------
    void LoadTable(ParaFile& file);
    void SaveTable(ParaFile& file) const;
    // The configured read register that holds the axis's position; null when none.
    ModbusRegister* GetAxisRegister(int axis) const;
    // With null the axis's address, register and step mode become 0.
    void SetAxisRegister(int axis, const ModbusRegister* reg);
    int GetAxisStepMode(int axis) const;
    void SetAxisStepMode(int axis, int mode);
    AxisSetting GetAxisSetting(int axis) const;

    // --- schedule and traffic ----------------------------------------------------------
    // The module id of the carrier, asked at every Poll: the first module of the module list
    // (0: none). Without a source there is no carrier.
    void SetCarrierSource(std::function<std::uint32_t()> source);
    void ScheduleRead(ModbusRegister* reg);
    void ScheduleWrite(ModbusRegister* reg, std::int32_t value);
    void ClearSchedule();
    // One step of the back end's I/O poll: takes the answer of the batch that is out, or gives
    // it up after kReplyTimeoutTicks; with none out, sends the actions that are due. Without
    // mayWait (the window's idle poll) a batch the driver cannot send at once is taken back:
    // its writes are due again at once, for a later poll, with their newest values.
    void Poll(bool mayWait = true);
    // Decodes an answer of `length` bytes to the batch that is out (Poll hands it what the
    // driver took). Entries that do not match their requests are logged and change nothing.
    void HandleResults(std::span<const std::uint8_t> reply);

    std::int32_t Tick() const;
    bool AwaitingReply() const;
    int ScheduledCount() const;

    static std::int32_t MsToTicks(std::int32_t ms);

private:
    struct Pending {
        ModbusRegister* reg = nullptr; // null when deleted while out
        std::uint8_t address = 0;
        std::uint8_t function = 0;
    };

    void Release(ModbusDevice* device);
    void Forget(ModbusRegister* reg);
    void PushSchedule(ModbusRegister* reg);
    void ScheduleWriteLocked(ModbusRegister* reg, std::int32_t due);
    // Builds the next batch; false when nothing is due.
    bool DispatchLocked();
    void HandleResultsLocked(std::span<const std::uint8_t> reply);
    void GiveUpLocked();
    // No batch out any more: the reads stay scheduled, the writes are due again at once.
    void TakeBackLocked();
    void Dump(const char* title) const;

    // Poll against ClearSchedule and HandleResults; taken before mutex_.
    mutable std::mutex pollMutex_;
    // The schedule, the batch and the tick.
    mutable std::mutex mutex_;

    std::function<std::uint32_t()> carrierSource_;
    ModbusBuffer batch_;
    int baudrate_ = 9600;
    int timeout_ = 100;
    bool displayHex_ = true;
    bool awaitingReply_ = false;
    std::int32_t sentTick_ = 0;
    std::map<int, std::unique_ptr<ModbusDevice>> devices_;
    std::map<std::int32_t, std::unique_ptr<ModbusRegister>> registers_;
    std::vector<ModbusRegister*> schedule_; // a heap, earliest due on top
    std::int32_t tick_ = 0;
    std::array<Pending, ModbusBuffer::kMaxEntries> pending_{};
    int pendingCount_ = 0;
    std::array<AxisSetting, kAxes> axes_{};
};

// The one master of the process.
Modbus& GetModbus();

} // namespace talvex
