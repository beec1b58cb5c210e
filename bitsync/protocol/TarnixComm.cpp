/*
 * Runs the command exchanges with one card over its byte link and keeps the decoded answers in the
 * object's cache. Operations go through Exchange, which places the payload behind the header, lets
 * TarnCommandFrame send it and collect the reply, then compares the echoed command code.
 * ReadParameter and ReadChannelReply sit in between and add the parameter number or the channel
 * byte. Apart from Ping's raw copy, reply bytes reach the cache only after Exchange has returned
 * true.
 */
#include "bitsync/protocol/TarnixComm.h"

#include <cstdio>
#include <cstring>

#include "bitsync/links/TarnCom.h"
#include "bitsync/protocol/ByteOrder.h"
#include "bitsync/protocol/ChannelSetup.h"
#include "common/Clock.h"

namespace bitsync {

namespace {

// Whole seconds and the rest apart: ticks x 1000 would leave 64 bits after
// 106.75 days of nanoseconds, and the reply limit would never be reached.
std::int64_t NowMs() {
    const common::Clock& clock = common::CurrentClock();
    const std::int64_t ticks = clock.Counter();
    const std::int64_t frequency = clock.CounterFrequency();
    // At 1,000,000,000 ticks per second, 2,500,000,000 ticks give 2 * 1000 from the whole seconds
    // plus 500 from the rest, 2500 ms.
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

bool EchoIs(const TarnReply& reply, std::uint16_t command) {
    return LittleEndian16(&reply[2]) == command;
}

// The link held from the drain to the reply's last byte.
class ExchangeHold {
  public:
    // The destructor releases the link only if BeginExchange granted it, so each early return in
    // TarnCommandFrame ends the hold correctly.
    explicit ExchangeHold(TTarnCom& link) : link_(link), held_(link.BeginExchange()) {}
    ~ExchangeHold() {
        if (held_) link_.EndExchange();
    }
    // A copy would call EndExchange a second time for one BeginExchange.
    ExchangeHold(const ExchangeHold&) = delete;
    ExchangeHold& operator=(const ExchangeHold&) = delete;
    bool Held() const { return held_; }

  private:
    TTarnCom& link_;
    bool held_;
};

}  // namespace

// Both buffers must have room for the header plus their payload. The result covers timing, length
// and the start byte; the command echo is left to Exchange.
bool CTarnix_Comm::TarnCommandFrame(std::uint16_t command, std::uint8_t* request,
                                    int payloadLength, std::uint8_t* reply,
                                    int replyPayloadLength) {
    const int expected = replyPayloadLength + kFrameHeadBytes;
    // Cleared before the first early return, so a caller that looks at the reply after a failure
    // finds zeros or the bytes that arrived, not older data.
    std::memset(reply, 0, static_cast<std::size_t>(expected));
    LastExchangeOk = 0;
    // One link for the whole exchange, whatever a loader sets meanwhile.
    TTarnCom* const link = Link.load();
    if (link == nullptr) return false;
    request[0] = kFrameStart;
    request[1] = 0;
    request[2] = static_cast<std::uint8_t>(command);
    request[3] = static_cast<std::uint8_t>(command >> 8);
    // The payload length is little-endian like the command code: 20 bytes are sent as 14 00.
    request[4] = static_cast<std::uint8_t>(payloadLength);
    request[5] = static_cast<std::uint8_t>(payloadLength >> 8);
    const ExchangeHold hold(*link);
    if (!hold.Held()) return false;
    // What a timed-out exchange left behind would be read as this reply.
    link->Drain();
    if (!link->WriteBuffer(request, payloadLength + kFrameHeadBytes)) return false;

    // Taken after the write, so the time spent sending does not count against the reply limit.
    const std::int64_t start = NowMs();
    int position = 0;
    for (;;) {
        std::uint8_t byte = 0;
        // An attempt without a byte leaves the position alone, and the loop tries again until the
        // limit is reached.
        if (link->ReadByte(byte)) reply[position++] = byte;
        // A reply is late once the limit is reached, even with its last byte in hand.
        if (NowMs() - start >= ReplyTimeoutMs) return false;
        if (position >= expected) break;
    }
    LastExchangeOk = reply[0] == kFrameStart ? 1 : 0;
    return LastExchangeOk != 0;
}

bool CTarnix_Comm::Exchange(const TarnCommand& command, const std::uint8_t* payload,
                            TarnReply& reply) {
    // A command without request bytes may pass a null payload, since the copy below is then
    // skipped.
    std::array<std::uint8_t, kLongestFrame> request{};
    if (command.requestBytes > 0)
        std::memcpy(&request[kFrameHeadBytes], payload,
                    static_cast<std::size_t>(command.requestBytes));
    // The echo is looked at only after a complete frame. On a mismatch the result is false while
    // LastExchangeOk stays 1, because that flag describes the frame alone.
    return TarnCommandFrame(command.code, request.data(), command.requestBytes, reply.data(),
                            command.replyBytes) &&
           EchoIs(reply, command.code);
}

bool CTarnix_Comm::Ping() {
    TarnReply reply{};
    const bool exchanged = Exchange(kPing, nullptr, reply);
    // Copied before the result is judged, so PingReply also shows what a failed ping received.
    std::memcpy(PingReply.data(), reply.data(), PingReply.size());
    // Stricter than Exchange: byte 1 and the two length bytes must be zero as well.
    static constexpr std::uint8_t kExpected[6] = {kFrameStart, 0, 0, 0, 0, 0};
    return exchanged && std::memcmp(reply.data(), kExpected, sizeof kExpected) == 0;
}

bool CTarnix_Comm::ReadParameter(std::uint16_t number, std::uint32_t argument,
                                 std::array<std::uint8_t, 4>& p) {
    // Number and argument both go out low byte first: number 0x0006 with argument 0x3400 is sent
    // as 06 00 00 34 00 00.
    const std::uint8_t payload[6] = {
        static_cast<std::uint8_t>(number),   static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(argument), static_cast<std::uint8_t>(argument >> 8),
        static_cast<std::uint8_t>(argument >> 16), static_cast<std::uint8_t>(argument >> 24)};
    TarnReply reply{};
    if (!Exchange(kParameterAccess, payload, reply)) return false;
    std::memcpy(p.data(), &reply[kFrameHeadBytes], p.size());
    return true;
}

// The reads share one buffer, so each value has to be taken from p before the next read. A failed
// read skips its own field and the later ones are still tried.
bool CTarnix_Comm::ReadIdentityValues() {
    std::array<std::uint8_t, 4> p{};
    bool all = true;
    auto read = [&](std::uint16_t number, std::uint32_t argument) {
        const bool ok = ReadParameter(number, argument, p);
        all = all && ok;
        return ok;
    };
    // Identity words are little-endian in p2-p3.
    auto word = [&] { return LittleEndian16(&p[2]); };
    if (read(kIdentityParameter, kIdentityWordAArgument)) IdentityWordA = word();
    if (read(kIdentityParameter, kIdentityWordBArgument)) IdentityWordB = word();
    char text[32];
    // Built from the cached words even if a read failed, so an older or zero word may appear in
    // it. Words 0x12AB and 7 give "12AB-007".
    std::snprintf(text, sizeof text, "%4.4X-%.3u", IdentityWordA, static_cast<unsigned>(IdentityWordB));
    IdentityText = text;
    // The firmware number arrives in halves, and each read replaces its own 16 bits: 0x0102 and
    // then 0x0304 make 0x01020304. If one read fails, that half keeps its earlier value.
    if (read(kIdentityParameter, kDspFirmwareHighArgument))
        DspFirmware = (DspFirmware & 0xFFFFu) | static_cast<std::uint32_t>(word()) << 16;
    if (read(kIdentityParameter, kDspFirmwareLowArgument))
        DspFirmware = (DspFirmware & 0xFFFF0000u) | word();
    if (read(kIdentityParameter, kFpgaFirmwareArgument)) FpgaFirmware = p[2];
    // The call stands first because `all && ReadFpgaDate()` would skip the read after an earlier
    // failure.
    all = ReadFpgaDate() && all;
    if (read(kIdentityParameter, kModelLetterArgument)) ModelM = p[2] == 'M' ? 1 : 0;
    // Set even when some reads failed; the return value tells whether they all succeeded.
    IdentityRead = 1;
    return all;
}

// Stops at the first flag that cannot be read; that flag, those after it and MaxBitRate keep their
// earlier values.
void CTarnix_Comm::ReadFeatures() {
    struct Feature {
        std::uint16_t number;
        std::int32_t CTarnix_Comm::*flag;
    };
    static constexpr Feature kFlags[] = {
        {kFeatureBs1Parameter, &CTarnix_Comm::FeatureBs1},
        {kFeatureBs2Parameter, &CTarnix_Comm::FeatureBs2},
        {kFeatureCombParameter, &CTarnix_Comm::FeatureComb},
        {kFeature31AParameter, &CTarnix_Comm::Feature31A},
        {kFeature51AParameter, &CTarnix_Comm::Feature51A},
    };
    FeaturesRead = 1;
    std::array<std::uint8_t, 4> p{};
    for (const Feature& feature : kFlags) {
        if (!ReadParameter(feature.number, 0, p)) return;
        this->*feature.flag = p[0] != 0 ? 1 : 0;
    }
    if (ReadParameter(kMaxBitRateParameter, 0, p))
        MaxBitRate = static_cast<std::uint32_t>(BigEndian(p.data(), 4));
}

bool CTarnix_Comm::ReadSymbolRate(int channel) {
    if (channel != 0 && channel != 1) return false;
    std::array<std::uint8_t, 4> p{};
    // The channel goes into the high byte of the number: channel 1 asks for parameter 0x010D.
    if (!ReadParameter(ChannelParameter(kSymbolRateParameter, channel), 0, p)) return false;
    Channels[channel].symbolRate = static_cast<std::uint32_t>(BigEndian(p.data(), 4));
    return true;
}

bool CTarnix_Comm::ReadFpgaDate() {
    std::array<std::uint8_t, 4> p{};
    if (!ReadParameter(kFpgaDateParameter, 0, p)) return false;
    // The whole four-byte value is big-endian here, unlike the identity words, which are
    // little-endian in p2-p3.
    FpgaDate = static_cast<std::uint32_t>(BigEndian(p.data(), 4));
    return true;
}

// Mode selects which of three cached codes is overridden. The argument carries mode in its low
// byte and value in the next: mode 1 with value 5 gives 0x0501.
bool CTarnix_Comm::EncoderOverride(int channel, int mode, std::uint8_t value) {
    if (channel < 0 || channel > 2 || mode < 0 || mode > 2) return false;
    const std::uint16_t number = ChannelParameter(kEncoderOverrideParameter, channel);
    const auto argument = static_cast<std::uint32_t>(mode | value << 8);
    std::array<std::uint8_t, 4> p{};
    // The reply must repeat the mode in p[1]. The cache then takes p[2], the code the card
    // reports, not the value that was sent.
    if (!ReadParameter(number, argument, p) || p[1] != mode) return false;
    TarnChannelCache& c = Channels[channel];
    // Indexed by mode, so the order is part of the protocol and the range check above guards the
    // access.
    std::uint8_t* slots[] = {&c.outputCode, &c.tapeOutputCode, &c.thirdCode};
    *slots[mode] = p[2];
    return true;
}

bool CTarnix_Comm::ApplySetup(int channel, const TarnChannelCache& proposed) {
    if (channel < 0 || channel >= kTarnChannelSlots) return false;
    const ChannelSetupBytes bytes = EncodeChannelSetup(channel, proposed, Card);
    TarnReply reply{};
    const bool ok = Exchange(kChannelSetup, bytes.data(), reply);
    // The whole entry is replaced, status fields included, so a `proposed` copied before a later
    // status read brings the older status back.
    Channels[channel] = proposed;
    return ok;
}

// The per-channel requests carry the channel code as their one payload byte.
bool CTarnix_Comm::ReadChannelReply(const TarnCommand& command, int channel, TarnReply& reply) {
    if (channel < 0 || channel >= kTarnChannelSlots) return false;
    const auto code = static_cast<std::uint8_t>(channel);
    return Exchange(command, &code, reply);
}

bool CTarnix_Comm::ReadCurrentSetup(int channel) {
    TarnReply reply{};
    // This call also rejects a bad channel, so it must come before Channels is indexed below.
    if (!ReadChannelReply(kSetupRead, channel, reply)) return false;
    return DecodeSetupRead(channel, &reply[kFrameHeadBytes], Channels[channel], Card);
}

}  // namespace bitsync
