#pragma once

// The Pell bit synchronizer's special-status requests: which reply length
// each takes and how its reply decodes into the status the library keeps.
// A reply's first two bytes are link bytes; its data starts at byte 2.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace driver {

// Texts hold at most 15 characters and their terminating zero.
inline constexpr std::size_t kPellStatusTextBytes = 16;
inline constexpr std::size_t kPellLongestReply = 11;

enum class PellRequest : std::uint8_t {
    OptionFlags = 224,
    LinkBitCount = 226,
    LinkErrorCount = 227,
    LinkFlags = 228,
    FspStatus = 229,
    SignalVoltage = 230,
    OffsetFrequency = 231,
    BuiltInTest = 232,
    BitRate = 233,
    InputCode = 234,
    OutputCode = 235,
    LoopBandwidth = 236,
    Quality = 238,
};

// Everything the requests report, as last decoded.
struct PellStatus {
    std::uint32_t bitRate = 0;
    std::uint32_t inputCode = 0;
    std::uint32_t outputCode = 0;
    std::uint8_t loopBandwidth = 0;
    std::uint32_t qualityWord = 0;
    std::array<std::uint8_t, 5> optionFlags{};  // request 224 bits 0-4; [4] is FSP on
    std::array<std::uint8_t, 3> fspFlags{};     // request 224 flags A, B, C
    std::array<std::uint8_t, 3> linkFlags{};    // request 228
    std::uint32_t linkBitCount = 0;             // request 226, 30 bits
    std::uint32_t linkErrorCount = 0;           // request 227, 20 bits
    // Request 232: overall bit, serial interface, internal software version,
    // sync PCM generator and power monitor status.
    std::array<std::uint8_t, 5> builtInTest{};
    bool firmwareFlag = false;  // internal software version status above 69
    std::array<char, kPellStatusTextBytes> offsetFrequency{};  // request 231
    std::array<char, kPellStatusTextBytes> estimatedEsNo{};    // request 229
    std::uint16_t fspCount = 0;                                // request 229, kinds 3 and 4
    std::array<char, kPellStatusTextBytes> signalVoltage{};    // request 230
    std::array<std::uint8_t, 3> signalFlags{};                 // request 230

    bool FspOn() const { return optionFlags[4] != 0; }
};

// The reply length of a request for a daughter kind (1-4).
std::size_t PellReplyLength(PellRequest request, std::int32_t kind);

// Decodes a reply of PellReplyLength bytes into `status`, changing only the
// request's own fields and only when the reply is valid; false for a byte
// outside the request's table (an input-code failure stores the raw byte in
// `rawByte`). Requests 229 and 230 read the FSP-on and firmware flags from
// `status` as they are.
bool DecodePellReply(PellRequest request, std::int32_t kind, std::span<const std::uint8_t> reply,
                     PellStatus& status, std::uint8_t* rawByte = nullptr);

// The text of a status field, up to its terminating zero.
std::string PellText(const std::array<char, kPellStatusTextBytes>& text);

}  // namespace driver
