/*
 * Translates a setup record into the byte sequence for the device without doing any I/O.
 * BuildSetupCommands appends to a fixed-size result through CommandWriter, and the firmware
 * version and the extended-options flag decide which bytes are included. The FSP command has a
 * fixed layout instead; its caller first checks the numbers with ValidFspArguments and left-aligns
 * the pattern with AlignFspPattern.
 */
#include "driver/daughter/PellCommands.h"

#include <algorithm>

#include "driver/daughter/DaughterCard.h"

namespace driver {

namespace {

constexpr std::uint8_t kModeByte = 2;
// Prefix of the RNRZ-9 code bytes.
constexpr std::uint8_t kRnrzPrefix = 7;

// Bytes of the eight decimal places, tens of millions first.
constexpr std::array<std::uint8_t, 8> kDigitBases = {0x90, 0x10, 0x20, 0x30,
                                                     0x40, 0x50, 0x60, 0x70};

// Indexed by loop-bandwidth code. DecodeLoopBandwidth lists the first seven bytes in the same
// order to turn them back into codes, so the two tables must change together.
constexpr std::array<std::uint8_t, 8> kLoopBandwidthBytes = {0x8B, 0x88, 0x85, 0x82,
                                                             0x81, 0x8F, 0x8E, 0x8D};

// Upper bounds (exclusive) of the bit rates each loop-bandwidth code suits.
struct BandwidthStep {
    std::uint32_t below;
    std::int32_t code;
};
// Must stay in ascending order, because the first bound above the rate wins: 1,000,000 passes the
// first two bounds and gets code 2.
constexpr BandwidthStep kBandwidthSteps[] = {
    {400'010, 0}, {800'010, 1}, {1'600'100, 2}, {3'200'100, 3}, {5'000'100, 4}, {10'001'000, 5},
};
constexpr std::uint32_t kWidestBandwidthLimit = 25'000'000;

// Appends within the bounds of the result arrays and silently drops what does not fit. The longest
// sequence built here is 28 bytes, well under 64, but the four possible notes fill their array, so
// a fifth needs a larger one.
class CommandWriter {
  public:
    explicit CommandWriter(PellSetupCommands& out) : out_(out) {}
    void Add(std::uint8_t byte) {
        if (out_.count < out_.bytes.size()) out_.bytes[out_.count++] = byte;
    }
    void Note(const char* text) {
        if (out_.noteCount < out_.notes.size()) out_.notes[out_.noteCount++] = text;
    }

