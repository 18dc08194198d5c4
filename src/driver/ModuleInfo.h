#pragma once
// A module the driver has identified: its link (NetworkBuffer) next to its identity (name,
// hardware and firmware line, the adapter it answered on), its error record and the
// maximum velocity of its last acceleration record.
#include "driver/CommandRecords.h"
#include "driver/DriverRecords.h"
#include "driver/NetworkBuffer.h"

#include <atomic>
#include <mutex>
#include <span>
#include <string>

namespace talvex {

class NetInterface;

class ModuleInfo : public NetworkBuffer {
public:
    static constexpr uint32_t kBufferSize = 512; // motion records the module buffers
    static constexpr size_t kNameWidth = 64;
    static constexpr size_t kVersionWidth = 16;
    static constexpr size_t kMaxIdentification = 255;

    explicit ModuleInfo(DriverStatistics* stats = nullptr) : NetworkBuffer(stats) {}

    // Takes the identity from an identification reply (cmd 0xFF) that arrived on adapter:
    // the text is read within the reply and the captured frame, split into name, hardware
    // and firmware line; the addresses become the link's route.
    void NewModule(NetInterface& adapter, std::span<const uint8_t> frame);
    // The identity record without its state.
    void FillInfoRecord(ModuleInfoRecord& record);

    uint32_t Id() { return ModuleIdFromMac(ModuleMac()); }
    std::string Name();
    std::string HardwareLine();
    std::string FirmwareLine();
    FirmwareFeatures Firmware();

    double GetVmax() const { return vmax_.load(); }
    void SetVmax(double vmax) { vmax_ = vmax; }

    ErrorSlot& Error() { return error_; }

    // The module holds a user of its adapter while it is open.
    bool HoldsAdapter() const { return holdsAdapter_.load(); }
    void SetHoldsAdapter(bool held) { holdsAdapter_ = held; }

    // A module purged from the registry that answers again starts with a clean record.
    void Renew();

    // "Name Hw V… Sw V…" of the identification taken last.
    std::string Identification();
    // Counts an identification answer, taken by NewModule, to a scan round's RESCOM (round:
    // the core's count of RESCOM cycles; adapter: where it came in; previous: the
    // identification before it). Two modules with one address answer one RESCOM twice: two
    // texts settle it at once, two copies of one text (a wire may double a frame) only when
    // they come in two rounds in a row. A round with one answer clears it. True when this
    // answer showed the address shared.
    bool TallyAnswer(uint32_t round, const NetInterface* adapter, const std::string& previous);
    // The scan's last round is over (a directed scan may have only one).
    void EndRound(uint32_t round);
    bool AddressShared();
    // The identifications that showed it, for the error record: " (A and B)" or " (both A)".
    std::string SharedAnswers();

private:
    std::string IdentificationLocked() const;
    void ClearSharedIfAnsweredOnce();

    ErrorSlot error_;
    std::mutex identityMutex_;
    FirmwareFeatures firmware_;
    std::string swVersion_;
    std::string hwVersion_;
    std::string name_;
    std::atomic<double> vmax_{0.0};
    std::atomic<bool> holdsAdapter_{false};

    // Under the identity lock.
    struct AnswerTally {
        uint32_t round = 0;
        const NetInterface* adapter = nullptr;
        int answers = 0;
        int doubledRounds = 0; // in a row
    } tally_;
    bool shared_ = false;
    std::string sharedAnswers_;
};

} // namespace talvex
