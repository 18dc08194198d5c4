#pragma once
// The one way the rest of the system reaches the motion and I/O modules. A module is named by
// its 32-bit id (bytes 2..5 of its MAC, little-endian; 0 is no module). Every operation
// returns 1 (true) or 0 (false); a failure leaves its reason in the error record of the
// module or of the driver, which GetError hands out once:
//   1 id not in the registry (driver record), 2 the module's link state does not allow the
//   operation or the link was lost under it, 3 an argument out of range, 4 a free module did
//   not answer its opening, 5 two modules answer with the module's address (its text names
//   both identifications); -11 no adapter, -12 no send thread (driver record, from the start).
// Callers poll; the driver never calls back. Any thread may call any operation.
//
// Order of use: find a module (SearchModule with a configured MAC, or SearchFreeModule and
// NextFreeModule), GetModuleInfo, OpenModule, send records and poll (KeepAlive, GetStatus,
// GetActPos, GetInputs, IsConnectionBad), CloseModule; after a failure GetError.
//
// Blocking calls: scans (SearchFreeModule about 1 s, SearchModule and OpenModule at least one
// 333 ms cycle), ReadParams and KeepAlive with force (until every packet is acknowledged),
// and every send while eight packets of the module are unacknowledged (but a keep-alive, an
// output or a Modbus frame told not to wait, and the Modbus fetch of GetStatus).
#include "driver/DriverRecords.h"
#include "driver/LogClient.h"
#include "driver/TalvInternal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace talvex {

class TalvDriver {
public:
    static constexpr int kMaxAxes = 6;
    static constexpr int32_t kKeepAliveMicros = 20000;

    // Creates the trace (category 0x200, level 15), then the core, which opens the adapters
    // and starts the timer, receive and send threads.
    explicit TalvDriver(const DriverOptions& options = {});
    ~TalvDriver();
    TalvDriver(const TalvDriver&) = delete;
    TalvDriver& operator=(const TalvDriver&) = delete;

    static const char* DriverVersion() { return "1.00"; }
    // The English text of an error code (GetError hands it out translated).
    static const char* ErrorText(int32_t code);

    // The module's error record when it holds one, else the driver's; copies min(len, whole
    // record) bytes, with the whole record the text becomes the translated code text followed
    // by the stored text. The code is cleared. False (out->code 0) when there is none.
    bool GetError(uint32_t id, DriverErrorRecord* out, size_t len = sizeof(DriverErrorRecord));

    // Modules.
    uint32_t SearchFreeModule();
    uint32_t NextFreeModule(uint32_t id);
    bool GetModuleInfo(uint32_t id, ModuleInfoRecord* dst, size_t len = sizeof(ModuleInfoRecord));
    // The id of the module with this MAC; also of an address two modules answer with, which
    // OpenModule then refuses.
    uint32_t SearchModule(const MacBytes& mac);
    // The module must be free; noNop leaves out the greeting NOP (firmware update). A failure
    // leaves its reason in the module's record (1 in the driver's for an unknown id).
    bool OpenModule(uint32_t id, bool noNop);
    bool CloseModule(uint32_t id);
    bool IsConnectionBad(uint32_t id);
    // While on, the module's link is given up as soon as IsConnectionBad would say so, and the
    // calls waiting on it fail then. False for an id not in the registry.
    bool SetGiveUpWhenBad(uint32_t id, bool on);
    // Connected: a NOP when forced or when nothing came for 20 ms; forced, waits until all is
    // acknowledged. Unforced without mayWait, the NOP is left out while eight packets are
    // unacknowledged, so the call never waits. Updating firmware: waits until all is
    // acknowledged. False in other states (without an error for a known module) and when the
    // link was lost while waiting.
    bool KeepAlive(uint32_t id, bool force, bool mayWait = true);

