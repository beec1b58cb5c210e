/*
 * Runs the host name, address lookup and interface calls against the real machine, so the
 * expectations stay with what holds on differing setups: the loopback address, text that agrees
 * with its bytes, and a range of error numbers. Successful lookups are asserted before their
 * address is used. Where the outcome depends on the machine's own configuration, both outcomes are
 * accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Network.h"

namespace platform {
namespace {

TEST(Network, HostNameIsKnown) {
    const HostNameResult host = LocalHostName();
    ASSERT_TRUE(host.ok) << host.detail;
    EXPECT_FALSE(host.name.empty());
    // A NUL inside the string would mean that padding of a fixed-size buffer was taken over with
    // the name.
    EXPECT_EQ(host.name.find('\0'), std::string::npos);
}

TEST(Network, ResolvesLoopbackNames) {
    const Ipv4Result byName = ResolveIpv4("localhost");
    ASSERT_TRUE(byName.ok) << byName.detail;
    EXPECT_EQ(byName.bytes[0], 127);
    EXPECT_EQ(byName.text, Ipv4Text(byName.bytes));

    const Ipv4Result byText = ResolveIpv4("127.0.0.1");
    ASSERT_TRUE(byText.ok) << byText.detail;
    EXPECT_EQ(byText.bytes, (Ipv4Bytes{127, 0, 0, 1}));
    EXPECT_EQ(byText.text, "127.0.0.1");
}

TEST(Network, RefusesWhatIsNoHostNameWithoutAskingAResolver) {
    // DNS allows 255 bytes for a name and 63 for a label, so 300 and 64 both lie beyond the
    // limits.
    const std::string tooLong(300, 'a');
    const std::string longLabel = std::string(64, 'b') + ".local";
    for (const std::string& name : {std::string(), std::string("bad name!"), std::string("a..b"),
                                    std::string(".lead"), tooLong, longLabel}) {
        const Ipv4Result r = ResolveIpv4(name);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.socketError, kWsaHostNotFound) << name;
        EXPECT_FALSE(r.detail.empty());
        EXPECT_TRUE(r.text.empty());
    }
}

TEST(Network, InterfacesIncludeTheLoopback) {
    const auto addresses = LocalIpv4Addresses();
    const auto loopback =
        std::find_if(addresses.begin(), addresses.end(),
                     [](const InterfaceAddress& a) { return a.text == "127.0.0.1"; });
    // Must stop the test here, because the next lines dereference the iterator.
    ASSERT_NE(loopback, addresses.end());
    EXPECT_TRUE(loopback->loopback);
    EXPECT_FALSE(loopback->interfaceName.empty());
    for (const InterfaceAddress& a : addresses) EXPECT_EQ(a.text, Ipv4Text(a.bytes));
}

// Whatever this machine's name maps to, the answer is the network address
// Windows would give, or a failure with a Sockets error number.
TEST(Network, LocalHostAddressPrefersANetworkInterfaceOverLoopback) {
    const Ipv4Result local = LocalHostAddress();
    if (!local.ok) {
        // Host-not-found and no-data are the lowest and highest of the four Winsock resolver
        // errors, so both bounds together admit just those.
        EXPECT_GE(local.socketError, kWsaHostNotFound) << local.detail;
        EXPECT_LE(local.socketError, kWsaNoData) << local.detail;
        return;
    }
    EXPECT_EQ(local.text, Ipv4Text(local.bytes));
    const auto addresses = LocalIpv4Addresses();
    const bool hasNetwork = std::any_of(addresses.begin(), addresses.end(),
                                        [](const InterfaceAddress& a) { return !a.loopback; });
    // With loopback as the sole interface, a 127.x answer is legitimate.
    if (hasNetwork) {
        EXPECT_NE(local.bytes[0], 127) << local.text;
    }
}

TEST(Network, AddressTextIsPlainDottedDecimal) {
    EXPECT_EQ(Ipv4Text({192, 168, 1, 5}), "192.168.1.5");
    EXPECT_EQ(Ipv4Text({0, 0, 0, 0}), "0.0.0.0");
    EXPECT_EQ(Ipv4Text({255, 10, 100, 1}), "255.10.100.1");
}

}  // namespace
}  // namespace platform
