/*
 * Turns calls that name a module by id into command records on that module's link. A typical call
 * resolves the id, checks its arguments, builds a record and passes it to Bundled or Now; failures
 * go into the module's error slot, or the driver's own when there is no module, and GetError takes
 * them out again. Read calls mostly copy what the link has stored from replies, and only
 * ReadParams and KeepAlive wait for acknowledgements. A firmware update needs SetUpdateKey first,
 * because WriteFlashBlock accepts only a module in STAT_UPDATE.
 */
#include "driver/TalvDriver.h"

#include "core/Translate.h"
#include "driver/DriverTrace.h"
#include "driver/ModuleStatus.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace talvex {

TalvDriver::TalvDriver(const DriverOptions& options) : log_(std::make_unique<Log_Client>())
{
    log_->SetMask(kTraceCategory);
    log_->SetLevel(15);
    // The core gets a reference to the log, so the log has to exist first and the destructor has
    // to release the core before it.
    core_ = std::make_unique<TalvInternal>(*log_, options);
    print_message(kTraceThreads, "Creator MainThread self=%04X thread=%d", ThreadSelfId(), ThreadSystemId());
}

TalvDriver::~TalvDriver()
{
    core_.reset();
    log_.reset();
}

const char* TalvDriver::ErrorText(int32_t code)
{
    switch (code) {
    case kDriverNoError:
        return "no error";
    case kDriverModuleNotFound:
        return "module not found";
    case kDriverRange:
        return "range or parameter error";
    case kDriverNoAnswer:
        return "no answer when opening the module";
    case kDriverAddressShared:
        return "two modules answer with this address";
    case kDriverNoAdapter:
        return "pcap: unable to open network device list";
    case kDriverNoSendThread:
        return "pthread_create() failed";
    default:
        return "unknown error number";
    }
}

// Looks first at the module's slot and falls back to the driver's when the id is unknown or the
// module has no error pending. When there is nothing to report, out->code is still set to 0,
// whatever len says, so out must have room for that field.
bool TalvDriver::GetError(uint32_t id, DriverErrorRecord* out, size_t len)
{
    if (!out)
        return false;
    ErrorSlot* slot = &core_->DriverError();
    if (ModuleInfo* module = core_->LookUp(id); module && module->Error().Code() != 0)
        slot = &module->Error();
    DriverErrorRecord record;
    if (!slot->Take(record)) {
        out->code = 0;
        return false;
    }
    // Callers may pass a shorter record and get only its leading bytes. The readable text is added
    // only when the whole record fits, and after the copy, which would otherwise overwrite it.
    std::memcpy(static_cast<void*>(out), &record, std::min(len, sizeof(record)));
    if (len >= sizeof(record)) {
        std::string text = Translate(ErrorText(record.code)) + record.text;
        CopyField(out->text, text);
    }
    return true;
}

// ---- modules ----

uint32_t TalvDriver::SearchFreeModule()
{
    return core_->SearchFreeModule();
}

uint32_t TalvDriver::NextFreeModule(uint32_t id)
{
    return core_->NextFreeModule(id);
}

// The shared lock spans both the search and the filling of the record. A null dst or a len of 0
// turns the call into a test of whether the id is known. For an unknown id dst->id is zeroed
// without regard to len.
bool TalvDriver::GetModuleInfo(uint32_t id, ModuleInfoRecord* dst, size_t len)
{
    std::shared_lock lock(core_->Lock());
    ModuleInfo* module = core_->FindModule(id);
    if (!module) {
        core_->SetError(core_->DriverError(), kDriverModuleNotFound, 0);
        if (dst)
            dst->id = 0;
        return false;
    }
    if (dst && len > 0) {
        ModuleInfoRecord record;
        module->FillInfoRecord(record);
        record.state = module->GetState();
        std::memcpy(static_cast<void*>(dst), &record, std::min(len, sizeof(record)));
    }
    return true;
}

uint32_t TalvDriver::SearchModule(const MacBytes& mac)
{
    return core_->SearchModule(mac);
}

bool TalvDriver::OpenModule(uint32_t id, bool noNop)
{
    return core_->OpenModule(id, noNop);
}

bool TalvDriver::CloseModule(uint32_t id)
{
    return core_->CloseModule(id);
}

// An unknown id also gives false, so false alone does not show that a connection exists.
bool TalvDriver::IsConnectionBad(uint32_t id)
{
    ModuleInfo* module = core_->LookUp(id);
    return module && module->ConnectionIsBad();
}

