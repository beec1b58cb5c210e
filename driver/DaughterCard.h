#pragma once

// The strobe command link to a channel's daughter card (Pell bit
// synchronizers and the Wend demodulator): register access, the command and
// EEPROM transactions, and detection of the fitted kind from its
// configuration reply.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "driver/P9080Bridge.h"

namespace driver {

// Daughter kinds: 1 and 2 Pell, 3 and 4 Pell with extended configuration,
// 5 Wend, 6 Tarn.
inline constexpr std::int32_t kDaughterNone = 0;
inline constexpr std::int32_t kDaughterPellV1_20 = 2;
inline constexpr std::int32_t kDaughterPellV2_20 = 4;
inline constexpr std::int32_t kDaughterWend = 5;

inline constexpr std::uint8_t kDaughterDataRegister = 14;
inline constexpr std::uint8_t kDaughterStatusRegister = 15;  // written: the control register
inline constexpr std::uint8_t kSpecialStatusCommand = 0xED;
inline constexpr std::uint8_t kFirmwareVersionCommand = 0xE8;
// Addresses from here read the whole EEPROM, whatever count the caller asked.
inline constexpr std::uint8_t kEepromWholeAddress = 0x3F;
inline constexpr int kEepromWholeReplyBytes = 0x82;

class daughtercardclass {
  public:
    // Detects the daughter card (`bridge` may be null: nothing answers).
    daughtercardclass(int cardIndex, int channel, P9080Bridge* bridge);
    daughtercardclass(const daughtercardclass&) = delete;
    daughtercardclass& operator=(const daughtercardclass&) = delete;

    void WriteDaughterRegister(std::uint8_t reg, std::uint8_t value);
    std::uint8_t ReadDaughterRegister(std::uint8_t reg);
    // True when the daughter card is ready for the next strobe.
    bool ReadDaughterStatus();
    bool StrobeDCardCommand(std::uint8_t byte);
    // The command transaction: {command, 0x0A}, then up to 32 reply bytes of
    // which the first `count` land in `reply` (zeroed first). False when no
    // card answers, the link stays busy for 3 s, or the strobes fail.
    bool SendCommandSequence(std::uint8_t command, int count, std::uint8_t* reply);
    // {0xEF, command, address, 0x0A}; an address of 0x3F or more reads the
    // whole EEPROM (0x82 reply bytes), still writing at most `count` bytes.
    bool ReadEepromTransaction(std::uint8_t command, std::uint8_t address, int count,
                               std::uint8_t* reply);

    // The busy flag, claimed in one atomic step; false when another
    // transaction still holds it after 3 s (600 checks 5 ms apart).
    bool ClaimLink();
    void ReleaseLink() { busy_.store(false, std::memory_order_release); }

    // Drains a reply left waiting by an interrupted transaction.
    void Cleanup();

    int CardIndex() const { return cardIndex_; }
    int Channel() const { return channel_; }
    bool Present() const { return present_; }
    std::int32_t Kind() const { return kind_; }
    bool ExtendedConfiguration() const { return extendedConfiguration_; }
    bool SpecialStatus() const { return specialStatus_; }
    bool RevisionOutOfRange() const { return revisionOutOfRange_; }
    std::uint32_t FirmwareDate() const { return firmwareDate_; }
    std::uint32_t FpgaVersion() const { return fpgaVersion_; }
    const std::array<std::uint32_t, 3>& Revision() const { return revision_; }

  private:
    bool DetectDaughterCard();
    bool ReadConfiguration();
    void ReadFirmwareVersion();
    bool StrobeWithResends(std::uint8_t byte);
    bool WaitForReplyData(const char* notReadyText);
    // Strobes each byte out (with resends), then waits for the reply data;
    // false at the first step that fails. The caller holds the link.
    bool SendRequest(std::span<const std::uint8_t> bytes, const char* notReadyText);
    // Reads reply bytes while data waits, storing the first `count`; at most
    // `limit` bytes. Returns how many came.
    int ReadReply(int count, int limit, std::uint8_t* reply);
    // Writes the control register with the strobe bit low then high.
    void StrobeControl(std::uint8_t control);
    void Sleep(std::uint32_t milliseconds) const;
    std::string CardText() const;

    P9080Bridge* bridge_;
    int cardIndex_;
    int channel_;
    std::atomic<bool> busy_{false};
    std::array<std::uint8_t, 128> written_{};
    std::array<std::uint8_t, 128> read_{};
    std::int32_t kind_ = kDaughterNone;
    bool present_ = false;
    std::array<std::uint32_t, 3> revision_{};
    std::uint32_t fpgaVersion_ = 0;
    std::uint32_t firmwareDate_ = 0;
    bool extendedConfiguration_ = false;
    bool specialStatus_ = false;
    bool revisionOutOfRange_ = false;
    std::uint32_t randomState_ = 0x2545F491;
};

}  // namespace driver
