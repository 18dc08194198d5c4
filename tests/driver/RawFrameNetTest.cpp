// The raw-Ethernet harness: a frame of the link's EtherType crosses a veth pair between
// two network namespaces and is received through libpcap with the link's filter.
#include "support/NetNamespace.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <pcap/pcap.h>
#include <vector>

using talvex::test::VethPair;

namespace {

// The deleter runs only for a non-null handle, so an early return in OpenCapture after a failed
// activation still closes what pcap_create made.
struct PcapClose {
    void operator()(pcap_t* p) const { pcap_close(p); }
};
using Pcap = std::unique_ptr<pcap_t, PcapClose>;

// Call it inside the namespace that holds the device; the handle stays usable after Run returns.
// Failure records a test failure and gives null, and a null filter captures everything.
Pcap OpenCapture(const char* device, const char* filter)
{
    char err[PCAP_ERRBUF_SIZE] = {};
    Pcap p(pcap_create(device, err));
    if (!p) {
        ADD_FAILURE() << "pcap_create(" << device << "): " << err;
        return nullptr;
    }
    pcap_set_snaplen(p.get(), 65535);
    pcap_set_promisc(p.get(), 0);
    pcap_set_timeout(p.get(), 10);
    // Hands over each frame as it arrives instead of buffering; like the other options, it must be
    // set before activation.
    pcap_set_immediate_mode(p.get(), 1);
    // Positive results are only warnings, so the handle is kept.
    if (pcap_activate(p.get()) < 0) {
        ADD_FAILURE() << "pcap_activate(" << device << "): " << pcap_geterr(p.get());
        return nullptr;
    }
    if (filter) {
        bpf_program prog{};
        EXPECT_EQ(pcap_compile(p.get(), &prog, filter, 1, PCAP_NETMASK_UNKNOWN), 0) << pcap_geterr(p.get());
        EXPECT_EQ(pcap_setfilter(p.get(), &prog), 0) << pcap_geterr(p.get());
        pcap_freecode(&prog);
    }
    return p;
}

std::vector<uint8_t> Frame(uint16_t etherType, uint8_t marker)
{
    // 14 header bytes and 8 of payload: 22, under Ethernet's usual 60, so any padding would show
    // in the length check.
    std::vector<uint8_t> f(14 + 8, 0);
    std::memset(f.data(), 0xFF, 6);                       // broadcast
    const uint8_t src[6] = {0x02, 0x00, 0x54, 0x56, 0x58, 0x01};
    std::memcpy(f.data() + 6, src, 6);
    f[12] = static_cast<uint8_t>(etherType >> 8);
    f[13] = static_cast<uint8_t>(etherType & 0xFF);
    f[14] = marker;
    return f;
}

} // namespace

TEST(RawFrame, EtherType15B3CrossesAVethPairAndPassesTheFilter)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethPair veth;

    Pcap rx;
    Pcap tx;
    // 5555 is 0x15B3 in decimal. The receiver opens before anything is sent, or the frame would be
    // missed.
    veth.B().Run([&] { rx = OpenCapture(VethPair::IfB(), "ether proto 5555"); });
    veth.A().Run([&] { tx = OpenCapture(VethPair::IfA(), nullptr); });
    ASSERT_TRUE(rx && tx);

    // A frame of another EtherType must not pass the filter; ours must, unpadded.
    const auto other = Frame(0x0800, 1);
    const auto ours = Frame(0x15B3, 2);
    ASSERT_EQ(pcap_sendpacket(tx.get(), other.data(), static_cast<int>(other.size())), 0) << pcap_geterr(tx.get());
    ASSERT_EQ(pcap_sendpacket(tx.get(), ours.data(), static_cast<int>(ours.size())), 0) << pcap_geterr(tx.get());

    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int rc = 0;
    // 0 means a 10 ms timeout, so 300 tries wait about 3 s; an error ends the loop at once.
    for (int tries = 0; tries < 300 && rc == 0; ++tries)
        rc = pcap_next_ex(rx.get(), &header, &data);
    ASSERT_EQ(rc, 1) << "no frame received";
    ASSERT_EQ(header->caplen, ours.size());
    // Both frames are 22 bytes long, so only this comparison tells them apart: had the filter
    // passed the first one sent, its EtherType and marker would differ here.
    EXPECT_EQ(std::vector<uint8_t>(data, data + header->caplen), ours);
}
