#pragma once

// The strobe command link to a channel's daughter card (Pell bit
// synchronizers and the Wend demodulator): register access, the command and
// EEPROM transactions, and detection of the fitted kind from its
// configuration reply.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "driver/bridge/P9080Bridge.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/WendRecords.h"

namespace driver {

class pellbitsyncclass;  // PellBitsync.h
class wenddemodclass;    // WendDemod.h
class tarnclass;         // TarnLink.h

// Daughter kinds: 1 and 2 Pell, 3 and 4 Pell with extended configuration,
// 5 Wend, 6 Tarn.
inline constexpr std::int32_t kDaughterNone = 0;
inline constexpr std::int32_t kDaughterPellV1_10 = 1;
inline constexpr std::int32_t kDaughterPellV1_20 = 2;
inline constexpr std::int32_t kDaughterPellV2_10 = 3;
inline constexpr std::int32_t kDaughterPellV2_20 = 4;
inline constexpr std::int32_t kDaughterWend = 5;
inline constexpr std::int32_t kDaughterTarn = 6;
// A Pell status text with its terminating zero fits this many bytes.
inline constexpr std::size_t kPellTextBytes = 16;

// Status register bits, and the byte that ends a command on the strobe link.
inline constexpr std::uint8_t kDaughterStatusBusy = 0x04;
inline constexpr std::uint8_t kDaughterStatusNoCard = 0x10;
inline constexpr std::uint8_t kDaughterStatusDataWaiting = 0x40;
inline constexpr std::uint8_t kDaughterCommandEnd = 0x0A;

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
    ~daughtercardclass();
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

    // The busy flag as a timed lock: a claim waits until the holder lets go,
    // and fails when another transaction still holds the link after 3 s.
    // The wait runs on the monotonic clock, not on kernel sleeps, so a
    // waiter always gives the holder its full 3 s. Not recursive: a second
    // claim by the holder waits the 3 s and fails.
    bool ClaimLink();
    void ReleaseLink();

    // True as soon as no transaction holds the link; false after 3 s. True at
    // once in simulation.
    bool WaitLinkIdle();

    // Deletes the Pell, Wend and Tarn objects, then drains a reply left
    // waiting by an interrupted transaction.
    void Cleanup();

    // ---- Pell bit synchronizer (DaughterCardPell.cpp) ---------------------------
    pellbitsyncclass* Pell() const { return pell_.get(); }
    // The Pell configuration words read at detection (0xFFFF until read) and
    // whether they report a power-on setup in use.
    const std::array<std::uint16_t, 64>& PellShadow() const { return pellShadowA_; }
    bool PellShadowFlag() const { return pellShadowFlag_; }
    // The Pell object's stored setup (defaults without a Pell object).
    void StoreBitsyncSetup(const setup::BitsyncSetupRecord& setup);
    setup::BitsyncSetupRecord StoredBitsyncSetup() const;
    // Programs the whole setup; `setup` is copied into the Pell object first.
    // Succeeds without sending when there is no Pell object or in simulation.
    bool SendCompleteBitsyncSetup(const setup::BitsyncSetupRecord& setup);
    // FSP signal-quality mode on and off (kinds 3 and 4 with FSP support).
    bool SetFspMode(std::uint32_t bitsPerFrame, std::uint32_t fspLength, std::uint32_t tolerance,
                    std::uint32_t patternHigh, std::uint32_t patternLow);
    bool SetNonFspMode();
    // Lock status 0-4 (cached and returned with true).
    bool GetBitsyncLockStatus(std::int32_t& value);
    bool QueryPellLock(std::int32_t& value);
    bool SelectBitsyncInput(std::uint32_t inputSource);
    // Status getters: false without a Pell object. Each sets the I/O
    // thread's enable and status-wanted flags and answers from its cache at
    // once (the value of the last refresh).
    bool GetBitsyncOptions(std::uint8_t& kind2Or4, std::uint8_t& extendedOptions,
                           std::uint8_t& further);
    bool GetProgrammedBitRate(std::uint32_t& bitRate);
    bool GetProgrammedInputCode(std::uint32_t& code);
    bool GetProgrammedOutputCode(std::uint32_t& code);
    bool GetProgrammedLoopBandwidth(std::uint8_t& code);
    bool GetConfidenceLevel(std::uint32_t& qualityWord);
    // Option flags 0-3 of request 224.
    bool GetOperationalStatus(std::uint8_t (&flags)[4]);
    // The three flags of request 228.
    bool GetLinkAnalysisStatus(std::uint8_t (&flags)[3]);
    // The five status bytes of request 232.
    bool GetBuiltInTest(std::uint8_t (&status)[5]);
    bool GetLinkAnalysisBitCount(std::uint32_t& count);    // request 226
    bool GetLinkAnalysisErrorCount(std::uint32_t& count);  // request 227
    // Texts are at most kPellTextBytes - 1 characters.
    bool GetOffsetFrequency(std::string& text);  // request 231
    bool GetEstimatedEsNo(std::string& text);    // request 229
    bool GetSignalVoltage(std::string& text, std::uint8_t (&flags)[3]);  // request 230
    // Kinds 3 and 4 whose configuration reports the FSP option.
    bool HasFspOption() const;
    // Only with the FSP option and FSP on.
    bool GetFspCount(std::uint16_t& count);
    // Library clock seconds of the last frame or bit-sync lock seen.
    void SetLastLockTime(double seconds) { lastLockTime_.store(seconds); }
    double LastLockTime() const { return lastLockTime_.load(); }

