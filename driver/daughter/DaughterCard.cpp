/*
 * Talks to a daughter card one byte at a time: a byte goes into the data register, then the strobe
 * bit of the control register goes low and high. A transaction claims the link, strobes its
 * command bytes, waits for the data-waiting bit, reads the reply and releases the link. The
 * constructor runs detection, which uses those transactions to find the card's kind and creates
 * the matching object. Channel 0 must be constructed before channel 1 of the same card, because it
 * settles the shared per-card Tarn flag that channel 1 consults. The last value written to each
 * register is kept, since the control register reads back as status.
 */
#include "driver/daughter/DaughterCard.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "driver/library/DebugLog.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/library/NumberTexts.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/TarnLink.h"
#include "driver/daughter/WendDemod.h"

namespace driver {

namespace {

// Bits of the control register. The strobe bit has the same value as the busy bit, but register 15
// is control when written and status when read, so the two never mix.
constexpr std::uint8_t kControlEnable = 0x08;
constexpr std::uint8_t kControlStrobe = 0x04;
constexpr std::uint8_t kEepromPrefix = 0xEF;

constexpr int kStatusRounds = 200;
constexpr int kLongPauseRound = 100;
constexpr int kStrobeTries = 5;
constexpr int kReplyDataTries = 5;
// Also bounds the number of strobes Cleanup spends on draining a leftover reply.
constexpr int kCommandReplyLimit = 32;
// Whole-EEPROM replies are 0x82 bytes; anything longer is a link fault.
constexpr int kEepromReplyLimit = 256;
// 600 checks 5 ms apart, as the link always allowed a transaction.
constexpr auto kLinkWait = std::chrono::seconds(3);
constexpr int kConfigurationTries = 5;

// Set per card when its channel-0 daughter card is a Tarn.
std::array<std::atomic<bool>, kMaxCards> gTarnCards{};

// Each channel has its own block of 64 registers: register 15 of channel 1 is at 1 * 64 + 15 = 79.
std::uint32_t RegisterOffset(int channel, std::uint8_t reg) {
    return static_cast<std::uint32_t>(channel) * 64 + reg;
}

}  // namespace

daughtercardclass::daughtercardclass(int cardIndex, int channel, P9080Bridge* bridge)
    : bridge_(bridge), cardIndex_(cardIndex), channel_(channel == 0 ? 0 : 1) {
    pellShadowA_.fill(0xFFFF);
    // Clears what an earlier object for this card may have left. Detection below sets the flag
    // again if a Tarn answers, and channel 1 then skips detection and keeps kind none.
    if (channel_ == 0) SetCardHasTarn(cardIndex_, false);
    if (channel_ == 0 || !CardHasTarn(cardIndex_)) DetectDaughterCard();
    if (channel_ == 0 && CardHasTarn(cardIndex_)) FinishTarnConstruction();
}

// Defined here, where the Pell, Wend and Tarn headers are included, because unique_ptr needs the
// complete types to delete them.
daughtercardclass::~daughtercardclass() = default;

bool CardHasTarn(int cardIndex) {
    return cardIndex >= 0 && cardIndex < kMaxCards &&
           gTarnCards[static_cast<std::size_t>(cardIndex)].load();
}

void SetCardHasTarn(int cardIndex, bool hasTarn) {
    if (cardIndex >= 0 && cardIndex < kMaxCards)
        gTarnCards[static_cast<std::size_t>(cardIndex)].store(hasTarn);
}

void daughtercardclass::Sleep(std::uint32_t milliseconds) const {
    // Zero only gives up the time slice and sends no request to the kernel driver, so it works
    // without a bridge too.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (bridge_ == nullptr) return;
    // Through the kernel driver, so the stand-in's virtual time covers the link.
    SleepRecord sleep{milliseconds * 1000, 1};
    SendBridgeRequest(*bridge_, kIoctlSleep, sleep);
}

std::string daughtercardclass::CardText() const {
    return "Daughtercard for card " + std::to_string(cardIndex_ + 1);
}

void daughtercardclass::WriteDaughterRegister(std::uint8_t reg, std::uint8_t value) {
    if (gSimulateMode || bridge_ == nullptr) return;
    const std::uint32_t offset = RegisterOffset(channel_, reg);
    P9080_WriteRegByte(*bridge_, kCardRegisterSpace, offset, value);
    // StrobeDCardCommand and ReadReply build the next control value from this copy. The mask keeps
    // the index inside the 128 entries.
    written_[reg & 0x7F] = value;
    Sleep(2);
    if (gDebugLogging)
        WriteLogText("      Daughter Register Write ---  Reg : " + FormatHex(offset, 2, false) +
                         " , Data : " + FormatHex(value, 2, false),
                     5);
}

std::uint8_t daughtercardclass::ReadDaughterRegister(std::uint8_t reg) {
    // Simulation returns pseudo-random bytes from a linear congruential generator, so callers that
    // need a definite answer test gSimulateMode before they read.
    if (gSimulateMode) {
        randomState_ = randomState_ * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(randomState_ >> 16);
    }
    // 255 has both the busy and the no-card bit set, so ReadDaughterStatus gives up in its first
    // round when there is no bridge.
    if (bridge_ == nullptr) return 255;
    const std::uint32_t offset = RegisterOffset(channel_, reg);
    const std::uint8_t value = P9080_ReadRegByte(*bridge_, kCardRegisterSpace, offset);
    read_[reg & 0x7F] = value;
    Sleep(2);
    if (gDebugLogging)
        WriteLogText("      Daughter Register Read ---  Reg : " + FormatHex(offset, 2, false) +
                         " , Data : " + FormatHex(value, 2, false),
                     5);
    return value;
}

bool daughtercardclass::ClaimLink() {
    std::unique_lock lock(linkLock_);
    // The test and the store below happen under one lock, so two waiters can't both see the link
    // free and take it.
    if (!linkFree_.wait_for(lock, kLinkWait, [this] { return !busy_.load(); })) return false;
    busy_.store(true);
    return true;
}

void daughtercardclass::ReleaseLink() {
    {
        // Clearing the flag under the lock keeps a waiter from missing the notification between
        // its test and its sleep.
        std::lock_guard lock(linkLock_);
        busy_.store(false);
    }
    // Claimers and WaitLinkIdle callers share this condition. Waking just one could pick an idle
    // waiter that doesn't take the link and leave a claimer asleep.
    linkFree_.notify_all();
}

// Nothing is claimed here: another thread may take the link as soon as this returns, so a
// transaction still needs ClaimLink.
bool daughtercardclass::WaitLinkIdle() {
    if (gSimulateMode) return true;
    std::unique_lock lock(linkLock_);
    return linkFree_.wait_for(lock, kLinkWait, [this] { return !busy_.load(); });
}

bool daughtercardclass::ReadDaughterStatus() {
    // Every read sleeps 2 ms itself, so a card that stays busy costs about 200 * 2 + 28 = 428 ms
    // of requested sleep before this fails.
    for (int round = 0; round < kStatusRounds; ++round) {
        const std::uint8_t status = ReadDaughterRegister(kDaughterStatusRegister);
        // Busy is tested first, so the no-card bit counts only while busy is set: 0x14 fails at
        // once, while 0x10 alone returns true. Detection therefore tests the no-card bit on its
        // own.
        if ((status & kDaughterStatusBusy) == 0) return true;
        if ((status & kDaughterStatusNoCard) != 0) {
            WriteLogText("Card " + std::to_string(cardIndex_) + " Channel " +
                             std::to_string(channel_) + " Status = " + FormatHex(status, 2, false) +
                             "  Says no card daughter card attached.",
                         round);
            return false;
        }
        Sleep(0);
        if (round == kLongPauseRound) Sleep(28);
    }
    return false;
}

// The low write makes the high one an edge even if the bit was already set: control 0x0C is
// written as 0x08, then 0x0C. Channel 1 also waits for busy to clear before each write and goes on
// whatever the outcome.
void daughtercardclass::StrobeControl(std::uint8_t control) {
    if (channel_ == 1) ReadDaughterStatus();
    WriteDaughterRegister(kDaughterStatusRegister,
                          static_cast<std::uint8_t>(control & ~kControlStrobe));
    if (channel_ == 1) ReadDaughterStatus();
    WriteDaughterRegister(kDaughterStatusRegister,
                          static_cast<std::uint8_t>(control | kControlStrobe));
}

bool daughtercardclass::StrobeDCardCommand(std::uint8_t byte) {
    if (gSimulateMode) return true;
    if (gDebugLogging) WriteLogText("           strobe command", byte);
    // Starts from the last control value written, so that other bits set there, such as input
    // lines, survive the strobe.
    const auto control =
        static_cast<std::uint8_t>(written_[kDaughterStatusRegister] | kControlEnable);
    // This is the only failure, and it comes before anything is written, so a resend by the caller
    // can't deliver the byte twice. The wait after the strobe doesn't affect the result.
    if (!ReadDaughterStatus()) {
        WriteLogText(CardText() + " StrobeDCardCommand Failed", 1);
        return false;
    }
    if (channel_ == 1) ReadDaughterStatus();
    WriteDaughterRegister(kDaughterDataRegister, byte);
    StrobeControl(control);
    ReadDaughterStatus();
    return true;
}

bool daughtercardclass::StrobeWithResends(std::uint8_t byte) {
    // Counts failures from 1, so the fifth one ends the loop. Each failure, the last included,
    // costs a further 10 ms.
    for (int failures = 1; !StrobeDCardCommand(byte); ++failures) {
        Sleep(10);
        WriteLogText(CardText() + " Invalid bitsync strobe command..resending", 0);
        if (failures == kStrobeTries) {
            WriteLogText(CardText() + " Invalid bitsync strobe command..NO MORE RESENDS", 0);
            WriteLogText(
                CardText() + " No communication with the bitsync, setting the bitsync invalid", 0);
            return false;
        }
    }
    return true;
}

bool daughtercardclass::WaitForReplyData(const char* notReadyText) {
    ReadDaughterStatus();
    std::uint8_t status = ReadDaughterRegister(kDaughterStatusRegister);
    Sleep(0);
    // The status is read once and then up to five more times, 28 ms apart. ReadReply takes its
    // first byte without testing the data-waiting bit, so it relies on this having succeeded.
    for (int tries = 0; (status & kDaughterStatusDataWaiting) == 0; ++tries) {
        if (tries == kReplyDataTries) {
            WriteLogText(notReadyText, cardIndex_);
            return false;
        }
        Sleep(28);
        status = ReadDaughterRegister(kDaughterStatusRegister);
        Sleep(0);
    }
    return true;
}

bool daughtercardclass::SendRequest(std::span<const std::uint8_t> bytes,
                                    const char* notReadyText) {
    for (std::uint8_t byte : bytes) {
        if (!StrobeWithResends(byte)) return false;
    }
    return WaitForReplyData(notReadyText);
}

int daughtercardclass::ReadReply(int count, int limit, std::uint8_t* reply) {
    int k = 0;
    std::uint8_t status = 0;
    do {
        ReadDaughterStatus();
        const std::uint8_t byte = ReadDaughterRegister(kDaughterDataRegister);
        StrobeControl(
            static_cast<std::uint8_t>(written_[kDaughterStatusRegister] | kControlEnable));
        // Bytes past `count` are still read and counted but not stored, so they don't stay queued
        // for the next transaction. With count 6 and 8 bytes waiting, 6 are stored and 8 is
        // returned. A null `reply` comes with count 0 and is never touched.
        if (k < count) reply[k] = byte;
        ++k;
        if (channel_ == 0) Sleep(1);
        status = ReadDaughterRegister(kDaughterStatusRegister);
        Sleep(0);
    } while ((status & kDaughterStatusDataWaiting) != 0 && k < limit);
    return k;
}

bool daughtercardclass::SendCommandSequence(std::uint8_t command, int count, std::uint8_t* reply) {
    // The reply is zeroed before the first check that can fail, so the caller finds zeros, not old
    // data, after a failure and in simulation.
    count = reply == nullptr ? 0 : std::max(count, 0);
    if (count > 0) std::memset(reply, 0, static_cast<std::size_t>(count));
    if (!present_) return false;
    if (gSimulateMode) return true;
    if (!ClaimLink()) return false;  // a zeroed reply is no answer
    const std::uint8_t bytes[] = {command, kDaughterCommandEnd};
    if (!SendRequest(bytes, "Daughtercard Not Ready To Receive Data. ERROR.")) {
        ReleaseLink();
        return false;
    }
    const int received = ReadReply(count, kCommandReplyLimit, reply);
    // A wrong length is only logged: a short reply still returns true, with the bytes that didn't
    // come left at zero.
    if (received != count && received < kCommandReplyLimit)
        WriteLogText("channel " + std::to_string(channel_) + "  cmd " +
                         FormatHex(command, 2, false) +
                         "  PeBit Went Low at wrong num chars.. needed  " + std::to_string(count),
                     received);
    ReleaseLink();
    return true;
}

bool daughtercardclass::ReadEepromTransaction(std::uint8_t command, std::uint8_t address, int count,
                                              std::uint8_t* reply) {
    count = reply == nullptr ? 0 : std::max(count, 0);
    if (count > 0) std::memset(reply, 0, static_cast<std::size_t>(count));
    if (!present_) return false;
    if (gSimulateMode) return true;
    int expected = count;
    // Only the address sent and the length expected change. Address 0x40 with count 64 sends 0xFF,
    // expects 130 bytes and stores the first 64.
    if (address >= kEepromWholeAddress) {
        address = 0xFF;
        expected = kEepromWholeReplyBytes;
    }
    if (!ClaimLink()) return false;
    const std::uint8_t bytes[] = {kEepromPrefix, command, address, kDaughterCommandEnd};
    if (!SendRequest(bytes, "Daughtercard Not Ready To Receive Data (eeprom). ERROR.")) {
        ReleaseLink();
        return false;
    }
    // Only the caller's buffer is written, however long the reply runs.
    const int received = ReadReply(count, kEepromReplyLimit, reply);
    if (received != expected)
        WriteLogText("eeprom read.. channel " + std::to_string(channel_) + "  cmdary[2] " +
                         std::to_string(address) +
                         "  PeBit Went Low at wrong num chars.. needed  " +
                         std::to_string(expected),
                     received);
    ReleaseLink();
    return true;
}

bool daughtercardclass::DetectDaughterCard() {
    if (!gSimulateMode) {
        if (bridge_ == nullptr) return false;
        if ((ReadDaughterRegister(kDaughterStatusRegister) & kDaughterStatusNoCard) != 0) return false;
    }
    // Set before the configuration is read, because SendCommandSequence refuses to work while it
    // is false. ReadConfiguration clears it again where the strobe link can't be used.
    present_ = true;
    if (!ReadConfiguration()) {
        present_ = false;
        return false;
    }
    // Goes by the kind, not by present_: a Tarn, and the Pell assumed on a silent channel 0, get
    // their objects although present_ is false.
    switch (kind_) {
        case kDaughterPellV1_10:
        case kDaughterPellV1_20:
        case kDaughterPellV2_10:
        case kDaughterPellV2_20:
            CreatePellObject();
            break;
        case kDaughterWend:
            CreateWendObject();
            break;
        case kDaughterTarn:
            CreateTarnObject();
            break;
        default:
            break;
    }
    return true;
}

bool daughtercardclass::ReadConfiguration() {
    if (gSimulateMode) {
        revisionOutOfRange_ = true;
        kind_ = kDaughterPellV2_20;
        return true;
    }
    std::int32_t tarnLock = 0;
    // Tried before any strobe command. Setting the card's flag here is what makes the constructor
    // finish the Tarn set-up and channel 1 skip detection.
    if (InitTarnLink(tarnLock)) {
        SetCardHasTarn(cardIndex_, true);
        kind_ = kDaughterTarn;
        present_ = false;  // the Tarn is not spoken to over the strobe link
        return true;
    }
    std::array<std::uint8_t, 6> b{};
    bool answered = false;
    for (int attempt = 0; attempt < kConfigurationTries && !answered; ++attempt) {
        if (attempt > 0) Sleep(2);
        answered = SendCommandSequence(kSpecialStatusCommand, static_cast<int>(b.size()), b.data());
    }
    if (!answered) {
        WriteLogText("RequestSpecialStatus() failed 5 times", 255);
        present_ = false;
        // A silent channel 0 is treated as a Pell of kind 2 and a silent channel 1 as empty. Both
        // return true, so detection counts as done, but with present_ false later command
        // sequences fail.
        kind_ = channel_ == 0 ? kDaughterPellV1_20 : kDaughterNone;
        return true;
    }
    std::string bytesText;
    for (std::uint8_t byte : b) bytesText += FormatHex(byte, 2, false) + " ";
    WriteLogText("Bitsync Configuation bytes for Bitsync # " + std::to_string(cardIndex_ + 1) +
                     " Channel " + std::to_string(channel_ + 1) + " = " + bytesText,
                 0);
    // The third reply byte selects the kind. For the Pell codes it also tells how the date is laid
    // out: 0x31 and 0x32 pack it into two bytes, the others use three.
    switch (b[2]) {
        case 0x11:
        case 0x31:
            kind_ = 1;
            break;
        case 0x12:
        case 0x32:
            kind_ = 2;
            break;
        // Returns early, so revision, firmware date and FPGA version keep their zeros for a Wend.
        case 0x38:
            kind_ = kDaughterWend;
            return true;
        case 0x41:
            kind_ = 3;
            break;
        case 0x42:
            kind_ = 4;
            break;
        default:
            WriteLogText("Invalid Card Configuration of " + std::to_string(b[2]) +
                             "  Setting Daughtercard INVALID for card " +
                             std::to_string(cardIndex_ + 1),
                         0);
            present_ = false;
            kind_ = kDaughterNone;
            return false;
    }
    std::uint32_t year = 0, month = 0, day = 0;
    if (b[2] == 0x31 || b[2] == 0x32) {
        extendedConfiguration_ = false;
        // The year is split over the top bits of both bytes. With b[3] = 0x6D and b[4] = 0xA7 it
        // is 3 + 10 - 9 = 4, the month 7 and the day 13. A sum below 9 wraps around, and the mask
        // below keeps its low byte.
        year = (b[3] >> 5) + (b[4] >> 4) - 9u;
        month = b[4] & 0x0Fu;
        day = b[3] & 0x1Fu;
        revision_ = {b[4], 0, b[3]};
        fpgaVersion_ = b[5];
    } else {
        extendedConfiguration_ = true;
        year = b[3];
        month = b[4];
        day = b[5];
        revision_ = {b[3], b[4], b[5]};
        // Sends a transaction of its own, which works here because the configuration request has
        // already released the link.
        ReadFirmwareVersion();
    }
    // With the year in the highest byte, dates compare as plain numbers. Year 7, month 7, day 13
    // gives 0x07070D, which is not above the limit below; one day later is.
    firmwareDate_ = (year & 0xFF) << 16 | (month & 0xFF) << 8 | (day & 0xFF);
    // revision_[0] is the month byte b[4] in the packed layout and the year byte b[3] in the
    // other, so 0xA7 is in range and 0x07 is not.
    revisionOutOfRange_ = revision_[0] >= 0xF0 || revision_[0] < 0xA0;
    specialStatus_ = firmwareDate_ > 0x07070D;
    return true;
}

// Keeps just the fifth reply byte. If all five attempts fail, the version stays as it was and
// detection still succeeds.
void daughtercardclass::ReadFirmwareVersion() {
    std::array<std::uint8_t, 7> reply{};
    for (int attempt = 0; attempt < kConfigurationTries; ++attempt) {
        if (attempt > 0) Sleep(2);
        if (SendCommandSequence(kFirmwareVersionCommand, static_cast<int>(reply.size()),
                                reply.data())) {
            fpgaVersion_ = reply[4];
            return;
        }
    }
    WriteLogText("Failed to get Fpga Firmware Version", cardIndex_);
}

void daughtercardclass::Cleanup() {
    pell_.reset();
    wend_.reset();
    tarn_.reset();
    if (gSimulateMode || bridge_ == nullptr) return;
    // Runs only while a transaction still holds the link, and neither claims nor releases it. It
    // ends when no data waits or after 32 rounds, so a stuck status bit can't hang it.
    for (int round = 0; round < kCommandReplyLimit && busy_.load(std::memory_order_acquire);
         ++round) {
        const std::uint8_t status = ReadDaughterRegister(kDaughterStatusRegister);
        Sleep(0);
        if ((status & kDaughterStatusDataWaiting) == 0) break;
        ReadDaughterStatus();
        // Writes the enable bit alone, so unlike StrobeControl's callers it drops any other
        // control bits that were set.
        WriteDaughterRegister(kDaughterStatusRegister, kControlEnable);
        ReadDaughterStatus();
        WriteDaughterRegister(kDaughterStatusRegister, kControlEnable | kControlStrobe);
    }
}

}  // namespace driver

namespace driver {

// Without a Pell object the setup is dropped, and StoredBitsyncSetup then answers with the
// defaults for the current kind.
void daughtercardclass::StoreBitsyncSetup(const setup::BitsyncSetupRecord& setup) {
    if (pell_ != nullptr) pell_->StoreSetup(setup);
}

setup::BitsyncSetupRecord daughtercardclass::StoredBitsyncSetup() const {
    if (pell_ != nullptr) return pell_->Setup();
    setup::BitsyncSetupRecord record{};
    setup::SetBitsyncSetupDefaults(static_cast<std::uint32_t>(kind_), record);
    return record;
}

}  // namespace driver
