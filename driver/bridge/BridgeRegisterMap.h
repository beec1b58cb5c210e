#pragma once

// Offsets of the bridge's local registers (in kBridgeRegisterSpace).

#include <cstdint>

namespace driver {

inline constexpr std::uint32_t kPlxMailbox0 = 0x40;
inline constexpr std::uint32_t kPlxMailbox1 = 0x44;
inline constexpr std::uint32_t kPlxInterruptControl = 0x68;
inline constexpr std::uint32_t kPlxControl = 0x6C;
inline constexpr std::uint32_t kPlxEepromWires = 0x6F;  // the top byte of the control register
inline constexpr std::uint32_t kPlxDeviceIdentityLow = 0x72;
inline constexpr std::uint32_t kPlxDmaMode0 = 0x80;           // then PCI address, local address,
inline constexpr std::uint32_t kPlxDmaChannelStride = 0x14;   // size, descriptor pointer
inline constexpr std::uint32_t kPlxDmaCommandStatus0 = 0xA8;  // one byte per channel
inline constexpr std::uint32_t kPlxLocalMisc = 0xE8;

inline constexpr std::uint8_t kPlxDmaStart = 0x03;  // enable and start
inline constexpr std::uint8_t kPlxDmaClearInterrupt = 0x08;
inline constexpr std::uint8_t kPlxDmaDone = 0x10;

inline constexpr std::uint32_t kPlxEepromPresent = 1u << 28;
inline constexpr std::uint32_t kPlxReloadConfiguration = 1u << 29;
inline constexpr std::uint32_t kPlxSoftwareReset = 1u << 30;

}  // namespace driver
