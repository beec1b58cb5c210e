// The daughter card's Tarn byte link and the library's own Tarn commands:
// link set-up at detection, lock status, PCM output and input routing.
#include <array>
#include <cstring>
#include <utility>

#include "common/Clock.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/daughter/TarnLink.h"

namespace driver {

namespace {

constexpr int kReadPolls = 500;
constexpr int kWritePolls = 1000;
constexpr int kDrainRounds = 128;
// A transaction's reply must be in within this much monotonic time of the write.
constexpr std::int64_t kTransactionLimitMs = 999;

constexpr std::size_t kHead = TarnFrame::kHeadBytes;
// The largest frame the library sends or reads back (a 10-byte payload).
constexpr std::size_t kLargestFrame = kHead + kTarnRoutingBytes;

using Frame = std::array<std::uint8_t, kLargestFrame>;

// Routing field values per input (0-3), words 0-3, for channel 0; channel 1
// takes the same value in bits 4-6.
constexpr std::uint8_t kRoutingValues[4][4] = {
    {6, 6, 6, 6},
    {5, 6, 5, 6},
    {6, 5, 5, 6},
    {6, 6, 6, 5},
};
constexpr int kRoutedWords = 4;
constexpr int kRoutingFlagWord = 8;

std::uint16_t Echo(const Frame& reply) {
    return static_cast<std::uint16_t>(reply[TarnFrame::kCommandAt] |
                                      reply[TarnFrame::kCommandAt + 1] << 8);
}

std::int64_t ElapsedMs(std::int64_t since) {
    const common::Clock& clock = common::CurrentClock();
    return (clock.Counter() - since) * 1000 / clock.CounterFrequency();
}

// One command frame out and its reply back; the reply is zeroed first.
bool TarnCommand(daughtercardclass& daughter, std::uint16_t command, const std::uint8_t* payload,
                 int payloadLength, Frame& reply, int replyPayload) {
    Frame frame{};
    frame[TarnFrame::kCommandAt] = static_cast<std::uint8_t>(command);
    frame[TarnFrame::kCommandAt + 1] = static_cast<std::uint8_t>(command >> 8);
    if (payloadLength > 0)
        std::memcpy(&frame[kHead], payload, static_cast<std::size_t>(payloadLength));
    reply.fill(0);
    return daughter.TarnTransact(frame.data(), payloadLength, reply.data(), replyPayload);
}

// A 0x1001 register write: register (LE) and four data bytes.
bool TarnRegisterCommand(daughtercardclass& daughter, std::uint16_t reg,
                         const std::array<std::uint8_t, 4>& data, Frame& reply) {
    const std::uint8_t payload[kTarnRegisterPayloadBytes] = {static_cast<std::uint8_t>(reg),
                                                             static_cast<std::uint8_t>(reg >> 8),
                                                             data[0],
                                                             data[1],
                                                             data[2],
                                                             data[3]};
    return TarnCommand(daughter, kTarnRegisterCommand, payload, kTarnRegisterPayloadBytes, reply,
                       kTarnRegisterReplyBytes);
}

void SetTarnBaud(daughtercardclass& daughter) {
    constexpr std::pair<std::uint8_t, std::uint8_t> kWrites[] = {
        {kTarnStatusRegister, kTarnLinkSetupValue}, {kTarnBaudRegister, kTarnBaudValue}};
    for (const auto& [reg, value] : kWrites) {
        if (gDebugLogging) WriteLogText("           Set tarn Baud command", value);
        daughter.WriteDaughterRegister(reg, value);
    }
}

// Reads away what the Tarn had queued, up to 128 bytes. What it queued is
// there when the link is set up, so a status read without a waiting byte
// ends the drain: waiting out 500 polls (1.5 s) on an empty link would hold
// every card's attach, and 128 such waits would hold it for minutes.
void DrainTarnLink(daughtercardclass& daughter) {
    for (int round = 0; round < kDrainRounds; ++round) {
        std::uint8_t byte = 0;
        if (!daughter.TakeWaitingTarnByte(byte)) return;
    }
}

// A Tarn sits behind channel A's daughter registers only; channel B of its
// card is part of the same Tarn.
bool OnTarnLink(int channel) { return channel == 0; }

std::int32_t RoutingLogCode(int cardNumber, int channel, int input) {
    return cardNumber * 100 + channel * 10 + input;
}

}  // namespace

void daughtercardclass::CreateTarnObject() {
    tarn_ = std::make_unique<tarnclass>(cardIndex_, kind_, bridge_);
    CreateTarnIoMutex();
}

void daughtercardclass::FinishTarnConstruction() {
    if (!gSimulateMode) {
        TarnIoLock lock(cardIndex_);
        if (lock.Held()) {
            SetTarnBaud(*this);
            DrainTarnLink(*this);
        }
    }
    WriteLogText("Created Daughter Card Class for TARN Channel" + std::to_string(channel_), 0);
}

bool daughtercardclass::ReadTARNByte(std::uint8_t& byte) {
    if (gSimulateMode) return true;
    if (bridge_ == nullptr || !OnTarnLink(channel_)) return false;
    if (gDebugLogging) WriteLogText("           In ReadTARNByte", 0);
    for (int poll = 0; poll < kReadPolls; ++poll) {
        if ((ReadDaughterRegister(kTarnStatusRegister) & kTarnByteWaiting) != 0) {
            byte = ReadDaughterRegister(kTarnDataRegister);
            return true;
        }
        Sleep(1);
    }
    return false;
}

bool daughtercardclass::TakeWaitingTarnByte(std::uint8_t& byte) {
    if (gSimulateMode || bridge_ == nullptr || !OnTarnLink(channel_)) return false;
    if ((ReadDaughterRegister(kTarnStatusRegister) & kTarnByteWaiting) == 0) return false;
    byte = ReadDaughterRegister(kTarnDataRegister);
    return true;
}

bool daughtercardclass::TarnLinkConnected() {
    if (gSimulateMode) return true;
    if (bridge_ == nullptr || !OnTarnLink(channel_)) return false;
    return (ReadDaughterRegister(kTarnStatusRegister) & (kTarnByteWaiting | kTarnCanWrite)) != 0;
}

bool daughtercardclass::WriteTARNStrobe(std::uint8_t byte) {
    if (gSimulateMode) return true;
    if (bridge_ == nullptr || !OnTarnLink(channel_)) return false;
    if (gDebugLogging) WriteLogText("           Write TARNstrobe command", byte);
    for (int poll = 0; poll < kWritePolls; ++poll) {
        if ((ReadDaughterRegister(kTarnStatusRegister) & kTarnCanWrite) != 0) {
            WriteDaughterRegister(kTarnDataRegister, byte);
            return true;
        }
        Sleep(1);
    }
    if (gDebugLogging) WriteLogText("           Write TARNstrobe failed", byte);
    return false;
}

// A frame with a byte missing is garbage to the Tarn: stop at the first
// byte that cannot be written.
bool daughtercardclass::WriteTarnBytes(const std::uint8_t* bytes, int count) {
    if (bytes == nullptr && count > 0) return false;
    for (int i = 0; i < count; ++i) {
        if (!WriteTARNStrobe(bytes[i])) return false;
    }
    return true;
}

bool daughtercardclass::TarnTransact(std::uint8_t* frame, int payloadLength, std::uint8_t* reply,
                                     int replyPayload) {
    if (frame == nullptr || reply == nullptr || payloadLength < 0 || replyPayload < 0 ||
        payloadLength > 0xFFFF)
        return false;
    frame[0] = TarnFrame::kStart;
    frame[1] = 0;
    frame[TarnFrame::kLengthAt] = static_cast<std::uint8_t>(payloadLength);
    frame[TarnFrame::kLengthAt + 1] = static_cast<std::uint8_t>(payloadLength >> 8);
    if (!WriteTarnBytes(frame, payloadLength + static_cast<int>(kHead))) return false;

    const std::int64_t written = common::CurrentClock().Counter();
    const int expected = replyPayload + static_cast<int>(kHead);
    int position = 0;
    while (position < expected) {
        std::uint8_t byte = 0;
        // One byte wait outlasts the time limit, so a byte that never comes
        // ends the reply even when the clock stands still.
        if (!ReadTARNByte(byte)) return false;
        reply[position++] = byte;
        if (ElapsedMs(written) > kTransactionLimitMs) return false;
    }
    return true;
}

bool daughtercardclass::InitTarnLink(std::int32_t& lockValue) {
    lockValue = 0;
    if (!OnTarnLink(channel_)) return false;
    {
        TarnIoLock lock(cardIndex_);
        if (!lock.Held()) return false;
        if (!gSimulateMode) {
            SetTarnBaud(*this);
            DrainTarnLink(*this);
        }
        // A set-up link with neither a byte to read nor room for one has no
        // Tarn behind it: the lock request would only wait out its polls
        // (3 s a byte) on every card without a Tarn.
        if (!TarnLinkConnected()) return false;
    }
    return ReadTarnLockStatus(lockValue);
}

bool daughtercardclass::ReadTarnLockStatus(std::int32_t& value) {
    if (tarn_ && tarn_->ClientLockStatus(value)) return true;
    value = 0;
    TarnIoLock lock(cardIndex_);
    if (!lock.Held()) return false;
    Frame reply;
    if (!TarnCommand(*this, kTarnStatusCommand, nullptr, 0, reply, kTarnStatusReplyBytes))
        return false;
    value = (reply[kHead] & kTarnLockedBit) != 0 ? 2 : 1;
    return true;
}

bool daughtercardclass::SetTarnPcmOutput(std::uint32_t selector, std::uint8_t value) {
    if (selector > 2) return false;
    TarnIoLock lock(cardIndex_);
    if (!lock.Held()) return false;
    Frame reply;
    return TarnRegisterCommand(*this, kTarnPcmOutputRegister,
                               {static_cast<std::uint8_t>(selector), value, 0, 0}, reply);
}

bool daughtercardclass::ReadTarnSettings() {
    TarnIoLock lock(cardIndex_);
    if (!lock.Held()) return false;
    Frame reply;
    if (tarnBaseIndex_ == 0) {
        if (!TarnRegisterCommand(*this, kTarnRoutingBaseRegister, {0x00, 0x28, 0x00, 0x00}, reply))
            return false;
        tarnBaseValue_ = static_cast<std::uint16_t>(reply[kHead + 2] << 8 | reply[kHead + 3]);
        tarnBaseIndex_ = tarnBaseValue_ & 0x0FFFu;
    }
    if (!TarnCommand(*this, kTarnRoutingReadCommand, nullptr, 0, reply, kTarnRoutingBytes) ||
        Echo(reply) != kTarnRoutingReadCommand)
        return false;
    for (int i = 0; i < kTarnRoutingBytes; ++i) tarnRoutingWords_[i] = reply[kHead + i];
    return true;
}

bool daughtercardclass::SetOrvaInputRouting(int cardNumber, int channel, int input) {
    if (channel < 0 || channel >= 2 || input < 0 || input >= 4) return false;
    const std::int32_t logCode = RoutingLogCode(cardNumber, channel, input);
    // The read, the change and the write are one step for the other link users.
    TarnIoLock lock(cardIndex_);
    if (!lock.Held()) return false;
    if (!ReadTarnSettings()) {
        WriteLogText("Unable to read TARN to set ORVA Input Selection", logCode);
        return false;
    }
    for (int i = 0; i < kRoutedWords; ++i) {
        std::uint16_t& word = tarnRoutingWords_[i];
        const std::uint8_t value = kRoutingValues[input][i];
        if (channel == 0) {
            word &= static_cast<std::uint16_t>(~0x07u);
            if (word != 0x50 && word != 0x60) word = 0x60;
            word |= value;
        } else {
            word &= static_cast<std::uint16_t>(~0x70u);
            if (word != 5 && word != 6) word = 6;
            word |= static_cast<std::uint16_t>(value << 4);
        }
    }
    tarnRoutingWords_[kRoutingFlagWord] |= 0x0F;
    std::uint8_t payload[kTarnRoutingBytes];
    for (int i = 0; i < kTarnRoutingBytes; ++i)
        payload[i] = static_cast<std::uint8_t>(tarnRoutingWords_[i]);
    Frame reply;
    if (!TarnCommand(*this, kTarnRoutingWriteCommand, payload, kTarnRoutingBytes, reply, 0) ||
        Echo(reply) != kTarnRoutingWriteCommand) {
        WriteLogText("Unable to write to TARN to set ORVA Input Selection", logCode);
        return false;
    }
    return true;
}

}  // namespace driver
