// The three status replies, decoded into the channel caches.
#include <algorithm>

#include "bitsync/protocol/ByteOrder.h"
#include "bitsync/protocol/TarnixComm.h"

namespace bitsync {

namespace {

// Bit 3 of the status byte is the one StatusFlags leaves out: it goes to the card-wide VoltageBad,
// not to a channel.
constexpr std::uint8_t kVoltageBadBit = 0x08;
constexpr std::uint8_t kFurtherFlagBit = 0x10;
// Bit 6 is used twice: StatusFlags puts it in the channel's flags, and TakeChannelCopies stores it
// as rxBertEnable.
constexpr std::uint8_t kLaEnabledBit = 0x40;

// The result is filled by position, so this order must match the fields of TarnStatusFlags. 0x51
// has bits 0, 4 and 6 set and gives {1, 0, 0, 1, 0, 1, 0}.
TarnStatusFlags StatusFlags(std::uint8_t byte) {
    auto bit = [byte](int n) { return static_cast<std::uint8_t>(byte >> n & 1); };
    return {bit(0), bit(1), bit(2), bit(4), bit(5), bit(6), bit(7)};
}

// Signed 16-bit big-endian hundredths.
double EsN0(const std::uint8_t* bytes) {
    // The cast to 16 bits restores the sign before the division: FF 9C becomes -100 and then -1.0,
    // where the unsigned value would give 654.36.
    return static_cast<std::int16_t>(BigEndian(bytes, 2)) / 100.0;
}

// The per-channel replies also carry the receive-BERT enable (bit 6) and a
// further flag (bit 4) in their status byte.
void TakeChannelCopies(TarnChannelCache& c, std::uint8_t status) {
    c.rxBertEnable = (status & kLaEnabledBit) != 0;
    c.furtherFlag = (status & kFurtherFlagBit) != 0;
}

}  // namespace

// Splits the 9 payload bytes into parts of three, a status byte followed by two esN0 bytes, so
// slot 1 starts at p[3].
bool CTarnix_Comm::ReadGeneralStatus() {
    TarnReply reply{};
    const bool ok = Exchange(kGeneralStatus, nullptr, reply);
    const std::uint8_t* p = &reply[kFrameHeadBytes];
    // A failed read clears what it would have told: stale lock flags would
    // show a lost signal as locked.
    for (int slot = 0; slot < kTarnChannelSlots; ++slot) {
        TarnChannelCache& c = Channels[slot];
        const std::uint8_t* part = p + 3 * slot;
        c.status = ok ? StatusFlags(part[0]) : TarnStatusFlags{};
        c.esN0 = ok ? EsN0(part + 1) : 0.0;
        // A failed read leaves these two copies as they were, although the status beside them is
        // cleared.
        if (ok && slot < 2) TakeChannelCopies(c, part[0]);
    }
    // p[6] is the status byte of slot 2, the third part of the reply.
    VoltageBad = ok && (p[6] & kVoltageBadBit) != 0;
    return ok;
}

bool CTarnix_Comm::ReadExtendedStatus(int channel) {
    // Checked here as well as in ReadChannelReply, because the failure path below indexes Channels
    // too.
    if (channel < 0 || channel >= kTarnChannelSlots) return false;
    TarnReply reply{};
    const bool ok = ReadChannelReply(kExtendedStatus, channel, reply);
    const std::uint8_t* p = &reply[kFrameHeadBytes];
    TarnChannelCache& c = Channels[channel];
    if (!ok) {
        c.status = {};
        c.esN0 = 0.0;
        c.softBits = {};
        c.transitionDensity = 0;
        c.peakToPeakVolts = 0.0;
        VoltageBad = 0;
        return false;
    }
    c.status = StatusFlags(p[0]);
    VoltageBad = (p[0] & kVoltageBadBit) != 0;
    c.esN0 = EsN0(p + 1);
    // The end is exclusive: p[3] to p[10] are the eight soft-bit bytes, and p[11] and p[12]
    // complete the 13-byte payload.
    std::copy(p + 3, p + 11, c.softBits.begin());
    c.transitionDensity = p[11];
    // The byte counts tenths, so 33 becomes 3.3.
    c.peakToPeakVolts = p[12] / 10.0;
    return true;
}

// Unlike the other two status reads, a failure here changes nothing in the channel cache.
bool CTarnix_Comm::ReadRxBertStatus(int channel) {
    if (channel < 0 || channel >= kTarnChannelSlots) return false;
    TarnReply reply{};
    if (!ReadChannelReply(kRxBertStatus, channel, reply)) return false;
    const std::uint8_t* p = &reply[kFrameHeadBytes];
    TarnChannelCache& c = Channels[channel];
    c.status = StatusFlags(p[0]);
    VoltageBad = (p[0] & kVoltageBadBit) != 0;
    TakeChannelCopies(c, p[0]);
    c.rxBertFlag = p[1] & 1;
    // Both counters are 8 bytes wide and the three words 4 each, so the fields end at p[29], the
    // last of 30 payload bytes.
    c.rxBertErrorCount = BigEndian(p + 2, 8);
    c.rxBertBitCount = BigEndian(p + 10, 8);
    c.rxBertWordA = static_cast<std::uint32_t>(BigEndian(p + 18, 4));
    c.rxBertWordB = static_cast<std::uint32_t>(BigEndian(p + 22, 4));
    c.rxBertWordC = static_cast<std::uint32_t>(BigEndian(p + 26, 4));
    return true;
}

}  // namespace bitsync
