/*
 * Captures and sends raw Ethernet frames through libpcap, and walks the capture devices to offer
 * the wired ones one at a time. The walk puts each candidate through name, kind and address checks
 * before opening it and setting its filter, and hands it back together with its transport. Receive
 * waits on the capture's descriptor and an event descriptor together, so that Wake can end the
 * wait from another thread. Senders and the stored error text share one mutex.
 */
#include "driver/PcapTransport.h"

#include "driver/DriverTrace.h"
#include "driver/EtherFrame.h"
#include "platform/NetDevice.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace talvex {

std::unique_ptr<PcapTransport> PcapTransport::Open(const std::string& device, std::string& error)
{
    char text[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create(device.c_str(), text);
    if (!handle) {
        error = text;
        return nullptr;
    }
    // libpcap accepts these settings only between pcap_create and pcap_activate.
    pcap_set_snaplen(handle, kSnapLength);
    pcap_set_promisc(handle, 0);
    pcap_set_timeout(handle, kReadTimeoutMs);
    // Without immediate mode a frame may wait in the kernel until a buffer block fills.
    pcap_set_immediate_mode(handle, 1);
    const int rc = pcap_activate(handle);
    // A positive result is a warning and the capture runs, so only negative ones end here. The
    // text is copied before pcap_close frees the handle that holds it.
    if (rc < 0) {
        error = rc == PCAP_ERROR ? pcap_geterr(handle) : pcap_statustostr(rc);
        pcap_close(handle);
        return nullptr;
    }
    // Receive waits in poll() itself, beside the wake-up descriptor: the library's own break
    // drops a frame that arrives while a break is pending.
    const int fd = pcap_get_selectable_fd(handle);
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // In non-blocking mode pcap_next_ex returns at once when nothing is queued. Otherwise it could
    // hold Receive in a wait that the wake-up descriptor does not end.
    if (fd < 0 || wakeFd < 0 || pcap_setnonblock(handle, 1, text) != 0) {
        error = fd < 0 ? "no selectable descriptor" : wakeFd < 0 ? std::strerror(errno) : text;
        if (wakeFd >= 0)
            close(wakeFd);
        pcap_close(handle);
        return nullptr;
    }
    return std::unique_ptr<PcapTransport>(new PcapTransport(handle, fd, wakeFd));
}

PcapTransport::~PcapTransport()
{
    // Closing the handle also closes the capture's descriptor, so only the event descriptor is
    // closed separately. No thread may still be inside Receive.
    pcap_close(handle_);
    close(wakeFd_);
}

// Takes mutex_, which is not recursive; Send already holds it and therefore sets error_ directly.
void PcapTransport::KeepError()
{
    std::lock_guard lock(mutex_);
    error_ = pcap_geterr(handle_);
}

bool PcapTransport::SetFilter(const char* filter)
{
    bpf_program program{};
    if (pcap_compile(handle_, &program, filter, 1, kFilterNetmask) != 0) {
        KeepError();
        return false;
    }
    const bool ok = pcap_setfilter(handle_, &program) == 0;
    if (!ok)
        KeepError();
    pcap_freecode(&program);
    return ok;
}

int PcapTransport::Receive(std::span<const uint8_t>& frame)
{
    // The revents fields are not looked at: after the poll both sources are simply tried again.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    // Frames already in the ring come first; then wait for one, a wake-up or the time-out.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            const int ready = poll(fds, 2, kReadTimeoutMs);
            if (ready < 0 && errno != EINTR) {
                std::lock_guard lock(mutex_);
                error_ = std::strerror(errno);
                return kError;
            }
        }
        // Reading resets the event counter, so several Wake calls before it give a single kBreak.
        // It comes ahead of the capture, so a pending wake-up wins over queued frames, which stay
        // for the next call.
        uint64_t count = 0;
        if (read(wakeFd_, &count, sizeof(count)) == sizeof(count))
            return kBreak;
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int rc = pcap_next_ex(handle_, &header, &data);
        if (rc == 1) {
            // The span points into libpcap's own buffer and is valid only until the next read on
            // this handle. caplen is the number of bytes really captured, which can be less than
            // the length on the wire.
            frame = std::span<const uint8_t>(data, header->caplen);
            return kFrame;
        }
        if (rc < 0) {
            KeepError();
            // A break raised inside libpcap is reported as kError, which leaves kBreak to mean
            // Wake.
            return rc == PCAP_ERROR_BREAK ? kError : rc;
        }
    }
    return kTimeout;
}

