/*
 * Turns socket and errno numbers into English texts and asks the platform layer for the local
 * host's name and address. The two code tables are searched by one template, which falls back to a
 * text its caller chooses. A failed query puts its error text where the result would go, so
 * callers must go by the returned bool, not by the text.
 */
#include "common/NetworkText.h"

#include <cstring>
#include <string_view>

#include "platform/Network.h"

namespace common {

namespace {

struct CodeText {
    int code;
    std::string_view text;
};

constexpr std::string_view kInProgress = "A blocking Windows Sockets operation is in progress.";
constexpr std::string_view kNetworkDown =
    "The Windows Sockets implementation has detected that the network subsystem has failed.";
constexpr std::string_view kNotStarted =
    "A successful WSAStartup must occur before using this function.";

constexpr CodeText kLookupTexts[] = {
    {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
    {10036, kInProgress},
    {10050, kNetworkDown},
    {10093, kNotStarted},
    {11001, "Authoritative Answer Host not found."},
    {11002, "Non-Authoritative Host not found, or SERVERFAIL."},
    {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, "Valid name, no data record of requested type."},
};

constexpr CodeText kHostNameTexts[] = {
    {10014, "The namelen parameter is too small."},
    {10036, kInProgress},
    {10050, kNetworkDown},
    {10093, kNotStarted},
};

// The array's length is deduced, so a new row needs no other change; the first row with the code
// wins.
template <std::size_t N>
std::string TextOf(const CodeText (&table)[N], int code, std::string_view otherwise) {
    for (const CodeText& entry : table) {
        if (entry.code == code) return std::string(entry.text);
    }
    return std::string(otherwise);
}

}  // namespace

std::string WinsockErrorText(int code) { return TextOf(kLookupTexts, code, "Unk Error"); }

std::string HostNameErrorText(int code) { return TextOf(kHostNameTexts, code, ""); }

bool GetLocalHostName(std::string& name) {
    const platform::HostNameResult host = platform::LocalHostName();
    // An error number outside kHostNameTexts leaves the name empty, with false returned.
    name = host.ok ? host.name : HostNameErrorText(host.socketError);
    return host.ok;
}

bool GetLocalHostAddress(std::string& address, std::string& hostName,
                         std::array<std::uint8_t, 4>& bytes) {
    // No lookup is made once the name query has failed: both strings then hold the same host-name
    // error text.
    if (!GetLocalHostName(hostName)) {
        address = hostName;
        return false;
    }
    const platform::Ipv4Result found = platform::LocalHostAddress();
    if (!found.ok) {
        address = WinsockErrorText(found.socketError);
        return false;
    }
    bytes = found.bytes;
    address = found.text;
    return true;
}

void GetSysErrorMsg(std::uint32_t code, std::string& message) {
    // The English description whatever the locale, as the system's language-
    // neutral message; none for numbers that are no error.
    const char* text = code <= 0x7FFFFFFF ? ::strerrordesc_np(static_cast<int>(code)) : nullptr;
    message = text != nullptr ? std::string(text) + "\r\n" : "**Error in GetSysErrorMsg**";
}

// A negative code becomes a number above 0x7FFFFFFF in the cast and so gets the fallback text.
std::string SysErrorText(int code) {
    std::string message;
    GetSysErrorMsg(static_cast<std::uint32_t>(code), message);
    return message;
}

}  // namespace common