    // Motion and parameters.
    bool NextPosition(uint32_t id, const int32_t* values, int n, uint16_t* refOut, int* levelOut);
    bool SetAccParams(uint32_t id, double a, double vmax, double filterTime, double estopAcc, double t2);
    bool SetVelocity(uint32_t id, double v);
    int VelocityToRaw(uint32_t id, double v);
    bool ResetPosition(uint32_t id, int axis, int32_t value);
    bool StopMotion(uint32_t id);
    bool AbortMotion(uint32_t id);
    // leftOut as for the outputs.
    bool SendNop(uint32_t id, bool* leftOut = nullptr);
    bool SetFeedOverride(uint32_t id, double percent);
    bool FeedOverrideFull(uint32_t id) { return SetFeedOverride(id, 100.0); }
    bool FeedOverrideZero(uint32_t id) { return SetFeedOverride(id, 0.0); }
    bool SetSpindleOverride(uint32_t id, double percent);
    bool WriteParams(uint32_t id, uint16_t index, const int32_t* values, int n);
    // False, with error 2, when the link was lost or no parameter reply came: never old values.
    bool ReadParams(uint32_t id, uint16_t index, int32_t* dst, int n);
    bool SetThc(uint32_t id, bool on, int axis, double gain, double volt, double volt2, int32_t lower, int32_t upper,
                int32_t vel, double acc, uint8_t automatic, bool invert);
    bool StartHandwheelJog(uint32_t id, double a, double b, double c, double d);
    bool HandwheelJogTarget(uint32_t id, int32_t value, const int32_t* values, int n);
    bool SendCmd21(uint32_t id, uint16_t a, uint16_t b, uint16_t c);

    // Inputs, outputs and status. onTheFly: with the motion stream; otherwise at once and
    // followed by a velocity 0 record, whose result is returned. With leftOut the call never
    // waits: while eight packets are unacknowledged the record is not sent, *leftOut is set and
    // the call succeeds (SetOutputWithEnable takes leftOut on the fly only; a record left out
    // has used up its reference number all the same).
    bool SetOutputs(uint32_t id, uint16_t bits, uint16_t* refOut, bool onTheFly);
    bool SetOutputWithEnable(uint32_t id, uint8_t output, uint8_t enable, uint16_t* refOut, bool onTheFly,
                             bool* leftOut = nullptr);
    bool SetPwm(uint32_t id, double percent, uint16_t* refOut, bool onTheFly, double x);
    bool UBufOutput(uint32_t id, uint8_t output, uint8_t state, bool* leftOut = nullptr);
    // count pairs of two bytes.
    bool SendMapping(uint32_t id, const uint8_t* pairs, int count);
    bool SetStopCondition(uint32_t id, uint32_t maskA, uint32_t maskB, uint32_t maskC);
    // Also fetches a ready Modbus reply (status bit 0x10), without waiting: while eight packets
    // are unacknowledged the bit stays, for a later call to fetch it.
    bool GetStatus(uint32_t id, int* levelOut, int* statusOut);
    // The stream records sent to the module so far (NetworkBuffer::StreamRecords): the level
    // counts only positions, but the records between them take room in the module's buffer too.
    bool GetStreamRecords(uint32_t id, uint32_t* countOut);
    bool GetActPos(uint32_t id, int32_t* dst, int n, int16_t* refOut);
    bool GetInputs(uint32_t id, uint32_t* dst);
    // leftOut as for the outputs, for WriteDisplay and ModbusSend too.
    bool WriteDisplay(uint32_t id, uint16_t value, const char* text, int len, bool* leftOut = nullptr);
    bool ModbusSend(uint32_t id, const uint8_t* data, int len, bool* leftOut = nullptr);
    // True when at least one byte was copied; lengthOut, when given, gets the count (0 when none).
    bool ModbusRecv(uint32_t id, uint8_t* dst, int n, int* lengthOut = nullptr);

    // Firmware update.
    bool SetUpdateKey(uint32_t id, const uint8_t* block); // 128 bytes
    bool WriteFlashBlock(uint32_t id, int address, int len, const uint8_t* data);

    Log_Client& Trace() { return *log_; }
    TalvInternal& Core() { return *core_; }

private:
    // A module that takes records: connected (or, with allow, updating or broken).
    ModuleInfo* Module(uint32_t id, bool allow = false) { return core_->GetConnectedModule(id, allow); }
    bool RangeError(ModuleInfo& module);
    // Sends a record with the stream or at once; a link that went away is error 2. With
    // leftOut, never waits: a record that finds eight packets unacknowledged is not sent.
    bool Bundled(ModuleInfo& module, const CommandRecord& record, bool* leftOut = nullptr);
    bool Now(ModuleInfo& module, const CommandRecord& record, bool* leftOut = nullptr);
    // Record at once, then the velocity 0 record; or collected when on the fly.
    bool SendOutputRecord(uint32_t id, ModuleInfo& module, const CommandRecord& record, bool onTheFly);

    std::unique_ptr<Log_Client> log_;
    std::unique_ptr<TalvInternal> core_;
};

// The driver of the process, through which the I/O layer and the back ends reach the modules:
// set by whoever creates the driver (the application at start-up) and cleared before it goes;
// null until then, so every user checks it.
TalvDriver* ActiveDriver();
void SetActiveDriver(TalvDriver* driver);

} // namespace talvex
