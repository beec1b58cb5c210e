#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace platform {

// Failures are reported with the Windows Sockets error numbers the system
// turns into its own texts; `detail` carries the resolver's text for logs.
inline constexpr int kWsaFault = 10014;         // the host name does not fit
inline constexpr int kWsaNetworkDown = 10050;   // the system refused for another reason
inline constexpr int kWsaHostNotFound = 11001;  // no such name (also: not a valid host name)
inline constexpr int kWsaTryAgain = 11002;      // temporary resolver failure
inline constexpr int kWsaNoRecovery = 11003;    // the resolver failed for good
inline constexpr int kWsaNoData = 11004;        // the name exists, without an IPv4 address

struct HostNameResult {
    bool ok = false;
    std::string name;     // when ok
    int socketError = 0;  // a kWsa* number when not ok
    std::string detail;
};

using Ipv4Bytes = std::array<std::uint8_t, 4>;  // in address order: 192, 168, 1, 5

struct Ipv4Result {
    bool ok = false;
    Ipv4Bytes bytes{};
    std::string text;     // dotted decimal, "192.168.1.5"
    int socketError = 0;  // a kWsa* number when not ok
    std::string detail;
};

struct InterfaceAddress {
    std::string interfaceName;  // "lo", "eth0"
    Ipv4Bytes bytes{};
    std::string text;
    bool loopback = false;
};

// None of these throws; each failure is a result.
ORVANE_PLATFORM_API HostNameResult LocalHostName();

// The first IPv4 address of a host name or dotted text, as a host lookup
// answers it. A text that is not a valid host name fails with
// kWsaHostNotFound without asking any resolver.
ORVANE_PLATFORM_API Ipv4Result ResolveIpv4(const std::string& name);

// The local host's name resolved, as Windows answers for its own name. Linux
// commonly maps its host name to a loopback address, where Windows answers
// with the network address: a loopback answer is replaced by the first
// address of an interface that is up and not loopback, when there is one.
ORVANE_PLATFORM_API Ipv4Result LocalHostAddress();

// The IPv4 addresses of the interfaces that are up, in the system's order.
ORVANE_PLATFORM_API std::vector<InterfaceAddress> LocalIpv4Addresses();

ORVANE_PLATFORM_API std::string Ipv4Text(const Ipv4Bytes& bytes);

}  // namespace platform