bool PcapTransport::Send(std::span<const uint8_t> frame)
{
    std::lock_guard lock(mutex_);
    if (pcap_sendpacket(handle_, frame.data(), static_cast<int>(frame.size())) == 0)
        return true;
    error_ = pcap_geterr(handle_);
    return false;
}

void PcapTransport::Wake()
{
    const uint64_t one = 1;
    // The write adds 1 to the counter. If the counter were full the write would fail, but the
    // descriptor would then be readable already, so the result can be ignored.
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof(one));
}

std::string PcapTransport::ErrorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

// Matches at position 0 only: wlan0 and wlp3s0 both fall under "wl", while eth0 matches no prefix.
bool IsSkippedAdapterName(const std::string& name)
{
    static constexpr std::array<const char*, 8> kPrefixes = {"lo",      "wl",   "any",    "nflog",
                                                             "nfqueue", "dbus", "usbmon", "bluetooth"};
    for (const char* prefix : kPrefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

PcapAdapterSource::~PcapAdapterSource()
{
    FreeList();
}

void PcapAdapterSource::FreeList()
{
    if (list_)
        pcap_freealldevs(list_);
    list_ = cursor_ = nullptr;
}

// Keeps its place between calls. At the end of the list it frees the list and returns nothing, so
// the call after that starts a new walk over a fresh list. A failed listing also returns nothing
// and differs only in the trace.
std::optional<OpenedAdapter> PcapAdapterSource::OpenNextAdapter()
{
    if (!list_) {
        char error[PCAP_ERRBUF_SIZE] = {};
        if (pcap_findalldevs(&list_, error) != 0) {
            print_message(kTraceError, "pcap_findalldevs failed: %s", error);
            list_ = nullptr;
            return std::nullopt;
        }
        cursor_ = list_;
    }
    while (cursor_) {
        const pcap_if_t& device = *cursor_;
        // Moves on before the attempt, so the next call resumes behind this device whether or not
        // it could be opened.
        cursor_ = cursor_->next;
        if (auto adapter = TryOpen(device))
            return adapter;
    }
    FreeList();
    return std::nullopt;
}

std::optional<OpenedAdapter> PcapAdapterSource::TryOpen(const pcap_if& device)
{
    OpenedAdapter adapter;
    adapter.name = device.name;
    print_message(kTraceInfo, "Adapter found: %s", device.name);
    if (device.description && *device.description) {
        adapter.description = device.description;
        print_message(kTraceInfo, " description: %s", device.description);
    } else {
        print_message(kTraceInfo, " Adapter no has description");
    }

    if (IsSkippedAdapterName(adapter.name) || (device.flags & (PCAP_IF_LOOPBACK | PCAP_IF_WIRELESS)) != 0 ||
        IsLoopbackDevice(adapter.name) || IsWirelessDevice(adapter.name))
        return std::nullopt;
    const auto mac = ReadEthernetMac(adapter.name);
    if (!mac)
        return std::nullopt;
    adapter.mac = *mac;
    print_message(kTraceInfo, " MAC: %s", MacText(adapter.mac).c_str());

    std::string error;
    auto transport = PcapTransport::Open(adapter.name, error);
    if (!transport) {
        print_message(kTraceInfo, " open failed: %s", error.c_str());
        return std::nullopt;
    }
    print_message(kTraceInfo, " open successful");
    // Returning from here destroys the transport, which closes the capture and its event
    // descriptor.
    if (!transport->SetFilter(kLinkCaptureFilter)) {
        print_message(kTraceInfo, " pcap_setfilter() failed");
        return std::nullopt;
    }
    adapter.transport = std::move(transport);
    return adapter;
}

} // namespace talvex
