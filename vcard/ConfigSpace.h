#pragma once

#include <array>
#include <cstdint>

#include "vcard/BusLayout.h"
#include "vcard/CardDescription.h"

namespace vcard {

// A card's 256-byte PCI configuration space. The identities, base address
// registers and the sub-vendor word at 44 are read-only and the latched
// status bits (0xF900 of the status word at 6) clear when written with 1;
// every other byte keeps what is written to it, so a write that spills into
// a neighbouring register shows in that register.
class ConfigSpace {
  public:
    static constexpr std::uint32_t kBytes = 256;

    ConfigSpace(const CardDescription& card, const CardBusAddresses& bus);

    // Bytes beyond the space read as 0xFF and are not written.
    void Read(std::uint32_t offset, std::uint8_t* data, std::uint32_t bytes) const;
    void Write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t bytes);
    void Poke(std::uint32_t offset, const std::uint8_t* data, std::uint32_t bytes);

    // What a reset of the bridge loses: the interrupt line and the power
    // management and hot-swap registers.
    void BridgeReset();

  private:
    void Put(std::uint32_t offset, std::uint32_t value, std::uint32_t bytes);

    std::array<std::uint8_t, kBytes> bytes_{};
    std::array<std::uint8_t, kBytes> readOnly_{};      // bit set: that bit ignores writes
    std::array<std::uint8_t, kBytes> writeToClear_{};  // bit set: writing 1 clears it
};

}  // namespace vcard
