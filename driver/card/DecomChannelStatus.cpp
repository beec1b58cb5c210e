// What the channel reads back from the card: lock state, status byte, bit
// clock counter and the extended-BERT capability.
#include "common/Clock.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/Utilities.h"

namespace driver {

namespace {

constexpr int kClockReadyPolls = 100;
constexpr std::uint8_t kClockReady = 0x80;
constexpr std::uint8_t kClockOverflow = 0x40;
constexpr std::uint8_t kStatusClockNotValid = 0x10;
constexpr std::uint8_t kStatusPolarityInverted = 0x40;
constexpr double kClockReadInterval = 1.0;  // seconds between hardware reads of the count
constexpr char kAssumeExtendedBertFile[] = "AssumeHasExtendedBertPrn.txt";

// A 2-bit lock state: 3 reads as locked too.
std::int32_t LockStateOf(std::uint8_t bits) { return bits >= kLockLocked ? kLockLocked : bits; }

}  // namespace

bool decomchannelclass::ReadFrameLockState() {
    if (!Usable()) return false;
    if (gSimulateMode.load()) return true;
    const std::uint8_t status = ReadChannelRegister(kRegControl);
    lockState_.majorFrame = LockStateOf((status >> 2) & 3);
    lockState_.minorFrame = LockStateOf(status & 3);
    lockState_.clockValid = (status & kStatusClockNotValid) == 0;
    lockState_.polarityInverted = (status & kStatusPolarityInverted) != 0;
    // Without subframes there is no major frame apart from the minor one.
    if (setup_->NumSubframes == 1) lockState_.majorFrame = lockState_.minorFrame;
    return true;
}

bool decomchannelclass::ReadStatusValue(std::uint16_t& value) {
    if (!Usable()) return false;
    value = HasCard() ? ReadChannelRegister(kRegControl) : 255;
    return true;
}

bool decomchannelclass::ReadClockCounter(std::uint32_t& count, bool& overflow) {
    count = 0;
    overflow = false;
    if (!Usable()) return false;
    if (gSimulateMode.load()) return true;

    const double now = common::LocalTimeOfYearSeconds();
    // A clock that went back (the turn of the year) counts as a long time.
    const double elapsed = now - lastClockReadTime_;
    if (clockReadOnce_ && elapsed >= 0.0 && elapsed < kClockReadInterval) {
        count = lastClockCount_;
        overflow = lastClockOverflow_;
        return false;
    }

    WriteChannelRegister(kRegPageSelect, 1);  // latches the count
    std::uint8_t status = 0;
    bool ready = false;
    for (int poll = 0; poll < kClockReadyPolls && !ready; ++poll) {
        status = ReadChannelRegister(kRegClockStatus);
        ready = (status & kClockReady) != 0;
    }
    if (!ready) return false;

    overflow = (status & kClockOverflow) != 0;
    const std::uint8_t low = ReadChannelRegister(kRegClockLow);
    const std::uint8_t middle = ReadChannelRegister(kRegClockMiddle);
    const std::uint8_t high = ReadChannelRegister(kRegClockHigh);
    count = ClockCountOf(low, middle, high, overflow);
    lastClockCount_ = count;
    lastClockOverflow_ = overflow;
    lastClockReadTime_ = now;
    clockReadOnce_ = true;
    return true;
}

void decomchannelclass::CheckExtendedBert() {
    if (gSimulateMode.load()) {
        extendedBert_ = true;
        return;
    }
    extendedBert_ = (ReadChannelRegister(kRegCapability) & kCapabilityExtendedBert) != 0;
    if (!extendedBert_) WriteLogText("Older card, Extended Bert Patterns not available", 0);
    if (!extendedBert_ && DoesFileExist(kAssumeExtendedBertFile)) {
        WriteLogText("Forcing Card To Say it has Extended Bert Patterns available", 1);
        WriteLogText("  Remove the file AssumeHasExtendedBertPrn.txt for normal operation", 1);
        extendedBert_ = true;
    }
}

}  // namespace driver