bool TalvDriver::SetGiveUpWhenBad(uint32_t id, bool on)
{
    ModuleInfo* module = core_->LookUp(id);
    if (module)
        module->SetGiveUpWhenBad(on);
    return module != nullptr;
}

// A connected module gets a NOP when forced or when nothing has been received for longer than
// kKeepAliveMicros. Without force the call then returns without waiting for the answer. With
// force, or in STAT_UPDATE, it goes on to wait until the link is flushed; in STAT_UPDATE no NOP is
// sent. Any other state returns false and records no error.
bool TalvDriver::KeepAlive(uint32_t id, bool force, bool mayWait)
{
    ModuleInfo* module = core_->LookUp(id);
    if (!module) {
        core_->SetError(core_->DriverError(), kDriverModuleNotFound, 0);
        return false;
    }
    const int32_t state = module->GetState();
    if (state == STAT_CONNECTED) {
        if (force || module->SinceLastReceive() > kKeepAliveMicros) {
            // With eight packets unanswered the link asks for an answer by itself.
            if (!force && !mayWait)
                module->SendNowUnlessFull(records::Nop().Bytes());
            else if (!SendNop(id))
                return false;
        }
        if (!force)
            return true;
    } else if (state != STAT_UPDATE) {
        return false;
    }
    // The caller wants every packet acknowledged: a link lost meanwhile is a failure.
    if (!module->FlushAndWait()) {
        core_->SetError(module->Error(), kDriverWrongState, 0);
        return false;
    }
    return true;
}

// ---- sending ----

bool TalvDriver::RangeError(ModuleInfo& module)
{
    core_->SetError(module.Error(), kDriverRange, 0);
    return false;
}

// With leftOut the record is merely offered: a refusal shows in *leftOut, while the call returns
// true and records no error. Callers that pass leftOut must therefore test it and not the result.
// Without it, a refused record becomes kDriverWrongState.
bool TalvDriver::Bundled(ModuleInfo& module, const CommandRecord& record, bool* leftOut)
{
    if (leftOut) {
        *leftOut = !module.SendBundledUnlessFull(record.Bytes());
        return true;
    }
    if (module.SendBundled(record.Bytes()))
        return true;
    core_->SetError(module.Error(), kDriverWrongState, 0);
    return false;
}

// Follows the same leftOut contract as Bundled, through the link's immediate send calls.
bool TalvDriver::Now(ModuleInfo& module, const CommandRecord& record, bool* leftOut)
{
    if (leftOut) {
        *leftOut = !module.SendNowUnlessFull(record.Bytes());
        return true;
    }
    if (module.SendNow(record.Bytes()))
        return true;
    core_->SetError(module.Error(), kDriverWrongState, 0);
    return false;
}

// On the fly, the record is bundled like the position records. Otherwise it goes out at once and a
// velocity of zero follows it. If that second step fails the call returns false although the
// output record has already been sent.
bool TalvDriver::SendOutputRecord(uint32_t id, ModuleInfo& module, const CommandRecord& record, bool onTheFly)
{
    if (onTheFly)
        return Bundled(module, record);
    if (!Now(module, record))
        return false;
    return SetVelocity(id, 0.0);
}

// ---- motion and parameters ----

bool TalvDriver::NextPosition(uint32_t id, const int32_t* values, int n, uint16_t* refOut, int* levelOut)
{
    StatCount(core_->Stats().nextPosition);
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (n < 1 || n > kMaxAxes || !values)
        return RangeError(*module);
    // The reference is taken and written to refOut before the send, so a failed send still uses up
    // a number and leaves it in *refOut. The level is likewise read before this record is handed
    // over.
    const uint16_t ref = module->NextRefNum();
    if (refOut)
        *refOut = ref;
    if (levelOut)
        module->GetStatus(levelOut, nullptr);
    return Bundled(*module, records::Position(ref, values, n));
}

bool TalvDriver::SetAccParams(uint32_t id, double a, double vmax, double filterTime, double estopAcc, double t2)
{
    StatCount(core_->Stats().setAccParams);
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // The conditions are written as negated comparisons so that NaN is refused too: NaN > 0 is
    // false, hence !(a > 0) is true. estopAcc is passed on unchecked.
    if (!(a > 0) || !(vmax > 0) || !(filterTime >= 0) || !(t2 >= 0))
        return RangeError(*module);
    // Stored before sending, and kept even if the send fails. SetVelocity and VelocityToRaw use it
    // both as their limit and to compute the velocity word.
    module->SetVmax(vmax);
    return Bundled(*module, records::AccParams(a, vmax, filterTime, estopAcc, t2, module->Firmware()));
}

