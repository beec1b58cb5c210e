#pragma once

// What the library remembers of one Tarn channel: the last setup sent or
// read back and the last status decoded. Getters answer from here.

#include <array>
#include <cstdint>

namespace bitsync {

// The status byte of the status replies.
struct TarnStatusFlags {
    std::uint8_t threshold = 0;      // bit 0
    std::uint8_t pllLock = 0;        // bit 1
    std::uint8_t signalQuality = 0;  // bit 2
    std::uint8_t fspEnabled = 0;     // bit 4
    std::uint8_t statusBit5 = 0;     // bit 5
    std::uint8_t laEnabled = 0;      // bit 6
    std::uint8_t laLocked = 0;       // bit 7
};

// Setup read-back bytes 20-35, kept as read; nothing answers them yet.
struct TarnSetupExtras {
    std::array<std::uint8_t, 3> flags{};  // byte 20 bits 7, 3, 2
    std::uint8_t byte21 = 0;              // byte 21 >> 1
    std::uint32_t value17 = 0;            // byte 21 bit 0, bytes 22-23
    std::uint64_t value64 = 0;            // bytes 24-31, big-endian
    struct Packed {
        std::uint8_t value = 0;  // bits 3-7
        std::uint8_t flag = 0;   // bit 2
        std::uint8_t two = 0;    // bits 0-1
    };
    std::array<Packed, 2> packed{};  // bytes 32, 33
    std::array<std::uint8_t, 2> bytes{};  // bytes 34, 35
};

struct TarnChannelCache {
    // Setup
    std::uint32_t bitRate = 2'000'000;
    std::uint8_t inputCode = 0;
    std::uint8_t outputCode = 0;
    std::uint8_t tapeOutputCode = 0;
    std::uint8_t thirdCode = 0;  // encoder override mode 2; no getter
    std::uint8_t loopBandwidth = 0;
    std::uint8_t outputsDisabling = 0;
    std::uint8_t outClockPhase = 0;
    std::uint8_t tapeClockPhase = 0;
    std::uint8_t inputSelection = 0;
    std::uint8_t routingRow = 0;
    std::uint8_t inputImpedance = 0;
    std::uint8_t byte8Flag = 0;
    std::uint8_t decisionMethod = 0;
    std::uint8_t rrcBeta = 0;
    std::uint8_t bertPattern = 0;
    std::uint8_t byte10Flag = 0;
    std::uint8_t forceErrors = 0;
    std::uint32_t userPattern = 0;
    std::uint8_t userPatternLength = 1;
    std::uint8_t rxBertEnable = 0;
    TarnSetupExtras extras;

    // Status
    TarnStatusFlags status;
    std::uint8_t furtherFlag = 0;  // status bit 4 of the per-channel replies
    double esN0 = 0.0;
    std::array<std::uint8_t, 8> softBits{};
    std::uint8_t transitionDensity = 0;
    double peakToPeakVolts = 0.0;
    std::uint32_t symbolRate = 0;
    std::uint64_t rxBertErrorCount = 0;
    std::uint64_t rxBertBitCount = 0;
    std::uint32_t rxBertWordA = 0;
    std::uint32_t rxBertWordB = 0;
    std::uint32_t rxBertWordC = 0;
    std::uint8_t rxBertFlag = 0;
};

// The card-wide bits every channel's setup carries.
struct TarnCardBits {
    std::uint8_t combinerEnable = 0;
    std::uint8_t routingFlag = 0;
};

inline constexpr int kTarnChannelSlots = 3;

}  // namespace bitsync
