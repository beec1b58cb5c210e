#pragma once

// One opened card: its bridge, its EEPROMs and configuration, its two
// decommutator channels, its interrupt set-up with the kernel plug-in, and
// the channel operations the exports call. The interrupt dispatch and the
// frame transfer (DecomCardInterrupts.h, FrameTransfer.h) run on the card's
// interrupt wait thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/card/DecomChannel.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/library/LibraryState.h"
#include "driver/bridge/P9080Bridge.h"
#include "driver/card/ThreadStatsRecord.h"

namespace driver {

// The daughter-card command link of a channel (DaughterCard.h).
class daughtercardclass;

inline constexpr int kChannelEepromWords = 160;

// Channel modes: absent, present (the card's own kind), present with the
// second clear-interrupt scheme.
inline constexpr std::int32_t kChannelAbsent = 0;
inline constexpr std::int32_t kChannelPresent = 1;
inline constexpr std::int32_t kChannelSecondClearScheme = 2;

inline constexpr std::uint32_t kLedRegister = 0x20;
inline constexpr std::uint32_t kSignatureRegister = 64;

// What the dispatch keeps per channel; written on the interrupt thread, read
// by the statistics on the callers' threads.
struct ChannelInterruptBlock {
    std::atomic<std::uint32_t> plugInValue{0};
    std::atomic<std::uint32_t> lostInterrupts{0};
    std::uint32_t reserved = 0;
    std::atomic<std::uint32_t> lostFlag{0};
};

class decomcardclass {
  public:
    // Opens the card (not in simulation); the channels come with
    // CreateDecomChannels.
    decomcardclass(int cardIndex, bool twoChannels);
    ~decomcardclass();
    decomcardclass(const decomcardclass&) = delete;
    decomcardclass& operator=(const decomcardclass&) = delete;

    // The LED register (0x20): 15 all on, 0 all off, (index + 1) & 0xF normal.
    void WriteRegister(std::uint8_t value);
    void ResetPlxChip();
    // Replaces both channel objects; safe while the interrupt thread dispatches.
    void CreateDecomChannels();

    // Channel 0 is A, any other B. Each is false when the channel is absent
    // or not usable.
    bool GetFrameLockState(int channel, FrameLockState& state);
    bool GetClockCounter(int channel, std::uint32_t& count, bool& overflow);
    bool GetThreadStats(int channel, ThreadStatsRecord& stats);
    // Stops the channel, sends its complete setup and starts it again. With
    // `setup`, that record replaces the channel's once the channel is stopped
    // and no transfer reads it. False when the channel did not start (its
    // interrupt enable failed).
    bool LoadSetupAndStart(int channel, const setup::DecomSetupRecord* setup = nullptr);
    bool EnableChannelInterrupts(int channel);
    bool DumpLastFrameBuffers(int channel);
    // Empties the channel's buffer and frame window with no transfer
    // running into them, and takes back the announcement of the block the
    // buffer held: a reader is never handed the zeroes. True at once in
    // simulation.
    bool FlushFrameBuffers(int channel);
    // Stops the channels' interrupts and the card's, frees the channels and
    // closes the bridge; the object is then inert.
    void Shutdown();