bool TalvDriver::SetVelocity(uint32_t id, double v)
{
    StatCount(core_->Stats().setVelocity);
    print_message(kTraceDetail, "SetVelocity 1");
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    const double vmax = module->GetVmax();
    // Refuses negative values and NaN, but allows v to exceed vmax by the factor
    // kVelocityTolerance, so that rounding in the caller's arithmetic does not cause an error.
    if (!(v >= 0) || v > vmax * kVelocityTolerance)
        return RangeError(*module);
    const bool sent = Bundled(*module, records::Velocity(VelocityWord(v, vmax)));
    print_message(kTraceDetail, "SetVelocity 2");
    return sent;
}

// Uses the same conversion as SetVelocity but sends nothing. A negative or NaN v gives 0 without a
// range error, while a v above the tolerated limit records one and gives 0xFFFF.
int TalvDriver::VelocityToRaw(uint32_t id, double v)
{
    ModuleInfo* module = Module(id);
    if (!module || !(v >= 0))
        return 0;
    const double vmax = module->GetVmax();
    if (v > vmax * kVelocityTolerance) {
        RangeError(*module);
        return 0xFFFF;
    }
    return VelocityWord(v, vmax);
}

bool TalvDriver::ResetPosition(uint32_t id, int axis, int32_t value)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // The check comes before the cast to uint8_t, which would turn an axis of 256 into 0.
    if (axis < 0 || axis >= kMaxAxes)
        return RangeError(*module);
    return Now(*module, records::SetCounter(static_cast<uint8_t>(axis), value));
}

bool TalvDriver::StopMotion(uint32_t id)
{
    StatCount(core_->Stats().stopMotion);
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::Stop());
}

bool TalvDriver::AbortMotion(uint32_t id)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::Abort());
}

bool TalvDriver::SendNop(uint32_t id, bool* leftOut)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::Nop(), leftOut);
}

bool TalvDriver::SetFeedOverride(uint32_t id, double percent)
{
    StatCount(core_->Stats().setFeedOverride);
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::FeedOverride(percent));
}

bool TalvDriver::SetSpindleOverride(uint32_t id, double percent)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::SpindleOverride(percent));
}

bool TalvDriver::WriteParams(uint32_t id, uint16_t index, const int32_t* values, int n)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // An n of 0 is allowed, and only then may values be null.
    if (n < 0 || n > kMaxAxes || (n > 0 && !values))
        return RangeError(*module);
    return Now(*module, records::WriteParams(index, values, n));
}

// Sends the request, waits for the link to be flushed and copies the stored values. A parameter
// reply is stored from slot 0 whatever index was asked for, so reads on one module must follow one
// another. With a null dst the call only confirms that an answer came.
bool TalvDriver::ReadParams(uint32_t id, uint16_t index, int32_t* dst, int n)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (n < 0 || n > kMaxAxes)
        return RangeError(*module);
    // Taken before the request goes out. Read any later, the count could already include the
    // answer, and a good reply would look like none.
    const uint32_t before = module->ParamReplies();
    if (!Now(*module, records::ReadParams(index, static_cast<uint8_t>(n))))
        return false;
    // The values come with the acknowledgement of the request; without a fresh parameter
    // reply (the link was lost or reset meanwhile) the stored values are old.
    if (!module->FlushAndWait() || module->ParamReplies() == before) {
        core_->SetError(module->Error(), kDriverWrongState, 0);
        return false;
    }
    if (dst)
        module->CopyParams(dst, n);
    return true;
}

bool TalvDriver::SetThc(uint32_t id, bool on, int axis, double gain, double volt, double volt2, int32_t lower,
                        int32_t upper, int32_t vel, double acc, uint8_t automatic, bool invert)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // These limits apply with on set to false as well, so switching off also needs a valid axis, a
    // positive acc, lower strictly below upper and a vel of at least 50.
    if (axis < 0 || axis >= kMaxAxes || !(acc > 0) || upper <= lower || vel < 50)
        return RangeError(*module);
    return Now(*module, records::Thc(on, static_cast<uint8_t>(axis), gain, volt, volt2, lower, upper, vel, acc,
                                     automatic, invert));
}

