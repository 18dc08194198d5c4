/*
 * Answers questions about a network device by putting its name into an ifreq and sending one ioctl
 * through a short-lived datagram socket. FillName must accept the name first, and a refused name
 * ends the query with nothing or false. Only the address query has a second source, sysfs.
 * RawCaptureAllowed needs no device: it tries to open a packet socket and judges by the error.
 */
#include "platform/NetDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvex {

namespace {

// The wireless extensions' "get name" request (linux/wireless.h clashes with net/if.h).
constexpr unsigned long kGetWirelessName = 0x8B01;

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Clears the whole request, then copies the name without a terminator. A name that would fill the
// field is refused so that a zero byte remains: with the 16 bytes Linux gives it, the longest name
// is 15 characters.
bool FillName(ifreq& req, const std::string& device)
{
    std::memset(&req, 0, sizeof req);
    if (device.empty() || device.size() >= sizeof req.ifr_name)
        return false;
    std::memcpy(req.ifr_name, device.data(), device.size());
    return true;
}

// The sysfs view belongs to the namespace sysfs was mounted in, so it only stands in
// when no socket can be opened at all.
std::optional<MacBytes> ReadSysfsMac(const std::string& device)
{
    // The name becomes one part of a path, so a slash or a dot name must not lead to another
    // folder.
    if (device.find('/') != std::string::npos || device == "." || device == "..")
        return std::nullopt;
    std::ifstream type("/sys/class/net/" + device + "/type");
    int hwType = -1;
    if (!(type >> hwType) || hwType != ARPHRD_ETHER)
        return std::nullopt;
    std::ifstream in("/sys/class/net/" + device + "/address");
    std::string text;
    if (!(in >> text))
        return std::nullopt;
    MacBytes mac{};
    unsigned b[6];
    char tail = 0;
    // The closing %c catches excess text: aa:bb:cc:dd:ee:ff converts 6 items, while one more
    // character makes 7 and is rejected.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
                    &tail) != 6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<uint8_t>(b[i]);
    return mac;
}

} // namespace

std::optional<MacBytes> ReadEthernetMac(const std::string& device)
{
    ifreq req;
    if (!FillName(req, device))
        return std::nullopt;
    Socket sock;
    if (sock.Fd() < 0)
        return ReadSysfsMac(device);
    if (ioctl(sock.Fd(), SIOCGIFHWADDR, &req) != 0 || req.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return std::nullopt;
    MacBytes mac{};
    std::memcpy(mac.data(), req.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

bool IsLoopbackDevice(const std::string& device)
{
    ifreq req;
    if (!FillName(req, device))
        return false;
    Socket sock;
    return sock.Fd() >= 0 && ioctl(sock.Fd(), SIOCGIFFLAGS, &req) == 0 && (req.ifr_flags & IFF_LOOPBACK) != 0;
}

bool IsWirelessDevice(const std::string& device)
{
    // The answer (a protocol name) fits the request's union.
    ifreq req;
    if (!FillName(req, device))
        return false;
    Socket sock;
    return sock.Fd() >= 0 && ioctl(sock.Fd(), kGetWirelessName, &req) == 0;
}

bool RawCaptureAllowed()
{
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // Only a refusal for lack of rights counts as not allowed; another failure, such as EMFILE,
    // still gives true.
    return errno != EPERM && errno != EACCES;
}

} // namespace talvex
