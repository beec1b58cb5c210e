/*
 * Translates between a channel's cached settings and the Tarn's setup bytes, in both directions.
 * Encoding packs the cache and the card-wide bits into the bytes to send; decoding unpacks a reply
 * into the same fields. The fields of bytes 0-17 sit at the same positions both ways, so moving
 * one means changing both functions. Encoding replaces several out-of-range values instead of
 * failing, while decoding refuses a reply for another channel.
 */
#include "bitsync/protocol/ChannelSetup.h"

#include <algorithm>

#include "bitsync/protocol/ByteOrder.h"
#include "bitsync/protocol/NameTables.h"

namespace bitsync {

namespace {

constexpr std::uint8_t kDifferential = 2;
constexpr std::uint8_t kDifferentialOne = 4;  // impedance rows of a differential input
constexpr int kOutputDisablingRows = 6;
constexpr std::uint8_t kMaxBeta = 100;
constexpr std::uint8_t kMaxBertPattern = 31;
constexpr std::uint8_t kMaxPatternLength = 32;

// Selection in bits 2-3; a differential pair carries its own impedance bit,
// the other inputs impedance rows 1-3 in bits 4-5.
std::uint8_t InputBits(const TarnChannelCache& c) {
    // 0x08 is selection 2 shifted into bits 2-3. Bit 4 is added for every impedance row except 4,
    // so row 5 gives 0x18, and so does a row 1-3 left from another input.
    if (c.inputSelection == kDifferential)
        return c.inputImpedance == kDifferentialOne ? 0x08 : 0x18;
    auto bits = static_cast<std::uint8_t>((c.inputSelection & 3) << 2);
    // Selection 1 with impedance row 3 gives 0x04 | 0x30 = 0x34; a row outside 1-3 leaves bits 4-5
    // clear.
    if (c.inputImpedance >= 1 && c.inputImpedance <= 3)
        bits = static_cast<std::uint8_t>(bits | c.inputImpedance << 4);
    return bits;
}

// A phase above 3 becomes 0, so it cannot spill into the neighbouring field of byte 16.
std::uint8_t Phase(std::uint8_t phase) { return phase >= 1 && phase <= 3 ? phase : 0; }

std::uint8_t Bit(std::uint8_t byte, int bit) { return static_cast<std::uint8_t>(byte >> bit & 1); }

}  // namespace

ChannelSetupBytes EncodeChannelSetup(int channel, const TarnChannelCache& c,
                                     const TarnCardBits& card) {
    // Zeroed first because bytes 18 and 19 are never assigned and go out as 0.
    ChannelSetupBytes b{};
    b[0] = static_cast<std::uint8_t>((channel & 3) | InputBits(c) |
                                     (c.decisionMethod == 1 ? 0x40 : 0));
    PutBigEndian(&b[1], 4, c.bitRate);
    b[5] = c.inputCode;
    b[6] = c.outputCode;
    b[7] = c.tapeOutputCode;
    // Row 5 with loop bandwidth 7 and byte8Flag set makes 0x50 | 0x07 | 0x80 = 0xD7; a row of 6 or
    // more is sent as 0.
    const std::uint8_t disabling = c.outputsDisabling < kOutputDisablingRows ? c.outputsDisabling : 0;
    b[8] = static_cast<std::uint8_t>((c.loopBandwidth & 0x0F) | disabling << 4 |
                                     (c.byte8Flag ? 0x80 : 0));
    b[9] = c.decisionMethod == 1 ? std::min(c.rrcBeta, kMaxBeta) : 0;
    b[10] = static_cast<std::uint8_t>(std::min(c.bertPattern, kMaxBertPattern) |
                                      (c.forceErrors ? 0x20 : 0) | (c.byte10Flag ? 0x40 : 0) |
                                      (c.rxBertEnable ? 0x80 : 0));
    const std::uint8_t length = std::min(c.userPatternLength, kMaxPatternLength);
    // Lengths 1-32 travel as 0-31: 32 goes out as 0x1F, and decoding adds the 1 back.
    b[11] = static_cast<std::uint8_t>(((length - 1) & 0x7F) | (card.combinerEnable ? 0x80 : 0));
    PutBigEndian(&b[12], 4, c.userPattern);
    b[16] = static_cast<std::uint8_t>(Phase(c.outClockPhase) | Phase(c.tapeClockPhase) << 2);
    // The cache holds a row, the wire a code: row 10 on channel 0 sends 12, or 0x8C with the
    // routing flag.
    b[17] = static_cast<std::uint8_t>((RoutingCode(channel, c.routingRow) & 0x7F) |
                                      (card.routingFlag == 1 ? 0x80 : 0));
    return b;
}

// Indexes up to r[35], so r must point at a complete 36-byte reply.
bool DecodeSetupRead(int channel, const std::uint8_t* r, TarnChannelCache& c, TarnCardBits& card) {
    if ((r[0] & 3) != channel) return false;
    c.inputSelection = r[0] >> 2 & 3;
    const std::uint8_t impedance = r[0] >> 4 & 3;
    // Undoes InputBits: for a differential pair, clear bits 4-5 mean row 4 and anything else row
    // 5.
    c.inputImpedance = c.inputSelection == kDifferential
                           ? (impedance == 0 ? kDifferentialOne : kDifferentialOne + 1)
                           : impedance;
    if (!Bit(r[0], 6)) c.decisionMethod = 0;
    c.bitRate = static_cast<std::uint32_t>(BigEndian(&r[1], 4));
    c.inputCode = r[5];
    c.outputCode = r[6];
    c.tapeOutputCode = r[7];
    c.loopBandwidth = r[8] & 0x0F;
    c.outputsDisabling = r[8] >> 4 & 7;
    c.byte8Flag = Bit(r[8], 7);
    c.rrcBeta = r[9];
    c.bertPattern = r[10] & 0x1F;
    c.forceErrors = Bit(r[10], 5);
    c.byte10Flag = Bit(r[10], 6);
    c.status.laEnabled = c.rxBertEnable;
    c.rxBertEnable = Bit(r[10], 7);
    c.userPatternLength = static_cast<std::uint8_t>((r[11] & 0x1F) + 1);
    card.combinerEnable = Bit(r[11], 7);
    c.userPattern = static_cast<std::uint32_t>(BigEndian(&r[12], 4));
    c.outClockPhase = r[16] & 3;
    c.tapeClockPhase = r[16] >> 2 & 3;
    card.routingFlag = Bit(r[17], 7);
    c.routingRow = RoutingRowOfCode(r[17] & 0x1F);

    TarnSetupExtras& x = c.extras;
    x.flags = {Bit(r[20], 7), Bit(r[20], 3), Bit(r[20], 2)};
    x.byte21 = r[21] >> 1;
    // A 17-bit value with its top bit in byte 21: bits 1, 0x02, 0x03 give 0x10203.
    x.value17 = static_cast<std::uint32_t>((r[21] & 1) << 16 | r[22] << 8 | r[23]);
    x.value64 = BigEndian(&r[24], 8);
    for (int i = 0; i < 2; ++i)
        x.packed[i] = {static_cast<std::uint8_t>(r[32 + i] >> 3), Bit(r[32 + i], 2),
                       static_cast<std::uint8_t>(r[32 + i] & 3)};
    x.bytes = {r[34], r[35]};
    return true;
}

}  // namespace bitsync