bool TalvDriver::StartHandwheelJog(uint32_t id, double a, double b, double c, double d)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::HandwheelJog(a, b, c, d));
}

bool TalvDriver::HandwheelJogTarget(uint32_t id, int32_t value, const int32_t* values, int n)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (n < 1 || n > kMaxAxes || !values)
        return RangeError(*module);
    return Now(*module, records::HandwheelTarget(value, values, n));
}

bool TalvDriver::SendCmd21(uint32_t id, uint16_t a, uint16_t b, uint16_t c)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::Cmd21(a, b, c));
}

// ---- inputs, outputs and status ----

bool TalvDriver::SetOutputs(uint32_t id, uint16_t bits, uint16_t* refOut, bool onTheFly)
{
    StatCount(core_->Stats().setOutputs);
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    const uint16_t ref = module->NextRefNum();
    if (refOut)
        *refOut = ref;
    return SendOutputRecord(id, *module, records::Outputs(ref, bits), onTheFly);
}

bool TalvDriver::SetOutputWithEnable(uint32_t id, uint8_t output, uint8_t enable, uint16_t* refOut, bool onTheFly,
                                     bool* leftOut)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // At once, the velocity record follows: both or neither could not be promised.
    if (leftOut && !onTheFly)
        return RangeError(*module);
    // Taken even if the record is then left out, so with *leftOut true the number in *refOut
    // belongs to no record that was sent.
    const uint16_t ref = module->NextRefNum();
    if (refOut)
        *refOut = ref;
    const CommandRecord record = records::OutputWithEnable(ref, output, enable);
    if (leftOut)
        return Bundled(*module, record, leftOut);
    return SendOutputRecord(id, *module, record, onTheFly);
}

bool TalvDriver::SetPwm(uint32_t id, double percent, uint16_t* refOut, bool onTheFly, double x)
{
    StatCount(core_->Stats().setPwm);
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    const uint16_t ref = module->NextRefNum();
    if (refOut)
        *refOut = ref;
    return SendOutputRecord(id, *module, records::Pwm(ref, percent, x, module->Firmware()), onTheFly);
}

bool TalvDriver::UBufOutput(uint32_t id, uint8_t output, uint8_t state, bool* leftOut)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // Carries no reference number and goes through Now, unlike the output calls above, which can
    // be bundled with the motion.
    const CommandRecord record = records::OutputNow(output, state);
    print_message(kTraceLink, "UBufOutput c=%d l=%d, b=%d s=%d", record.Code(), static_cast<int>(record.DataSize()),
                  output, state);
    return Now(*module, record, leftOut);
}

// Reads 2 * count bytes: with count 3 the last pair is at indexes 4 and 5. It stops at the first
// refused record, and the pairs before it stay handed over. A count of 0 sends nothing and
// succeeds, but pairs must still not be null.
bool TalvDriver::SendMapping(uint32_t id, const uint8_t* pairs, int count)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (!pairs || count < 0)
        return RangeError(*module);
    for (int i = 0; i < count; ++i) {
        if (!Bundled(*module, records::Mapping(pairs[2 * i], pairs[2 * i + 1])))
            return false;
    }
    return true;
}

bool TalvDriver::SetStopCondition(uint32_t id, uint32_t maskA, uint32_t maskB, uint32_t maskC)
{
    ModuleInfo* module = Module(id);
    return module && Now(*module, records::StopCondition(maskA, maskB, maskC, module->Firmware()));
}

bool TalvDriver::GetStatus(uint32_t id, int* levelOut, int* statusOut)
{
    StatCount(core_->Stats().getStatus);
    ModuleInfo* module = Module(id, true);
    if (!module)
        return false;
    if (!levelOut && !statusOut)
        return RangeError(*module);
    // The status is also the return value, so the Modbus test works when the caller passed no
    // statusOut. The caller's copy is made before the bit is cleared and still shows it.
    const int status = module->GetStatus(levelOut, statusOut);
    if (status & module_status::kModbusReady) {
        // A Modbus reply is ready: fetch it; the bit is the module's, cleared here at once. A
        // status read never waits for room: in a full window the next read fetches it.
        if (module->SendNowUnlessFull(records::ModbusFetch().Bytes()))
            module->ClearStatusModbus();
    }
    return true;
}

bool TalvDriver::GetStreamRecords(uint32_t id, uint32_t* countOut)
{
    ModuleInfo* module = Module(id, true);
    if (!module)
        return false;
    if (!countOut)
        return RangeError(*module);
    *countOut = module->StreamRecords();
    return true;
}

