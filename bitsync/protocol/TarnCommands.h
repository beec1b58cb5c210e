#pragma once

// The Tarn's commands: what each sends and what its reply carries after the
// 6-byte header, which echoes the command in bytes 2-3.

#include <cstdint>

namespace bitsync {

struct TarnCommand {
    std::uint16_t code;
    int requestBytes;
    int replyBytes;
};

inline constexpr TarnCommand kPing{0x0000, 0, 0};
inline constexpr TarnCommand kChannelSetup{0x1000, 20, 0};
inline constexpr TarnCommand kParameterAccess{0x1001, 6, 4};
inline constexpr TarnCommand kGpioWrite{0x1006, 10, 0};
inline constexpr TarnCommand kGeneralStatus{0x2000, 0, 9};
inline constexpr TarnCommand kSetupRead{0x2002, 1, 36};
inline constexpr TarnCommand kRxBertStatus{0x2003, 1, 30};
inline constexpr TarnCommand kExtendedStatus{0x2005, 1, 13};
inline constexpr TarnCommand kGpioRead{0x2006, 0, 10};

inline constexpr int kFrameHeadBytes = 6;
inline constexpr std::uint8_t kFrameStart = 'E';
// The longest frame either way: a setup read's reply.
inline constexpr int kLongestFrame = kFrameHeadBytes + 36;

// Parameters of the parameter-access command (bytes 0-1 little-endian).
inline constexpr std::uint16_t kIdentityParameter = 0x0006;
inline constexpr std::uint32_t kIdentityWordAArgument = 0x3400;
inline constexpr std::uint32_t kIdentityWordBArgument = 0x3500;
inline constexpr std::uint32_t kDspFirmwareHighArgument = 0x3200;
inline constexpr std::uint32_t kDspFirmwareLowArgument = 0x3100;
inline constexpr std::uint32_t kFpgaFirmwareArgument = 0x3000;
inline constexpr std::uint32_t kModelLetterArgument = 0x3A00;
inline constexpr std::uint16_t kFpgaDateParameter = 0x001C;
inline constexpr std::uint16_t kSymbolRateParameter = 0x000D;  // + channel << 8
inline constexpr std::uint16_t kGpioBaseParameter = 0x0109;
inline constexpr std::uint32_t kGpioBaseArgument = 0x2800;
inline constexpr std::uint8_t kEncoderOverrideParameter = 0x0F;  // byte 1: the channel
inline constexpr std::uint16_t kFeatureBs1Parameter = 0x001A;
inline constexpr std::uint16_t kFeatureBs2Parameter = 0x011A;
inline constexpr std::uint16_t kFeatureCombParameter = 0x021A;
inline constexpr std::uint16_t kFeature31AParameter = 0x031A;
inline constexpr std::uint16_t kFeature51AParameter = 0x051A;
inline constexpr std::uint16_t kMaxBitRateParameter = 0x041A;

}  // namespace bitsync