    int CardIndex() const { return cardIndex_; }
    bool HasTwoChannels() const { return twoChannels_; }
    bool IsValid() const { return valid_.load(std::memory_order_relaxed); }
    bool NoDma() const { return noDma_.load(std::memory_order_relaxed); }
    void SetNoDma(bool noDma) { noDma_.store(noDma, std::memory_order_relaxed); }
    bool Reprogramming() const { return reprogramming_.load(std::memory_order_acquire); }
    // Keeps the status queries off the hardware while a caller reloads a channel.
    void SetReprogramming(bool on) { reprogramming_.store(on, std::memory_order_release); }
    P9080Bridge* Bridge() const { return bridge_.get(); }
    const CardInfoRecord& CardInfo() const { return cardInfo_; }
    std::int32_t ChannelMode(int channel) const { return channelModes_[Position(channel)]; }
    const std::string& ChannelType(int channel) const { return channelTypes_[Position(channel)]; }
    std::uint16_t BoardRevision() const { return boardRevision_; }
    std::uint16_t BoardSerial() const { return boardSerial_; }
    const std::array<std::uint16_t, 128>& BridgeEeprom() const { return bridgeEeprom_; }
    const std::array<std::uint16_t, kChannelEepromWords>& ChannelEeprom(int channel) const {
        return channelEeproms_[Position(channel)];
    }
    std::uint8_t LedShadow() const { return ledShadow_; }
    const ChannelInterruptBlock& InterruptBlock(int channel) const {
        return interruptBlocks_[Position(channel)];
    }
    ChannelInterruptBlock& InterruptBlock(int channel) {
        return interruptBlocks_[Position(channel)];
    }
    // The channel's daughter-card link, or none (no card opened, or channel B
    // of a one-channel card).
    daughtercardclass* Daughter(int channel) const { return daughters_[Position(channel)].get(); }
    // The channel object, or none; for the exports and the interrupt path.
    decomchannelclass* Channel(int channel) const {
        // Ordered with the dispatch count against a re-creation's retirement.
        return channels_[Position(channel)].load(std::memory_order_seq_cst);
    }
    // The interrupt dispatch's per-card blocks, registered once with the
    // kernel driver so that no interrupt registers or allocates anything.
    KernelBlock<PlugInInterruptRecords>& InterruptRecords() { return interruptRecords_; }
    KernelBlock<PlugInCardChannel>& AcknowledgeBlock() { return acknowledgeBlock_; }

    // Brackets a dispatch: while a re-creation retires the channel objects
    // it waits until no dispatch holds one.
    void BeginDispatch() { dispatchesInFlight_.fetch_add(1, std::memory_order_seq_cst); }
    void EndDispatch() { dispatchesInFlight_.fetch_sub(1, std::memory_order_release); }

    static int Position(int channel) { return channel == 0 ? 0 : 1; }

  private:
    // Opens, configures and arms the card; false leaves no bridge.
    bool Open();
    // One link per channel; each detects its daughter card.
    void CreateDaughterCards();
    void ReadConfiguration();
    bool SetupInterrupts();
    void ReadEeproms();
    void ReadChannelEeprom(int channel);
    bool WaitEepromNotBusy(std::uint32_t controlRegister);
    void DumpWords(const std::string& title, const std::uint16_t* words, int count);
    std::string ReadSecondChannelSignature();
    decomchannelclass* UsableChannel(int channel) const;
    void DisableUsableChannelInterrupts();
    // Returns once no dispatch that began before now is running.
    void WaitForDispatches() const;
    // Takes both channels out of reach of the dispatch and frees them.
    void RetireChannels();
    void LogCard(const std::string& text) const;

    bool newWindows_ = true;
    unsigned processorCount_ = 1;
    int cardIndex_;
    bool twoChannels_;
    std::uint32_t vendorId_ = 0x10B5;
    std::uint32_t deviceId_ = 0x9056;
    std::uint32_t subVendorId_ = 0x0500B00B;
    std::unique_ptr<P9080Bridge> bridge_;
    std::int32_t constructionWord_ = 2;
    CardInfoRecord cardInfo_{};
    std::array<std::uint16_t, 128> bridgeEeprom_{};
    std::atomic<bool> valid_{false};
    std::atomic<bool> noDma_{false};
    std::uint16_t boardRevision_ = 0;
    std::uint16_t boardSerial_ = 0;
    BridgeInterruptHandler interruptHandler_ = nullptr;
    std::array<std::int32_t, 2> channelModes_{kChannelPresent, kChannelAbsent};
    std::array<std::string, 2> channelTypes_{"ORVA", "NOT USED"};
    std::array<ChannelInterruptBlock, 2> interruptBlocks_{};
    std::array<std::array<std::uint16_t, kChannelEepromWords>, 2> channelEeproms_{};
    std::array<std::atomic<decomchannelclass*>, 2> channels_{};
    std::array<std::unique_ptr<daughtercardclass>, 2> daughters_;
    std::atomic<bool> reprogramming_{false};
    std::uint8_t ledShadow_ = 0;

    std::atomic<int> dispatchesInFlight_{0};
    KernelBlock<PlugInInterruptRecords> interruptRecords_;
    KernelBlock<PlugInCardChannel> acknowledgeBlock_;
    bool shutDown_ = false;
};

// The four-digit BCD word as a number; 0xFFFF when a nibble is not a digit.
std::uint16_t BcdToNumber(std::uint16_t word);

}  // namespace driver
