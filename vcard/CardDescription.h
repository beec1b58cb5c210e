#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vcard {

inline constexpr std::size_t kBridgeEepromWords = 128;
inline constexpr std::size_t kChannelEepromWords = 160;
inline constexpr int kMaxChannels = 2;

// Numbered as the driver library names daughter-card models.
enum class DaughterKind {
    None = 0,
    PellV1_10 = 1,
    PellV1_20 = 2,
    PellV2_10 = 3,
    PellV2_20 = 4,
    Wend = 5,
    Tarn = 6,
};

// One virtual card as the virtual-card file describes it (see README.md).
struct CardDescription {
    int channels = 1;
    std::optional<std::uint32_t> interruptNumber;  // none: the card has no interrupt item
    std::uint16_t vendor = 0x10B5;
    std::uint16_t device = 0x9056;
    std::uint32_t subVendorWord = 0x0500B00B;  // configuration offset 44
    bool frameMemory = true;                   // the second memory space
    std::array<std::uint16_t, kBridgeEepromWords> bridgeEeprom{};
    std::array<std::array<std::uint16_t, kChannelEepromWords>, kMaxChannels> channelEeprom{};
    std::optional<std::string> channelBSignature;  // none: register 64 reads 0xFF
    std::array<DaughterKind, kMaxChannels> daughters{DaughterKind::None, DaughterKind::None};
    std::uint32_t bitRate = 0;  // bits per second at each channel's input; 0: no signal
};

// The description a card gets when the file says nothing but its number of
// channels: a normal EEPROM mode for that count, a BCD revision and serial.
CardDescription DefaultCard(int cardNumber, int channels);

}  // namespace vcard
