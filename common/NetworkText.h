#pragma once

// The local host's name and IPv4 address as texts, and the texts of socket
// and system error codes. Failures come back as false with a text; nothing
// here logs or throws.

#include <array>
#include <cstdint>
#include <string>

namespace common {

// The text of a Windows Sockets error number of a failed host lookup
// (10004 ... 11004); "Unk Error" for any other number.
std::string WinsockErrorText(int code);

// The text of a failed host-name query (10014, 10036, 10050, 10093); empty
// for any other number.
std::string HostNameErrorText(int code);

// True with the host name, or false with HostNameErrorText of the failure.
bool GetLocalHostName(std::string& name);

// The host's IPv4 address as dotted text and bytes, with the host name. On
// failure the address text is the failure's text (of the host name, or
// WinsockErrorText of the lookup) and the bytes are untouched.
bool GetLocalHostAddress(std::string& address, std::string& hostName,
                         std::array<std::uint8_t, 4>& bytes);

// The system's message for one of its error codes (errno values here), with
// the CR LF line end system messages come with; "**Error in GetSysErrorMsg**"
// for a code without a message.
void GetSysErrorMsg(std::uint32_t code, std::string& message);
// The same as a return value.
std::string SysErrorText(int code);

}  // namespace common
