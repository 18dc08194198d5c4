// Which capture devices the driver opens, in a network namespace the test furnishes.
#include "driver/EtherFrame.h"
#include "driver/PcapTransport.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace talvex {
namespace {

// name -> address of every adapter the source opens, until it is exhausted.
std::map<std::string, MacBytes> OpenAll(PcapAdapterSource& source)
{
    std::map<std::string, MacBytes> opened;
    while (auto adapter = source.OpenNextAdapter()) {
        EXPECT_TRUE(adapter->transport);
        opened[adapter->name] = adapter->mac;
    }
    return opened;
}

TEST(PcapAdapterSource, OpensWiredEthernetAndSkipsLoopbackWirelessAndAddresslessDevices)
{
    TALVEX_REQUIRE_NET_ROOT();
    test::VethPair veth;
    const auto& ns = veth.A();
    // wlan0 is skipped by its name; tun0 has no Ethernet address; eth7 is a usable device.
    ASSERT_EQ(ns.Exec("ip link add wlan0 type veth peer name eth7"), 0);
    ASSERT_EQ(ns.Exec("ip link set wlan0 up"), 0);
    ASSERT_EQ(ns.Exec("ip link set eth7 up"), 0);
    ASSERT_EQ(ns.Exec("ip tuntap add mode tun tun0"), 0);
    ASSERT_EQ(ns.Exec("ip link set tun0 up"), 0);

    ns.Run([&] {
        PcapAdapterSource source;
        const auto opened = OpenAll(source);
        std::set<std::string> names;
        for (const auto& [name, mac] : opened)
            names.insert(name);
        EXPECT_EQ(names, (std::set<std::string>{"eth7", test::VethPair::IfA()}));
        for (const auto& [name, mac] : opened) {
            EXPECT_EQ(mac, ReadEthernetMac(name).value()) << name;
            EXPECT_NE(mac, MacBytes{}) << name;
        }
        // Exhausted: the next walk starts over with a fresh list.
        EXPECT_EQ(OpenAll(source).size(), opened.size());
    });
}

TEST(PcapAdapterSource, LoopbackAndWirelessOnlyOpenNothing)
{
    TALVEX_REQUIRE_NET_ROOT();
    test::NetNamespace ns;
    ASSERT_EQ(ns.Exec("ip link add wlan0 type veth peer name wlp3s0"), 0);
    ASSERT_EQ(ns.Exec("ip link set wlan0 up"), 0);
    ASSERT_EQ(ns.Exec("ip link set wlp3s0 up"), 0);
    ns.Run([&] {
        PcapAdapterSource source;
        EXPECT_FALSE(source.OpenNextAdapter());
    });
}

} // namespace
} // namespace talvex
