#include "driver/ModuleInfo.h"

#include "driver/DriverTrace.h"
#include "driver/NetInterface.h"

#include <algorithm>
#include <cstring>

namespace talvex {

namespace {

constexpr size_t kHlpLenOffset = 20;
constexpr size_t kTextOffset = 22;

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
    length = std::min(length, kMaxIdentification);
    length = std::min(length, frame.size() > kTextOffset ? frame.size() - kTextOffset : 0);
    length = std::min(length, header.llpLen > 2 ? static_cast<size_t>(header.llpLen - 2) : 0);
    const char* text = reinterpret_cast<const char*>(frame.data() + kTextOffset);
    std::string all(text, strnlen(text, length));

    std::string name = all, hardware, firmware;
    const size_t first = all.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : all.find('\n', first + 1);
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
        name_ = name;
        hwVersion_ = hardware;
        swVersion_ = firmware;
        firmware_ = FirmwareFeaturesOf(firmware);
    }
    SetRoute(adapter, header.destination, header.source);
    error_.SetIdentity(ModuleIdFromMac(header.source), header.source);
}

void ModuleInfo::FillInfoRecord(ModuleInfoRecord& record)
{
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

void ModuleInfo::Renew()
{
    vmax_ = 0.0;
    holdsAdapter_ = false;
    const MacBytes mac = ModuleMac();
    error_.Clear();
    error_.SetIdentity(ModuleIdFromMac(mac), mac);
}

} // namespace talvex
