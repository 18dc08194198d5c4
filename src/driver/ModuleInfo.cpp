/*
 * Turns identification replies into a module's stored identity and works out from repeated answers
 * whether two modules share one address. For each answer the caller keeps the old Identification,
 * runs NewModule and then passes the old text to TallyAnswer, which compares it with the new one.
 * identityMutex_ guards the texts, the firmware features and the tally together; the link's route
 * and the error record are set outside it.
 */
#include "driver/ModuleInfo.h"

#include "driver/DriverTrace.h"
#include "driver/NetInterface.h"

#include <algorithm>
#include <cstring>

namespace talvex {

namespace {

constexpr size_t kHlpLenOffset = 20;
constexpr size_t kTextOffset = 22;

// Keeps at most width - 1 characters, so a width of 16 leaves 15. The width must be at least 1, or
// the subtraction would wrap.
std::string Cut(std::string text, size_t width)
{
    if (text.size() >= width)
        text.resize(width - 1);
    return text;
}

} // namespace

void ModuleInfo::NewModule(NetInterface& adapter, std::span<const uint8_t> frame)
{
    const FrameHeader header = FrameHeader::Read(frame);
    // Never beyond the reply, its llpLen or the captured frame.
    size_t length = frame.size() > kTextOffset ? frame[kHlpLenOffset] : 0;
    // The smallest bound wins. A length byte of 50 in a 60-byte frame with llpLen 32 gives 50,
    // then 60 - 22 = 38, then 32 - 2 = 30.
    length = std::min(length, kMaxIdentification);
    length = std::min(length, frame.size() > kTextOffset ? frame.size() - kTextOffset : 0);
    length = std::min(length, header.llpLen > 2 ? static_cast<size_t>(header.llpLen - 2) : 0);
    const char* text = reinterpret_cast<const char*>(frame.data() + kTextOffset);
    // strnlen also ends the text at a zero byte, and it needs no terminator within the length.
    std::string all(text, strnlen(text, length));

    std::string name = all, hardware, firmware;
    const size_t first = all.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : all.find('\n', first + 1);
    // Two line breaks give all three parts, and any further break stays in the firmware line. With
    // one break only the name is kept and the rest is dropped; with none the whole text is the
    // name.
    if (second != std::string::npos) {
        name = all.substr(0, first);
        hardware = all.substr(first + 1, second - first - 1);
        firmware = all.substr(second + 1);
    } else if (first != std::string::npos) {
        name = all.substr(0, first);
    }
    name = Cut(name, kNameWidth);
    hardware = Cut(hardware, kVersionWidth);
    firmware = Cut(firmware, kVersionWidth);
    print_message(kTraceInfo, "NewModule: %s hw=%s sw=%s", name.c_str(), hardware.c_str(), firmware.c_str());
    {
        std::lock_guard lock(identityMutex_);
        // All replaced in one locked section, so Identification cannot mix the lines of two
        // replies.
        name_ = name;
        hwVersion_ = hardware;
        swVersion_ = firmware;
        firmware_ = FirmwareFeaturesOf(firmware);
    }
    // The reply travels from module to host, so its destination is this side's address and its
    // source the module's.
    SetRoute(adapter, header.destination, header.source);
    error_.SetIdentity(ModuleIdFromMac(header.source), header.source);
}

void ModuleInfo::FillInfoRecord(ModuleInfoRecord& record)
{
    // Read once, so that the record's id and address belong together.
    const MacBytes mac = ModuleMac();
    record.id = ModuleIdFromMac(mac);
    {
        std::lock_guard lock(identityMutex_);
        CopyField(record.swVersion, swVersion_);
        CopyField(record.hwVersion, hwVersion_);
        CopyField(record.name, name_);
    }
    record.mac = mac;
    record.bufferSize = kBufferSize;
    NetInterface* adapter = GetInterface();
    CopyField(record.adapterName, adapter ? adapter->Name() : std::string());
}

std::string ModuleInfo::Name()
{
    std::lock_guard lock(identityMutex_);
    return name_;
}

std::string ModuleInfo::HardwareLine()
{
    std::lock_guard lock(identityMutex_);
    return hwVersion_;
}

std::string ModuleInfo::FirmwareLine()
{
    std::lock_guard lock(identityMutex_);
    return swVersion_;
}

FirmwareFeatures ModuleInfo::Firmware()
{
    std::lock_guard lock(identityMutex_);
    return firmware_;
}

// The identity texts and the route stay. The error record is emptied first and then labelled again
// with the address the link still holds.
void ModuleInfo::Renew()
{
    vmax_ = 0.0;
    holdsAdapter_ = false;
    const MacBytes mac = ModuleMac();
    error_.Clear();
    error_.SetIdentity(ModuleIdFromMac(mac), mac);
    std::lock_guard lock(identityMutex_);
    tally_ = {};
    shared_ = false;
    sharedAnswers_.clear();
}

// The caller holds identityMutex_, which is not recursive, so Identification cannot be used in its
// place. Empty lines are left out together with their space.
std::string ModuleInfo::IdentificationLocked() const
{
    std::string text = name_;
    for (const std::string* line : {&hwVersion_, &swVersion_}) {
        if (!line->empty())
            text += ' ' + *line;
    }
    return text;
}

std::string ModuleInfo::Identification()
{
    std::lock_guard lock(identityMutex_);
    return IdentificationLocked();
}

void ModuleInfo::ClearSharedIfAnsweredOnce()
{
    // The caller holds identityMutex_. After two or more answers the count of doubled rounds must
    // survive into the next round, and after Renew there are no answers to judge.
    if (tally_.answers != 1)
        return;
    tally_.doubledRounds = 0;
    shared_ = false;
    sharedAnswers_.clear();
}

void ModuleInfo::EndRound(uint32_t round)
{
    std::lock_guard lock(identityMutex_);
    // A round is otherwise judged when the next one brings its first answer, so the last round
    // needs this call. If the module did not answer in this round, the numbers differ and the
    // earlier result stands.
    if (round == tally_.round)
        ClearSharedIfAnsweredOnce();
}

bool ModuleInfo::TallyAnswer(uint32_t round, const NetInterface* adapter, const std::string& previous)
{
    std::lock_guard lock(identityMutex_);
    if (round != tally_.round) {
        // Judges the previous round before its tally is overwritten. The first answer of a round
        // proves nothing, even if its text has changed since the last one.
        ClearSharedIfAnsweredOnce();
        tally_.round = round;
        tally_.adapter = adapter;
        tally_.answers = 1;
        return false;
    }
    // The same module reached through a second adapter answers that adapter's RESCOM.
    if (adapter != tally_.adapter)
        return false;
    // Tested for exactly 2, so a third answer does not count the same round again.
    if (++tally_.answers == 2)
        ++tally_.doubledRounds;
    const std::string now = IdentificationLocked();
    // Answers X and Y in one round show sharing at once. X twice in round 7 makes doubledRounds 1
    // and returns false; X twice in round 8 makes it 2 and goes on.
    if (now == previous && tally_.doubledRounds < 2)
        return false;
    sharedAnswers_ = now == previous ? " (both " + now + ")" : " (" + previous + " and " + now + ")";
    shared_ = true;
    return true;
}

bool ModuleInfo::AddressShared()
{
    std::lock_guard lock(identityMutex_);
    return shared_;
}

std::string ModuleInfo::SharedAnswers()
{
    std::lock_guard lock(identityMutex_);
    return sharedAnswers_;
}

} // namespace talvex
