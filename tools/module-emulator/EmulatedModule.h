#pragma once
// One emulated motion or I/O module behind the link: its identity, its link numbering, the
// command records it executes and the replies it sends. The module emulator owns it and
// serialises every call (the module's methods take the emulator's lock).
//
// The motion buffer holds 512 stream records in all: positions and the records between them
// (acceleration, velocity, outputs, PWM, output enable), which run when the motion reaches
// them. A record that finds it full is dropped and latches the overrun status bit. One position
// lasts 5 ms at 100 % feed override (1024), scaled by the emulator's time scale; a position
// counts as executed when its 5 ms are over.
#include "driver/DriverClock.h"
#include "driver/FrameHeader.h"
#include "module-emulator/ModuleLink.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvex::emu {

// A MAC for an emulated module: 02:00 then the module id, lowest byte first (the host's
// module id is bytes 2..5 read little-endian).
MacBytes EmulatorMac(uint32_t moduleId);

struct ModuleIdentity {
    std::string name = "CncBrik Fennick-Electronics";
    std::string hardware = "Hw V1.00";
    std::string firmware = "Sw V1.35";
    MacBytes mac = EmulatorMac(1);
    int axes = 6;           // axis counts in every status reply (0..9)
    bool handwheel = false; // six handwheel words instead of axis counts
};

// Status bits of the replies.
constexpr uint8_t kStatusMoving = 0x01;
constexpr uint8_t kStatusEmergencyStop = 0x02;
constexpr uint8_t kStatusStopLatched = 0x08;
constexpr uint8_t kStatusModbusReady = 0x10;
// Stream records were dropped on a full buffer; cleared when a stop or abort empties it.
constexpr uint8_t kStatusOverrun = 0x20;
// Bit of the buffer level in the replies: the module holds with positions left.
constexpr uint16_t kGaugeHolding = 0x8000;

struct MotionStats {
    uint64_t positionsExecuted = 0;
    uint64_t dryRuns = 0;  // the buffer ran empty while the module was moving
    uint64_t overruns = 0; // stream records that found the buffer full and were dropped
    int lowestLevel = -1;  // fewest positions left after a position was executed; -1: none yet
};

// One output sample of the profile mode: the module's time (µs of motion time), the axis counts
// it drives, the same before rounding, and its path velocity (a share of the vmax of record 3).
struct ProfileSample {
    int64_t micros = 0;
    std::array<int32_t, 9> counts{};
    std::array<double, 9> position{};
    double velocity = 0;
};

// Switches and the probe: a raw input bit that follows where a drive channel stands. The bit is
// the one the module type's pin table gives `pin` (InputBitOfPin); it is active while the
// channel stands at or beyond `at` counts on `side` (+1: at or above, -1: at or below). Counts
// are those of the module's frame before any record 1: setting a counter moves the numbers,
// not the switch. An active switch reads 1, or 0 when it is normally closed.
enum class SwitchRole { kHome, kLimitMinus, kLimitPlus, kProbe };
struct SwitchSpec {
    int pin = -1;
    int32_t at = 0;
    int side = 1;
    bool normallyClosed = false;
};

