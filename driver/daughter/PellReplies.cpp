/*
 * Turns raw reply bytes into fields of PellStatus. A table gives each request its reply length per
 * device generation and its decoder; callers size the transaction with PellReplyLength, and
 * DecodePellReply checks that length before dispatching, so the decoders index the reply without
 * checks of their own. Some decoders depend on earlier replies: the signal voltage needs the
 * firmware flag from the built-in test, and the FSP count needs the FSP state. Nothing here locks,
 * so the caller guards the status it passes.
 */
#include "driver/daughter/PellReplies.h"

#include <algorithm>

#include "driver/daughter/DaughterCard.h"

namespace driver {

namespace {

constexpr std::size_t kData = 2;  // the first data byte of a reply
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kNewFirmwareVersionStatus = 69;
constexpr std::uint8_t kMaxQuality = 100;

using Decoder = bool (*)(std::span<const std::uint8_t> reply, std::int32_t kind, PellStatus& status,
                         std::uint8_t* rawByte);

struct RequestEntry {
    PellRequest request;
    std::size_t length;                  // kinds 1 and 2
    std::size_t secondGenerationLength;  // kinds 3 and 4
    Decoder decode;
};

// Bytes from `first` up to `last` (exclusive) or the first control byte.
void CopyText(std::span<const std::uint8_t> reply, std::size_t first, std::size_t last,
              std::array<char, kPellStatusTextBytes>& text) {
    text.fill(0);
    std::size_t at = 0;
    // The test on at + 1 keeps the last character zero, so the text stays terminated however long
    // the reply is.
    for (std::size_t i = first; i < last && i < reply.size() && at + 1 < text.size(); ++i) {
        if (reply[i] < kFirstPrintable) break;
        text[at++] = static_cast<char>(reply[i]);
    }
}

bool DecodeBitRate(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                   std::uint8_t*) {
    std::uint32_t rate = 0;
    for (std::size_t i = kData; i < kData + 8; ++i) {
        // The low half of each byte is the digit, so 0x15 counts as 5 whichever decimal place it
        // stands for. A digit above 9 rejects the whole reply before the cached rate is touched.
        const std::uint8_t digit = reply[i] & 0x0F;
        if (digit > 9) return false;
        rate = rate * 10 + digit;
    }
    status.bitRate = rate;
    return true;
}

bool DecodeInputCode(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                     std::uint8_t* rawByte) {
    const std::uint8_t byte = reply[kData];
    // Reverses the single-byte forms of AddInputCode: 0xD4 becomes 4 + 16 = 20. Any other byte
    // leaves the cached code alone and is handed back raw.
    if (byte >= 0xA0 && byte <= 0xAF) {
        status.inputCode = byte - 0xA0u;
    } else if (byte >= 0xD0 && byte <= 0xDD) {
        status.inputCode = byte - 0xD0u + 16;
    } else {
        if (rawByte != nullptr) *rawByte = byte;
        return false;
    }
    return true;
}

bool DecodeOutputCode(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                      std::uint8_t* rawByte) {
    const std::uint8_t byte = reply[kData];
    if (byte >= 0xB0 && byte <= 0xBF) {
        status.outputCode = byte - 0xB0u;
    } else if (byte == 0xDE || byte == 0xDF) {
        // The two bytes give codes 16 and 17, as AddOutputCode sends them.
        status.outputCode = byte - 0xDEu + 16;
    } else {
        if (rawByte != nullptr) *rawByte = byte;
        return false;
    }
    return true;
}

bool DecodeLoopBandwidth(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                         std::uint8_t*) {
    static constexpr std::uint8_t kCodes[] = {0x8B, 0x88, 0x85, 0x82, 0x81, 0x8F, 0x8E};
    // The mask drops bits 4 to 6 before the lookup, so 0x9B matches 0x8B and gives 0. A byte not
    // in the list gives the end position, 7, which is also the code that LoopBandwidthByte sends
    // as 0x8D.
    const auto byte = static_cast<std::uint8_t>(reply[kData] & 0x8F);
    const auto* found = std::find(std::begin(kCodes), std::end(kCodes), byte);
    status.loopBandwidth = static_cast<std::uint8_t>(found - std::begin(kCodes));  // 7: other
    return true;
}

bool DecodeOptionFlags(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                       std::uint8_t*) {
    const std::uint8_t byte = reply[kData];
    auto bit = [byte](int n) { return static_cast<std::uint8_t>((byte >> n) & 1); };
    for (int n = 0; n < 5; ++n) status.optionFlags[static_cast<std::size_t>(n)] = bit(n);
    // Bit 5 counts only together with bit 4, and bit 7 only with bit 6: 0x70 gives 1, 1, 0, while
    // 0x20 alone gives three zeros.
    status.fspFlags = {static_cast<std::uint8_t>(bit(5) & bit(4)), bit(6),
                       static_cast<std::uint8_t>(bit(7) & bit(6))};
    return true;
}

bool DecodeLinkFlags(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                     std::uint8_t*) {
    for (std::size_t i = 0; i < status.linkFlags.size(); ++i)
        status.linkFlags[i] = reply[kData + i] & 1;
    return true;
}

bool DecodeLinkBitCount(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                        std::uint8_t*) {
    std::uint32_t value = 0;
    // Low byte first: 0x10, 0x27, 0, 0 gives 10,000. The top two bits of the result are then
    // masked off.
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{reply[kData + i]} << (8 * i);
    status.linkBitCount = value & 0x3FFFFFFF;
    return true;
}

bool DecodeLinkErrorCount(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                          std::uint8_t*) {
    // Also low byte first, with 20 bits kept: 0x01, 0x02, 0x03 gives 0x30201.
    const std::uint32_t high = reply[3] | std::uint32_t{reply[4]} << 8;
    status.linkErrorCount = (high * 256 + reply[kData]) & 0xFFFFF;
    return true;
}

bool DecodeBuiltInTest(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                       std::uint8_t*) {
    std::copy_n(reply.begin() + kData, status.builtInTest.size(), status.builtInTest.begin());
    // The comparison is strict, so 69 itself still counts as older firmware. DecodeSignalVoltage
    // reads this flag, so its result depends on the last built-in test reply decoded.
    status.firmwareFlag = status.builtInTest[2] > kNewFirmwareVersionStatus;
    return true;
}

bool DecodeOffsetFrequency(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                           std::uint8_t*) {
    CopyText(reply, kData, 9, status.offsetFrequency);
    return true;
}

bool DecodeFspStatus(std::span<const std::uint8_t> reply, std::int32_t kind, PellStatus& status,
                     std::uint8_t*) {
    CopyText(reply, kData, 9, status.estimatedEsNo);
    // Bytes 9 and 10 exist only in the longer second-generation reply, so the kind test also
    // guards the indexing. While FSP is off the count keeps its last value.
    if (IsSecondPellGeneration(kind) && status.FspOn())
        status.fspCount = static_cast<std::uint16_t>(reply[9] << 8 | reply[10]);
    return true;
}

// The reply has nine bytes; with newer firmware its last one is the flag
// selector rather than text.
bool DecodeSignalVoltage(std::span<const std::uint8_t> reply, std::int32_t, PellStatus& status,
                         std::uint8_t*) {
    constexpr std::size_t kSelector = 8;
    const std::size_t textEnd = status.firmwareFlag ? kSelector : reply.size();
    status.signalVoltage.fill(0);
    std::size_t at = 0;
    for (std::size_t i = kData; i < textEnd && at + 1 < status.signalVoltage.size(); ++i) {
        // Control bytes are skipped here and the text goes on after them, whereas CopyText stops
        // at the first one.
        if (reply[i] >= kFirstPrintable) status.signalVoltage[at++] = static_cast<char>(reply[i]);
    }
    status.signalFlags = {};
    if (status.firmwareFlag) {
        const std::uint8_t selector = reply[kSelector];
        // A selector of '0' to '2' sets one flag; any other value leaves them all clear.
        if (selector >= '0' && selector <= '2') status.signalFlags[selector - '0'] = 1;
    }
    return true;
}

bool DecodeQuality(std::span<const std::uint8_t> reply, std::int32_t kind, PellStatus& status,
                   std::uint8_t*) {
    const bool second = IsSecondPellGeneration(kind);
    // First-generation replies end at index 5, so higher positions read as 0 instead of running
    // past the reply. The cap of 100 keeps a sum of two at 200 or less, which fits a byte and
    // cannot carry into its neighbour.
    auto at = [&](std::size_t i) -> std::uint32_t {
        if (!second && i >= 6) return 0;
        return std::min(reply[i], kMaxQuality);
    };
    std::uint32_t byte0 = at(2) + at(6);
    // For the second generation, a zero in either half voids the sum instead of letting the other
    // half stand alone.
    if (second && (at(2) == 0 || at(6) == 0)) byte0 = 0;
    const std::uint32_t byte1 = at(3) + at(7);
    const std::uint32_t byte2 = at(4) + at(8);
    // Second-generation bytes 50, 40, 30, 20 at positions 6 to 9 add up to 140 and are capped at
    // 100. For the first generation the result is 0.
    const std::uint32_t byte3 = std::min<std::uint32_t>(at(6) + at(7) + at(8) + at(9), kMaxQuality);
    status.qualityWord = byte0 | byte1 << 8 | byte2 << 16 | byte3 << 24;
    return true;
}

// Lengths include the two bytes before the data, so eight rate digits need 10. Each must cover the
// highest index its decoder reads, and the longest must fit the kPellLongestReply buffer that
// Request passes.
constexpr RequestEntry kRequests[] = {
    {PellRequest::BitRate, 10, 10, DecodeBitRate},
    {PellRequest::InputCode, 3, 3, DecodeInputCode},
    {PellRequest::OutputCode, 3, 3, DecodeOutputCode},
    {PellRequest::LoopBandwidth, 3, 3, DecodeLoopBandwidth},
    {PellRequest::OptionFlags, 3, 3, DecodeOptionFlags},
    {PellRequest::LinkFlags, 5, 5, DecodeLinkFlags},
    {PellRequest::LinkBitCount, 6, 6, DecodeLinkBitCount},
    {PellRequest::LinkErrorCount, 5, 5, DecodeLinkErrorCount},
    {PellRequest::BuiltInTest, 7, 7, DecodeBuiltInTest},
    {PellRequest::OffsetFrequency, 9, 9, DecodeOffsetFrequency},
    {PellRequest::FspStatus, 9, 11, DecodeFspStatus},
    {PellRequest::SignalVoltage, 9, 9, DecodeSignalVoltage},
    {PellRequest::Quality, 6, 10, DecodeQuality},
};

const RequestEntry* Find(PellRequest request) {
    for (const RequestEntry& entry : kRequests) {
        if (entry.request == request) return &entry;
    }
    return nullptr;
}

}  // namespace

std::size_t PellReplyLength(PellRequest request, std::int32_t kind) {
    const RequestEntry* entry = Find(request);
    if (entry == nullptr) return 0;
    return IsSecondPellGeneration(kind) ? entry->secondGenerationLength : entry->length;
}

bool DecodePellReply(PellRequest request, std::int32_t kind, std::span<const std::uint8_t> reply,
                     PellStatus& status, std::uint8_t* rawByte) {
    const RequestEntry* entry = Find(request);
    // An unknown request is refused before its length of 0 could let any reply through. A reply
    // longer than needed is accepted.
    if (entry == nullptr || reply.size() < PellReplyLength(request, kind)) return false;
    return entry->decode(reply, kind, status, rawByte);
}

std::string PellText(const std::array<char, kPellStatusTextBytes>& text) {
    // If no zero is found, the search stops at the end of the array and the whole array becomes
    // the text.
    const auto end = std::find(text.begin(), text.end(), '\0');
    return std::string(text.begin(), end);
}

}  // namespace driver