    // ---- Wend demodulator (DaughterCardWend.cpp) --------------------------------
    wenddemodclass* Wend() const { return wend_.get(); }
    // Programs the demodulator; the clamped bit rate is written back.
    bool SendCompleteWendSetup(setup::WendSetupRecord& setup);
    bool SendWendResetCmd();
    // One status request; renews the kept copy and the time of the read.
    bool ReadWendStatus(setup::WendStatusRecord& status);
    // The last status read (only with a Wend object) and how long ago it
    // was read (monotonic seconds; a very large value before the first read
    // and after a failed one).
    const setup::WendStatusRecord& LastWendStatus() const;
    double SecondsSinceWendStatus() const;

    // ---- Tarn byte link and input routing (DaughterCardTarn.cpp) ----------------
    tarnclass* Tarn() const { return tarn_.get(); }
    bool ReadTARNByte(std::uint8_t& byte);
    // One status read: the byte the link holds now, without waiting for one.
    bool TakeWaitingTarnByte(std::uint8_t& byte);
    // Whether the link's status shows a byte to read or room to write one.
    bool TarnLinkConnected();
    bool WriteTARNStrobe(std::uint8_t byte);
    bool WriteTarnBytes(const std::uint8_t* bytes, int count);
    // `frame` holds the 6-byte head and the payload; the reply (head and
    // payload) lands in `reply`, which holds replyPayload + 6 bytes.
    bool TarnTransact(std::uint8_t* frame, int payloadLength, std::uint8_t* reply,
                      int replyPayload);
    bool InitTarnLink(std::int32_t& lockValue);
    bool ReadTarnLockStatus(std::int32_t& value);
    bool SetTarnPcmOutput(std::uint32_t selector, std::uint8_t value);
    bool SetOrvaInputRouting(int cardNumber, int channel, int input);
    bool ReadTarnSettings();
    std::uint32_t TarnBaseIndex() const { return tarnBaseIndex_; }
    const std::array<std::uint16_t, 10>& TarnRoutingWords() const { return tarnRoutingWords_; }

    bool HasBridge() const { return bridge_ != nullptr; }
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
    // Each made by detection for the kind it found.
    void CreatePellObject();
    void CreateWendObject();
    void CreateTarnObject();
    // Channel 0 of a card with a Tarn: the link set-up again, draining what
    // the Tarn queued, and the creation line.
    void FinishTarnConstruction();
    bool DetectDaughterCard();
    bool ReadConfiguration();
    void ReadFirmwareVersion();
    bool StrobeWithResends(std::uint8_t byte);
    // A Wend command, each byte resent once after 10 ms. The caller holds the link.
    bool StrobeWendBytes(std::span<const std::uint8_t> bytes);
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
    std::mutex linkLock_;
    std::condition_variable linkFree_;
    std::atomic<bool> busy_{false};  // changed under linkLock_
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

    std::unique_ptr<pellbitsyncclass> pell_;
    std::unique_ptr<wenddemodclass> wend_;
    std::unique_ptr<tarnclass> tarn_;
    std::atomic<double> lastLockTime_{0.0};
    // Pell: the input lines of `inputSource` on the control register; the
    // caller holds the link.
    bool SelectPellInputLines(std::uint32_t inputSource);
    // Pell: strobes every byte, each tried `attempts` times 10 ms apart,
    // logging under `who` + card number; the caller holds the link.
    bool StrobePellBytes(std::span<const std::uint8_t> bytes, const std::string& who,
                         int attempts);
    // Pell: sets the I/O thread's enable and status-wanted flags; null
    // without a Pell object.
    pellbitsyncclass* PellForStatus();
    // Lock status cache and the special-status cycle (counted modulo 4).
    std::atomic<std::int32_t> lockStatus_{0};
    std::atomic<unsigned> specialStatusCycle_{0};
    // Pell setup shadow, 0xFFFF until read.
    std::array<std::uint16_t, 64> pellShadowA_;
    bool pellShadowFlag_ = false;
    // Wend: monotonic time of the last status read and whether it succeeded
    // (the status itself is the Wend object's).
    std::int64_t wendStatusCounter_ = 0;
    bool wendStatusRead_ = false;
    // Tarn settings: the routing base index the Tarn reports, with its raw
    // value, and the 10 routing words, held apart so that no reported base
    // can index past them.
    std::uint32_t tarnBaseIndex_ = 0;
    std::uint16_t tarnBaseValue_ = 0;
    std::array<std::uint16_t, 10> tarnRoutingWords_{};
};

// The second Pell generation (kinds 3 and 4): extended configuration, FSP
// modes, longer status replies.
inline bool IsSecondPellGeneration(std::int32_t kind) {
    return kind == kDaughterPellV2_10 || kind == kDaughterPellV2_20;
}

// Whether card `cardIndex`'s channel-0 daughter card is a Tarn; false for an
// index outside the card table.
bool CardHasTarn(int cardIndex);
void SetCardHasTarn(int cardIndex, bool hasTarn);

}  // namespace driver
