/*
 * Answers host-name and address queries through the C library's resolver and interface list, with
 * failures carried in the returned struct. LocalHostAddress feeds the name from LocalHostName into
 * ResolveIpv4 and turns to LocalIpv4Addresses only when the answer lies in 127.x.x.x. Addresses
 * pass through BytesOf, so their bytes stay in reading order whatever the processor's byte order.
 * No state is kept here between calls.
 */
#include "platform/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// RFC 1123 host names (plus '_', which Windows names may hold) and dotted
// text. Anything else is refused before a resolver could send it anywhere.
bool ValidHostName(const std::string& name) {
    // One trailing dot marks a fully qualified name and is dropped, so "host." passes while
    // "host.." fails on its empty last label.
    std::string body = name;
    if (!body.empty() && body.back() == '.') body.pop_back();
    if (body.empty() || body.size() > 253) return false;
    std::size_t label = 0;
    for (char c : body) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
        if (++label > 63) return false;
    }
    return label > 0;
}

// Codes without a case of their own, EAI_FAIL and EAI_SYSTEM among them, count as a final failure.
int SocketErrorOf(int resolverError) {
    switch (resolverError) {
        case EAI_NONAME:
            return kWsaHostNotFound;
        case EAI_AGAIN:
            return kWsaTryAgain;
        case EAI_NODATA:
        case EAI_ADDRFAMILY:
            return kWsaNoData;
        default:
            return kWsaNoRecovery;
    }
}

Ipv4Bytes BytesOf(const in_addr& address) {
    Ipv4Bytes bytes{};
    std::memcpy(bytes.data(), &address.s_addr, 4);  // s_addr is in network (address) order
    return bytes;
}

Ipv4Result Found(const Ipv4Bytes& bytes) {
    Ipv4Result result;
    result.ok = true;
    result.bytes = bytes;
    result.text = Ipv4Text(bytes);
    return result;
}

}  // namespace

std::string Ipv4Text(const Ipv4Bytes& bytes) {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

HostNameResult LocalHostName() {
    HostNameResult result;
    // gethostname need not end a shortened name with a zero; the zeroed buffer and the one byte
    // held back do.
    char buffer[512] = {};
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        result.socketError = errno == ENAMETOOLONG || errno == EINVAL ? kWsaFault : kWsaNetworkDown;
        result.detail = std::strerror(errno);
        return result;
    }
    result.ok = true;
    result.name = buffer;
    return result;
}

Ipv4Result ResolveIpv4(const std::string& name) {
    Ipv4Result result;
    if (!ValidHostName(name)) {
        result.socketError = kWsaHostNotFound;
        result.detail = "not a valid host name: \"" + name + "\"";
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one answer per address, not one per socket type
    addrinfo* answers = nullptr;
    const int error = getaddrinfo(name.c_str(), nullptr, &hints, &answers);
    if (error != 0) {
        result.socketError = SocketErrorOf(error);
        // EAI_SYSTEM means that the cause is in errno; gai_strerror has the text of the other
        // codes.
        result.detail = error == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(error);
        return result;
    }
    for (const addrinfo* a = answers; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            result = Found(BytesOf(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr));
            break;
        }
    }
    freeaddrinfo(answers);
    if (!result.ok) {
        result.socketError = kWsaNoData;
        result.detail = "no IPv4 address for \"" + name + "\"";
    }
    return result;
}

Ipv4Result LocalHostAddress() {
    const HostNameResult host = LocalHostName();
    if (!host.ok) {
        Ipv4Result result;
        result.socketError = host.socketError;
        result.detail = host.detail;
        return result;
    }
    Ipv4Result result = ResolveIpv4(host.name);
    if (!result.ok || result.bytes[0] != 127) return result;
    for (const InterfaceAddress& a : LocalIpv4Addresses()) {
        if (!a.loopback) return Found(a.bytes);
    }
    // No other interface is up, or the list could not be read: the loopback answer stands.
    return result;
}

std::vector<InterfaceAddress> LocalIpv4Addresses() {
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test has to come first.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP)) continue;
        InterfaceAddress a;
        a.interfaceName = i->ifa_name != nullptr ? i->ifa_name : "";
        a.bytes = BytesOf(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        a.text = Ipv4Text(a.bytes);
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0 || a.bytes[0] == 127;
        found.push_back(std::move(a));
    }
    freeifaddrs(list);
    return found;
}

}  // namespace platform