// A count as the module's 32-bit counters hold it: they wrap, so sums and differences of counts
// are taken modulo 2^32.
inline int32_t WrappedCount(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The input bit of a local pin in the status words of a module named `name` (CncBrik, MicroBrik,
// NetWix, NetWix2, NetPortix1, NetRask3/4); -1 when the pin is no input or the type has no pins.
int InputBitOfPin(const std::string& name, int pin);
// The emergency-stop input of a motion module named `name`: pin 20 on a NetWix2, pin 11 on a
// CncBrik, NetWix or MicroBrik; -1 for the types without one. Its input reads 0 while the
// button is pressed, so an emulated module starts with it at 1 (released).
int EstopPinOf(const std::string& name);

struct StopMasks {
    uint32_t select = 0;
    uint32_t state = 0;
    uint32_t estopSelect = 0;
};

class ModuleEmulator;

class EmulatedModule {
public:
    static constexpr int kBufferSize = 512; // positions and the stream records between them
    static constexpr int64_t kPositionMicros = 5000;

    const ModuleIdentity& Identity() const { return identity_; }
    uint32_t ModuleId() const;

    // Faults of the module itself: a silent module neither executes nor answers anything (as
    // when it is switched off); one that does not answer executes but sends nothing.
    void SetSilent(bool silent);
    bool Silent();
    // Profile mode: the path velocity follows the commanded velocity (record 4) with the
    // acceleration of record 3, planned over the buffer so that every velocity command is met
    // where it stands and the end of the buffer is reached at rest; the axes follow the path
    // through a moving average of the filter time of record 3. Off: each position lasts 5 ms.
    void SetProfileMode(bool on);
    // A module that holds with positions left without setting bit 0x8000 of its level.
    void SetHoldingFlag(bool on);
    // Profile mode keeps every 5 ms output sample while recording.
    void RecordProfile(bool on);
    std::vector<ProfileSample> TakeProfile();

    // What the module reports, brought up to the emulator's clock first. Gauge is the number
    // of positions buffered (the replies add kGaugeHolding while the module holds).
    int Gauge();
    int16_t LastRef();
    uint8_t Status();
    int32_t AxisCount(int axis);
    // Sets a channel's count as record 1 does (the switches stay where they are); a position
    // executed later moves it like any other. A torch-height module reports its arc voltage as
    // the sixth count, which a test sets here.
    void SetAxisCount(int axis, int32_t count);
    MotionStats Motion();
    void ResetMotionStats();
    bool LinkOpen();
    bool InUpdate();

    // The input word besides the switches' bits; a new motion module's holds its released
    // emergency stop (EstopPinOf), the others' are 0.
    void SetInputs(uint32_t bits);
    // Sets or clears the bit of a local pin in that word (InputBitOfPin of the module's name);
    // false, and nothing changes, when the pin is no input of the module's type.
    bool SetInputPin(int pin, bool on);
    // The word the module reports: the switches' bits over those of SetInputs; a NetPortix1
    // reports its outputs 1..8 (bits 0..7 of record 9) back in bits 0..7.
    uint32_t Inputs();
    // A switch of drive channel 0..8 (a gantry's two channels have their own), or with kProbe the
    // module's probe, riding on that channel; a second one of the same role and channel replaces
    // the first. The stop masks are checked at once and after every executed position.
    void SetSwitch(int channel, SwitchRole role, const SwitchSpec& spec);
    void ClearSwitches();
    // Where the channel stands in the frame the switches are set in.
    int32_t Travel(int channel);
    StopMasks Masks();
    uint16_t Outputs();    // the word of record 9
    uint32_t OutputBits(); // the bits of record 17
    int FeedOverride();    // 1024 = 100 %
    int SpindleOverride();
    std::optional<uint8_t> OutputEnable(uint8_t output);
    uint16_t PwmDuty();
    uint16_t VelocityWord();
    // The data of the newest record of this code that was executed (empty when none).
    std::vector<uint8_t> LastRecord(uint8_t code);
    std::string DisplayText();
    std::vector<std::pair<uint8_t, uint8_t>> Routing();
    int32_t Param(uint16_t index);
    void SetParam(uint16_t index, int32_t value);
    void SetHandwheelCounter(int32_t counter, int32_t edgeTime);
    // A handwheel module's feed and spindle potentiometers (0..1000) and speed selector (0..7):
    // the last three of its six status words.
    void SetHandwheelChannels(int32_t feed, int32_t spindle, int32_t selector);
    // The handwheel jog of a motion module (records 25 and 26): on, and its velocity ratio now
    // (2^30 = the full speed of record 26's direction).
    bool HandwheelJogOn();
    int32_t HandwheelJogRatio();

    // Modbus devices on the module's line: registers read 0 until written.
    void AddModbusDevice(uint8_t address);
    void SetModbusRegister(uint8_t address, uint16_t number, uint16_t value);
    uint16_t ModbusRegister(uint8_t address, uint16_t number);
    // Requests to this register are answered with exception code 2.
    void FailModbusRegister(uint8_t address, uint16_t number);
    // A hung serial line: record 28 is taken, but its requests never reach a device and no
    // answer is ever made ready. Batches sent after switching back are answered again.
    void SetModbusHung(bool hung);

    // Flash blocks of a firmware update by address.
    std::map<uint16_t, std::vector<uint8_t>> FlashBlocks();
    // Whether a complete image is accepted (the default): its status answers then carry buffer
    // level 4095 and reference 32767; refused, they stay as they are.
    void SetUpdateAccepted(bool accepted);
    // The firmware line of the identity after the first RESCOM that follows an accepted image,
    // as after the power cycle (empty: unchanged).
    void SetFirmwareAfterUpdate(const std::string& firmware);

private:
    friend class ModuleEmulator;
    struct StreamEntry {
        uint8_t code = 0;
        std::array<uint8_t, 20> data{}; // a position of nine axes at most
        uint8_t size = 0;
        int16_t feedOverride = 1024; // in force when the record came
    };
    enum class ReplyKind { kStatus, kParams, kModbus };

    EmulatedModule(ModuleEmulator& owner, ModuleIdentity identity, std::mutex& mutex, DriverClock& clock);

    // All with the emulator's lock held.
    // A frame to this module (or broadcast); appends the answer (if any) to replies.
    void HandleFrameLocked(const FrameHeader& header, std::span<const uint8_t> frame, bool answer,
                           std::vector<std::vector<uint8_t>>& replies);
    void ExecutePacket(std::span<const uint8_t> payload);
    void ExecuteRecord(std::span<const uint8_t> record);
    void ExecuteStreamEntry(const StreamEntry& entry);
    void Enqueue(std::span<const uint8_t> record);
    void RunHeadEntries();
    void AdvanceLocked();
    void AdvanceProfileLocked(int64_t micros);
    void ProfileTickLocked();
    void ResetProfileLocked();
    void ExecuteHeadPositionLocked();
    void StopMotion();
    // The handwheel jog (EmulatedHandwheelJog.cpp).
    void HandwheelJogRecord(uint8_t code, const uint8_t* d, size_t n);
    void AdvanceHandwheelJogLocked(int64_t elapsed);
    void StopHandwheelJogLocked();
    void CheckStopCondition();
    // The reported input word (EmulatedSwitches.cpp); and the stop check after the axes moved.
    uint32_t InputWordLocked() const;
    // The flash blocks cover the whole image, 0..32799, without a gap.
    bool FlashCompleteLocked() const;
    void AxesMovedLocked();
    void RunModbusBatch(std::span<const uint8_t> batch);
    std::vector<uint8_t> BuildReply(const FrameHeader& request, uint16_t sn);
    std::pair<uint8_t, std::vector<uint8_t>> ModbusRequest(std::span<const uint8_t> request);
    std::vector<uint8_t> Identification(const FrameHeader& request) const;
    uint8_t StatusLocked() const;
    uint16_t GaugeWordLocked() const;
    bool BadRecord(std::span<const uint8_t> record);

    ModuleEmulator& owner_;
    ModuleIdentity identity_; // the firmware line changes after an accepted update
    std::mutex& mutex_;
    DriverClock& clock_;
    ModuleLink link_;
    bool silent_ = false;
    bool update_ = false;

    // Motion.
    std::deque<StreamEntry> buffer_;
    int positions_ = 0;
    double progress_ = 0; // motion time into the current position, µs
    int64_t lastAdvance_ = 0;
    std::array<int32_t, 9> counts_{};
    int16_t lastRef_ = 0;
    int feedOverride_ = 1024;
    int spindleOverride_ = 1024;
    uint16_t velocityWord_ = 0;
    std::map<uint8_t, std::vector<uint8_t>> lastRecords_;
    MotionStats stats_;

    // Profile mode: path velocity and acceleration (shares of vmax per s and s²), moving-average
    // length in 1.25 ms ticks, the path covered in the head position, where it starts (counts),
    // the raw path point, the average's window, module time and the samples recorded.
    bool profile_ = false;
    bool holdingFlag_ = true;
    double pathVelocity_ = 0;
    double pathAccel_ = 0;
    int filterTicks_ = 8;
    double into_ = 0;
    std::array<int32_t, 9> from_{};
    std::array<double, 9> raw_{};
    std::deque<std::array<double, 9>> window_;
    std::array<double, 9> windowSum_{};
    int steadyTicks_ = 0;
    double tickCarry_ = 0;
    int64_t moduleMicros_ = 0;
    int64_t tickCount_ = 0;
    bool recording_ = false;
    std::vector<ProfileSample> samples_;

    // I/O.
    uint32_t inputs_ = 0;
    struct Switch {
        int channel = 0;
        SwitchRole role = SwitchRole::kHome;
        SwitchSpec spec;
        int bit = -1;
    };
    std::vector<Switch> switches_;
    // Counts moved by record 1, per channel: the switch frame is counts + origin, wrapped.
    std::array<int32_t, 9> origin_{};
    StopMasks masks_;
    bool stopLatched_ = false;
    bool overrun_ = false;
    uint16_t outputs_ = 0;
    uint32_t outputBits_ = 0;
    std::map<uint8_t, uint8_t> outputEnable_;
    uint16_t pwmDuty_ = 0;
    std::vector<std::pair<uint8_t, uint8_t>> routing_;
    std::map<uint16_t, int32_t> params_;
    std::string display_;
    int32_t handwheelCounter_ = 0;
    int32_t handwheelEdge_ = 0;
    std::array<int32_t, 3> handwheelChannels_{};
    struct HandwheelJog {
        bool on = false;
        int64_t ratioStep = 0; // the most the ratio changes per 5 ms
        int64_t wantedRatio = 0;
        int64_t ratio = 0;
        std::array<int32_t, 9> direction{};
        std::array<double, 9> fraction{};
        double progress = 0; // µs into the current 5 ms
    } wheelJog_;

    // Modbus: registers by (address << 16 | number); the reply batch that is ready.
    std::map<uint8_t, bool> modbusDevices_;
    std::map<uint32_t, uint16_t> modbusRegisters_;
    std::map<uint32_t, bool> modbusFailing_;
    std::vector<uint8_t> modbusReply_;
    bool modbusReady_ = false;
    bool modbusHung_ = false;

    std::map<uint16_t, std::vector<uint8_t>> flash_;
    bool updateAccepted_ = true;
    bool imageAccepted_ = false;
    std::string firmwareAfterUpdate_;

    // What the answer to the packet being handled carries.
    ReplyKind replyKind_ = ReplyKind::kStatus;
    uint16_t paramIndex_ = 0;
    int paramCount_ = 0;
    uint8_t lastCode_ = 0;
    // A repeated packet that asked for parameters or Modbus data is answered with them again.
    std::optional<uint16_t> paramPacket_;
    std::optional<uint16_t> modbusPacket_;
    std::vector<uint8_t> lastModbusReply_;
};

} // namespace talvex::emu
