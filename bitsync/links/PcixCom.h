#pragma once

#include <cstdint>

#include "bitsync/links/DriverEntryPoints.h"
#include "bitsync/links/TarnCom.h"

namespace bitsync {

// Daughter-link registers the PCI link uses.
inline constexpr std::uint8_t kTarnLinkStatusRegister = 35;  // bit 0: a byte is waiting
inline constexpr std::uint8_t kTarnLinkBaudRegister = 45;
inline constexpr std::uint8_t kTarnLinkSetupValue = 254;
inline constexpr std::uint8_t kTarnLinkBaudValue = 2;
inline constexpr std::uint8_t kTarnByteWaitingBit = 0x01;

// The card driver library's lock on its Tarn byte links, which its own Tarn
// commands hold for a whole frame and its byte functions for each byte. The
// wait outlasts the slowest of those commands (a write that times out takes
// about 3 s).
inline constexpr const char* kTarnIoMutexName = "TarnNamedMutex_IO";
inline constexpr std::uint32_t kTarnIoWaitMs = 5000;

// The Tarn reached through the card driver library's byte and register
// functions, for one card index.
class PcixCom final : public TTarnCom {
  public:
    explicit PcixCom(int card) : card_(card) {}

    // Keeps the module, binds the library-wide entry points from it and, when
    // `needCards`, asks the driver how many cards it has (false for none, with
    // no register written). Then drains the link and sets it up (registers 35
    // and 45) under "TarnNamedMutex_IO". False when an entry point is missing
    // or the link cannot be had.
    bool Bind(platform::Handle module, bool needCards);
    // The same over entry points already looked up.
    bool Start(const DriverEntryPoints& points, bool needCards);

    platform::Handle Module() const { return module_; }
    int Card() const { return card_; }

    bool Open() override { return true; }
    bool WriteByte(std::uint8_t byte) override;
    bool WriteHeader(const std::uint8_t* header) override;
    bool WriteBuffer(const std::uint8_t* bytes, int count) override;
    bool WriteWithRts(const std::uint8_t* bytes, int count) override;
    bool PulseRtsAndWrite(const std::uint8_t* bytes, int count) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool ReadBytes(std::uint8_t* bytes, int count) override;
    std::uint32_t Drain() override;
    void Close() override {}

    // "TarnNamedMutex_IO" for the whole exchange: the driver's own Tarn
    // commands (its lock-status poll among them) then wait for our reply.
    bool BeginExchange() override;
    void EndExchange() override;

  private:
    bool ByteWaiting(const DriverEntryPoints& driver) const;

    int card_;
    platform::Handle module_ = 0;
};

}  // namespace bitsync