  private:
    PellSetupCommands& out_;
};

// Codes 0-15 and 16-29 map to two separate byte ranges, for example 20 to 0xD4. Codes 30 and 31
// need the prefix and newer firmware; a code that matches no branch adds no byte.
void AddInputCode(CommandWriter& out, std::uint32_t code, bool extras) {
    if (code <= 15) {
        out.Add(static_cast<std::uint8_t>(0xA0 + code));
    } else if (code <= 29) {
        out.Add(static_cast<std::uint8_t>(0xD0 + (code - 16)));
    } else if (extras && code == 30) {
        out.Add(kRnrzPrefix);
        out.Add(0xD1);
        out.Note("RNRZ-9 Input Code Set");
    } else if (extras && code == 31) {
        out.Add(kRnrzPrefix);
        out.Add(0xDD);
        out.Note("INV_RNRZ-9 Input Code Set");
    }
}

// The prefix is what separates code 18 from code 17, since both end in 0xDF.
void AddOutputCode(CommandWriter& out, std::uint32_t code, bool extras) {
    if (code <= 15) {
        out.Add(static_cast<std::uint8_t>(0xB0 + code));
    } else if (code == 16) {
        out.Add(0xDE);
    } else if (code == 17) {
        out.Add(0xDF);
    } else if (extras && code == 18) {
        out.Add(kRnrzPrefix);
        out.Add(0xDF);
        out.Note("RNRZ-9 Output Code Set");
    }
}

// The self-test, pattern, BER and known-error choices send a byte for either state, while the four
// output-disable options add one only when set. ExtBerMode counts only while BER testing is
// enabled.
void AddExtendedOptions(CommandWriter& out, const setup::BitsyncSetupRecord& setup) {
    out.Add(setup.StartupAutoTestEnabled ? 0xC1 : 0xC0);
    out.Add(setup.Pattern15Bit ? 0xC3 : 0xC2);
    out.Add(0xC8);
    if (setup.NrzlDcOutputDisabledAtSymbolUnlock) out.Add(0xC4);
    if (setup.NrzlDcOutputDisabledAtEsNo5Db) out.Add(0xC5);
    if (setup.PcmEncoderOutputDisabledAtSymbolUnlock) out.Add(0xC6);
    if (setup.PcmEncoderOutputDisabledAtEsNo5Db) out.Add(0xC7);
    if (setup.BerTestingEnabled)
        out.Add(setup.ExtBerMode ? 0xCA : 0xCE);
    else
        out.Add(0xCD);
    out.Add(setup.KnownErrorMode ? 0xCC : 0xCB);
}

}  // namespace

std::uint8_t LoopBandwidthByte(std::int32_t code) {
    // The range is tested while the code is still signed; a negative code cast to size_t would
    // index far outside the table.
    if (code < 0 || code >= static_cast<std::int32_t>(kLoopBandwidthBytes.size()))
        return kLoopBandwidthBytes[3];
    return kLoopBandwidthBytes[static_cast<std::size_t>(code)];
}

std::int32_t DefaultLoopBandwidth(std::uint32_t bitRate) {
    for (const BandwidthStep& step : kBandwidthSteps) {
        if (bitRate < step.below) return step.code;
    }
    // This bound is inclusive, unlike those in the table: 25,000,000 still gives 6, and any higher
    // rate gives 0.
    return bitRate <= kWidestBandwidthLimit ? 6 : 0;
}

PellSetupCommands BuildSetupCommands(const setup::BitsyncSetupRecord& setup,
                                     std::uint32_t firmwareVersion, bool extendedOptions) {
    PellSetupCommands commands;
    CommandWriter out(commands);
    const bool extras = firmwareVersion >= kPellExtrasFirmware;
    out.Add(0);
    if (extras) out.Add(kModeByte);

    std::uint32_t rate = std::min(setup.BitRate, kPellMaxBitRate);
    std::array<std::uint8_t, 8> digits{};
    // Digits are split off from the right, and the test before the decrement ends the loop after
    // place 0 although the index is unsigned. A rate of 5,000,000 gives digits 0, 5 and six zeros,
    // sent as 0x90, 0x15, 0x20 and on to 0x70.
    for (std::size_t place = digits.size(); place-- > 0;) {
        digits[place] = static_cast<std::uint8_t>(rate % 10);
        rate /= 10;
    }
    for (std::size_t place = 0; place < digits.size(); ++place)
        out.Add(static_cast<std::uint8_t>(kDigitBases[place] + digits[place]));

    out.Add(LoopBandwidthByte(setup.LoopBandwidth));
    AddInputCode(out, setup.InputCode, extras);
    AddOutputCode(out, setup.OutputCode, extras);
    out.Add(setup.BitDecisionDetector ? 9 : 8);
    if (extendedOptions) AddExtendedOptions(out, setup);
    if (setup.QuickReactMode) {
        out.Add(14);
        out.Note("Quick React Mode Set");
    } else {
        out.Add(4);
        out.Note("Quick React Mode NOT Set");
    }
    if (extras) {
        out.Add(setup.Do90DegClkOut ? 1 : 0);
        out.Note(setup.Do90DegClkOut ? "90 Deg Output Clock Set" : "0 Deg Output Clock Set");
    }
    out.Add(kDaughterCommandEnd);
    return commands;
}

std::uint64_t AlignFspPattern(std::uint32_t high, std::uint32_t low) {
    std::uint64_t pattern = static_cast<std::uint64_t>(high) << 32 | low;
    // Without this exit an all-zero pattern would shift forever. With high 0 and low 0xEB90, the
    // loop shifts 48 places to 0xEB90000000000000.
    if (pattern == 0) return 0;
    while ((pattern & (std::uint64_t{1} << 63)) == 0) pattern <<= 1;
    return pattern;
}

// The limits also keep each value within its command field: one byte each for length and
// tolerance, two for bits per frame.
bool ValidFspArguments(std::uint32_t bitsPerFrame, std::uint32_t fspLength,
                       std::uint32_t tolerance) {
    return fspLength >= 1 && fspLength <= kPellMaxFspLength && tolerance <= kPellMaxFspTolerance &&
           bitsPerFrame >= fspLength && bitsPerFrame <= kPellMaxBitsPerFrame;
}

std::array<std::uint8_t, kPellFspCommandBytes> BuildFspOnCommand(std::uint32_t bitsPerFrame,
                                                                 std::uint32_t fspLength,
                                                                 std::uint32_t tolerance,
                                                                 std::uint64_t alignedPattern) {
    std::array<std::uint8_t, kPellFspCommandBytes> command{};
    command[0] = kPellFspOnCommand;
    for (int i = 0; i < 8; ++i)
        command[static_cast<std::size_t>(1 + i)] =
            static_cast<std::uint8_t>(alignedPattern >> (56 - 8 * i));
    command[9] = static_cast<std::uint8_t>(fspLength);
    command[10] = static_cast<std::uint8_t>(tolerance);
    // High byte first: 1000 bits per frame is sent as 0x03, 0xE8.
    command[11] = static_cast<std::uint8_t>(bitsPerFrame >> 8);
    command[12] = static_cast<std::uint8_t>(bitsPerFrame);
    command[13] = kDaughterCommandEnd;
    return command;
}

}  // namespace driver