bool TalvDriver::GetActPos(uint32_t id, int32_t* dst, int n, int16_t* refOut)
{
    StatCount(core_->Stats().getActPos);
    ModuleInfo* module = Module(id, true);
    if (!module)
        return false;
    // An n of 0 or less with a null dst is a valid way to ask for the reference alone. A range
    // error here goes to the driver's slot, so GetError shows it only when the module has no error
    // of its own pending.
    if (n > kMaxAxes || (n <= 0 && dst)) {
        core_->SetError(core_->DriverError(), kDriverRange, 0);
        return false;
    }
    module->CopyPositions(dst, n, refOut);
    return true;
}

bool TalvDriver::GetInputs(uint32_t id, uint32_t* dst)
{
    StatCount(core_->Stats().getInputs);
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (!dst)
        return RangeError(*module);
    *dst = module->GetInputs();
    return true;
}

bool TalvDriver::WriteDisplay(uint32_t id, uint16_t value, const char* text, int len, bool* leftOut)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    // The text is taken by its length, from 1 to 60 bytes, and needs no terminating zero.
    if (len < 1 || len > 60 || !text)
        return RangeError(*module);
    return Bundled(*module, records::Display(value, {reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(len)}),
                   leftOut);
}

bool TalvDriver::ModbusSend(uint32_t id, const uint8_t* data, int len, bool* leftOut)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (len < 1 || len > 254 || !data)
        return RangeError(*module);
    return Now(*module, records::ModbusSend({data, static_cast<size_t>(len)}), leftOut);
}

// Does not wait. The reply gets here in steps: GetStatus sees the ready bit and sends the fetch,
// HandleRecvData stores the answer, and this call takes it. False therefore also means that
// nothing has arrived yet. A dst shorter than the reply loses the rest of it.
bool TalvDriver::ModbusRecv(uint32_t id, uint8_t* dst, int n, int* lengthOut)
{
    ModuleInfo* module = Module(id);
    const int length = module ? module->TakeModbusReply(dst, n) : 0;
    if (lengthOut)
        *lengthOut = length;
    return length > 0;
}

// ---- firmware update ----

bool TalvDriver::SetUpdateKey(uint32_t id, const uint8_t* block)
{
    ModuleInfo* module = Module(id);
    if (!module)
        return false;
    if (!block)
        return RangeError(*module);
    if (!Now(*module, records::UpdateKey(std::span<const uint8_t, 128>(block, 128))))
        return false;
    // Set only after the key record was accepted. The state is what lets WriteFlashBlock send, and
    // what makes HandleRecvData accept short replies to flash blocks.
    module->SetModStat(STAT_UPDATE);
    return true;
}

bool TalvDriver::WriteFlashBlock(uint32_t id, int address, int len, const uint8_t* data)
{
    ModuleInfo* module = core_->LookUp(id);
    if (!module) {
        core_->SetError(core_->DriverError(), kDriverModuleNotFound, 0);
        return false;
    }
    // Address and length must both be multiples of 32: address 0x40 with len 64 passes, address
    // 0x50 does not, since 80 % 32 is 16. The largest address, 0x8000, still fits the uint16_t
    // below. A module that is not in STAT_UPDATE is reported as a range error too.
    if (module->GetState() != STAT_UPDATE || address < 0 || address > 0x8000 || address % 32 != 0 || len < 32 ||
        len > 224 || len % 32 != 0 || !data)
        return RangeError(*module);
    return Now(*module, records::FlashBlock(static_cast<uint16_t>(address), {data, static_cast<size_t>(len)}));
}

namespace {

std::atomic<TalvDriver*>& ActiveDriverPointer()
{
    // A function-local static is initialised on first use, so the pointer can be used from other
    // static initialisers whatever their order.
    static std::atomic<TalvDriver*> active{nullptr};
    return active;
}

} // namespace

// May return null. The acquire load pairs with the release store in SetActiveDriver, so a thread
// that gets the pointer also sees the driver as it was when it was set.
TalvDriver* ActiveDriver()
{
    return ActiveDriverPointer().load(std::memory_order_acquire);
}

// Stores the pointer without taking ownership. The destructor does not clear it, so whoever
// destroys the driver has to set null here first.
void SetActiveDriver(TalvDriver* driver)
{
    ActiveDriverPointer().store(driver, std::memory_order_release);
}

} // namespace talvex
