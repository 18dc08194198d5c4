#pragma once
// Frames through libpcap on a network device, and the walk over the devices that picks the
// wired Ethernet adapters the driver may use.
#include "driver/AdapterSource.h"
#include "driver/FrameTransport.h"

#include <memory>
#include <mutex>
#include <string>

struct pcap;
struct pcap_if;

namespace talvex {

class PcapTransport : public FrameTransport {
public:
    static constexpr int kSnapLength = 65535;
    static constexpr unsigned kFilterNetmask = 0xFFFFFF;

    // Opens the device for capture: whole frames, not promiscuous, the read time-out and
    // immediate delivery. Nothing on failure, with the library's text in error.
    static std::unique_ptr<PcapTransport> Open(const std::string& device, std::string& error);
    ~PcapTransport() override;

    // Compiles (optimised) and sets a capture filter; false on failure (ErrorText).
    bool SetFilter(const char* filter);

    int Receive(std::span<const uint8_t>& frame) override;
    bool Send(std::span<const uint8_t> frame) override;
    void Wake() override;
    std::string ErrorText() const override;

private:
    PcapTransport(pcap* handle, int fd, int wakeFd) : handle_(handle), fd_(fd), wakeFd_(wakeFd) {}
    void KeepError();

    pcap* handle_;
    const int fd_;     // the capture's descriptor, polled by Receive
    const int wakeFd_; // an event descriptor: Wake makes it readable
    mutable std::mutex mutex_; // serialises senders and guards error_
    std::string error_;
};

// Device names the driver never uses: loopback, wireless and the capture library's pseudo
// devices (any, nflog, nfqueue, dbus-*, usbmon*, bluetooth*).
bool IsSkippedAdapterName(const std::string& name);

// The capture devices, in the library's order, each opened with the link's filter. A device
// is left out when its name or kind is skipped, its Ethernet address cannot be read, or it
// cannot be opened or filtered.
class PcapAdapterSource : public AdapterSource {
public:
    PcapAdapterSource() = default;
    ~PcapAdapterSource() override;
    PcapAdapterSource(const PcapAdapterSource&) = delete;
    PcapAdapterSource& operator=(const PcapAdapterSource&) = delete;

    std::optional<OpenedAdapter> OpenNextAdapter() override;

private:
    std::optional<OpenedAdapter> TryOpen(const pcap_if& device);
    void FreeList();

    pcap_if* list_ = nullptr;
    pcap_if* cursor_ = nullptr;
};

} // namespace talvex
