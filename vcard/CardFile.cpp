/*
 * Turns the text of a virtual-card file into card descriptions. ReadCardFile loads the file and
 * passes its text to ParseCardText, where a Parser goes through it line by line, checks each
 * setting as it is read and keeps it in the open section. The next [card] header or the end of the
 * text closes that section: the kept settings are laid over DefaultCard and the card is appended
 * to the result. The first fault ends the parse and drops the cards already built. A Parser serves
 * one text only, because its result is moved out at the end.
 */
#include "vcard/CardFile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/AsciiCase.h"
#include "platform/Paths.h"

namespace vcard {

// cardNumber counts from 0; FinishSection passes the number of cards already finished.
CardDescription DefaultCard(int cardNumber, int channels) {
    CardDescription card;
    card.channels = channels;
    // Cards 0 to 15 get interrupts 10 to 25, so no two default cards share a number.
    card.interruptNumber = static_cast<std::uint32_t>(10 + cardNumber);
    // Copies of the description's initial ids: a later change to card.device or card.vendor does
    // not reach words 0 and 1, which only bridge-eeprom can alter.
    card.bridgeEeprom[0] = card.device;
    card.bridgeEeprom[1] = card.vendor;
    // Words 10-12: the flat (normal) EEPROM mode, two channels or one.
    card.bridgeEeprom[10] = channels == 2 ? 0xFFFC : 0xFFFE;
    card.bridgeEeprom[11] = 8;
    card.bridgeEeprom[12] = 0;
    card.bridgeEeprom[62] = 0x0100;  // revision 100, BCD
    // Serial: the card's number from 1, BCD.
    const int serial = (cardNumber + 1) % 10000;
    // One decimal digit per four bits: card number 11 has serial 12 and gives 0x0012. The
    // remainder above keeps the serial to the four digits that fit in a word.
    card.bridgeEeprom[63] = static_cast<std::uint16_t>(
        (serial / 1000) << 12 | (serial / 100 % 10) << 8 | (serial / 10 % 10) << 4 | serial % 10);
    // The channel-b-signature setting can still replace or remove this.
    if (channels == 2) card.channelBSignature = "ORVA";
    return card;
}

namespace {

constexpr char kDefaultFile[] = "\\SYSTEM\\HARDWARECONFIGURATION\\VirtualCards.txt";
constexpr std::uint32_t kMaxBitRate = 33'000'000;

// A carriage return counts as blank, so lines ending in CR LF parse like plain ones; the newline
// itself is already gone after getline. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Decimal, or hexadecimal after "0x"; the whole text must be the number.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint32_t& value) {
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x and
    // is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    std::uint64_t parsed = 0;
    // from_chars skips no blanks and, for an unsigned type, accepts no sign, so "-1" and "+1" both
    // fail.
    const auto [end, error] = std::from_chars(first, last, parsed, hex ? 16 : 10);
    // Parsing in 64 bits lets 0x100000000 be compared with max before it is narrowed, rather than
    // wrapping to 0. On failure value keeps what it held.
    if (error != std::errc() || end != last || first == last || parsed > max) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// The keys are lower case, so callers lower the text before looking it up. A new name also has to
// go into the error message in CheckValue.
const std::map<std::string, DaughterKind>& DaughterNames() {
    static const std::map<std::string, DaughterKind> names = {
        {"none", DaughterKind::None},
        {"pell-v1-10", DaughterKind::PellV1_10},
        {"pell-v1-20", DaughterKind::PellV1_20},
        {"pell-v2-10", DaughterKind::PellV2_10},
        {"pell-v2-20", DaughterKind::PellV2_20},
        {"wend", DaughterKind::Wend},
        {"tarn", DaughterKind::Tarn},
    };
    return names;
}

// The settings of one [card] section, applied over the defaults for its
// channel count when the section ends (so key order does not matter).
struct Section {
    // Kept apart from values because DefaultCard needs it before any other setting is applied.
    int channels = 1;
    // A repeated key keeps its last value.
    std::map<std::string, std::string> values;       // key -> value, for the plain keys
    std::map<std::size_t, std::uint16_t> eeprom[3];  // bridge, channel A, channel B
};

class Parser {
  public:
    CardFileResult Run(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Blank and comment lines count too, so the number matches what an editor shows.
            ++lineNumber_;
            if (!ParseLine(Trim(line))) return Failure();
        }
        // No header follows the last section, so it is closed here; text without any [card] ends
        // as a success with no cards.
        if (section_ && !FinishSection()) return Failure();
        result_.ok = true;
        return std::move(result_);
    }

  private:
    // Keeps the error text but empties the card list, so a caller never gets the cards that came
    // before the fault.
    CardFileResult Failure() {
        result_.ok = false;
        result_.cards.clear();
        return std::move(result_);
    }

    // Returns false so that a check can record its reason and give up in one statement.
    bool Fail(const std::string& why) {
        result_.error = "line " + std::to_string(lineNumber_) + ": " + why;
        return false;
    }

    bool ParseLine(const std::string& line) {
        // A comment mark counts only at the start of a line; later in the line it is part of the
        // value.
        if (line.empty() || line[0] == '#' || line[0] == ';') return true;
        if (line.front() == '[') {
            if (platform::AsciiLowered(line) != "[card]") return Fail("unknown section " + line);
            // The open section must be finished before the count is tested, since that is what
            // appends its card. A seventeenth header thus finds 16 cards and fails.
            if (section_ && !FinishSection()) return false;
            if (result_.cards.size() >= kMaxVirtualCards)
                return Fail("more than " + std::to_string(kMaxVirtualCards) + " cards");
            section_ = Section{};
            return true;
        }
        // Only the first equals sign splits the line: "bridge-eeprom = 10=0xFFFC 11=8" leaves
        // "10=0xFFFC 11=8" as the value.
        const auto equals = line.find('=');
        if (equals == std::string::npos) return Fail("expected 'key = value'");
        if (!section_) return Fail("a key before the first [card]");
        return Setting(platform::AsciiLowered(Trim(line.substr(0, equals))),
                       Trim(line.substr(equals + 1)));
    }

    bool Setting(const std::string& key, const std::string& value) {
        static const char* const kEepromKeys[] = {"bridge-eeprom", "channel-a-eeprom",
                                                  "channel-b-eeprom"};
        // The position in this list is also the index into Section::eeprom, so both must keep the
        // same order.
        for (int i = 0; i < 3; ++i) {
            if (key == kEepromKeys[i]) return EepromWords(i, value);
        }
        if (key == "channels") {
            std::uint32_t channels = 0;
            if (!ParseNumber(value, 2, channels) || channels < 1)
                return Fail("channels must be 1 or 2");
            section_->channels = static_cast<int>(channels);
            return true;
        }
        static const char* const kPlainKeys[] = {
            "interrupt",    "vendor",     "device",  "sub-vendor",
            "frame-memory", "revision",   "serial",  "channel-b-signature",
            "daughter-a",   "daughter-b", "bit-rate"};
        if (std::find(std::begin(kPlainKeys), std::end(kPlainKeys), key) == std::end(kPlainKeys))
            return Fail("unknown key '" + key + "'");
        // CheckValue takes a key it has no test for as a daughter name, so unknown keys have to be
        // turned away first.
        if (!CheckValue(key, value)) return false;
        // Stored as text and parsed again in FinishSection; the limits there must match those in
        // CheckValue, or an accepted value would be silently passed over.
        section_->values[key] = value;
        return true;
    }

    // Checked as read, so the error names the right line.
    bool CheckValue(const std::string& key, const std::string& value) {
        std::uint32_t number = 0;
        if (key == "interrupt") {
            if (platform::AsciiLowered(value) == "none" || ParseNumber(value, 0xFE, number))
                return true;
            return Fail("interrupt must be a number 0-254 or none");
        }
        if (key == "vendor" || key == "device" || key == "revision" || key == "serial") {
            if (ParseNumber(value, 0xFFFF, number)) return true;
            return Fail(key + " must be a 16-bit number");
        }
        if (key == "sub-vendor") {
            if (ParseNumber(value, 0xFFFFFFFF, number)) return true;
            return Fail("sub-vendor must be a 32-bit number");
        }
        if (key == "frame-memory") {
            if (platform::AsciiLowered(value) == "yes" || platform::AsciiLowered(value) == "no")
                return true;
            return Fail("frame-memory must be yes or no");
        }
        if (key == "bit-rate") {
            if (ParseNumber(value, kMaxBitRate, number)) return true;
            return Fail("bit-rate must be a number of bits per second, 0-33000000");
        }
        if (key == "channel-b-signature") {
            // With its terminating zero the text then fills at most 64 bytes. An empty value
            // passes.
            if (value.size() < 64) return true;
            return Fail("channel-b-signature is longer than 63 characters");
        }
        // Only daughter-a and daughter-b get this far.
        if (DaughterNames().count(platform::AsciiLowered(value)) != 0) return true;
        return Fail(key +
                    " must be one of none, pell-v1-10, pell-v1-20, pell-v2-10, pell-v2-20, "
                    "wend, tarn");
    }

    bool EepromWords(int which, const std::string& value) {
        // Word numbers are limited to words - 1, which is what keeps the array writes in
        // FinishSection within bounds.
        const std::size_t words = which == 0 ? kBridgeEepromWords : kChannelEepromWords;
        std::istringstream pairs(value);
        std::string pair;
        // Pairs are split at blanks, so "10 = 5" fails at "10", while an empty value sets no words
        // and is accepted.
        while (pairs >> pair) {
            const auto equals = pair.find('=');
            std::uint32_t word = 0;
            std::uint32_t data = 0;
            if (equals == std::string::npos ||
                !ParseNumber(pair.substr(0, equals), words - 1, word) ||
                !ParseNumber(pair.substr(equals + 1), 0xFFFF, data))
                return Fail("expected word=value pairs (words 0-" + std::to_string(words - 1) +
                            ", values 0-0xFFFF), not '" + pair + "'");
            section_->eeprom[which][word] = static_cast<std::uint16_t>(data);
        }
        return true;
    }

    bool FinishSection() {
        const Section& s = *section_;
        CardDescription card = DefaultCard(static_cast<int>(result_.cards.size()), s.channels);
        std::uint32_t number = 0;
        // The map runs in key order, not file order; that is harmless because no two of these keys
        // set the same field.
        for (const auto& [key, value] : s.values) {
            if (key == "interrupt") {
                // Cleared first, so that "none", which ParseNumber refuses, leaves the card
                // without an interrupt.
                card.interruptNumber.reset();
                if (ParseNumber(value, 0xFE, number)) card.interruptNumber = number;
            } else if (key == "vendor" && ParseNumber(value, 0xFFFF, number)) {
                card.vendor = static_cast<std::uint16_t>(number);
            } else if (key == "device" && ParseNumber(value, 0xFFFF, number)) {
                card.device = static_cast<std::uint16_t>(number);
            } else if (key == "sub-vendor" && ParseNumber(value, 0xFFFFFFFF, number)) {
                card.subVendorWord = number;
            } else if (key == "frame-memory") {
                card.frameMemory = platform::AsciiLowered(value) == "yes";
            } else if (key == "revision" && ParseNumber(value, 0xFFFF, number)) {
                card.bridgeEeprom[62] = static_cast<std::uint16_t>(number);
            } else if (key == "serial" && ParseNumber(value, 0xFFFF, number)) {
                card.bridgeEeprom[63] = static_cast<std::uint16_t>(number);
            } else if (key == "channel-b-signature") {
                card.channelBSignature.reset();
                if (platform::AsciiLowered(value) != "none") card.channelBSignature = value;
            } else if (key == "daughter-a" || key == "daughter-b") {
                // The lookup cannot throw, as CheckValue let through only names in the map.
                card.daughters[key == "daughter-a" ? 0 : 1] =
                    DaughterNames().at(platform::AsciiLowered(value));
            } else if (key == "bit-rate" && ParseNumber(value, kMaxBitRate, number)) {
                card.bitRate = number;
            }
        }
        // Applied after the plain keys, so a word given outright wins: revision = 0x0200 with
        // bridge-eeprom = 62=0x0300 leaves 0x0300 in word 62.
        for (const auto& [word, data] : s.eeprom[0]) card.bridgeEeprom[word] = data;
        for (int channel = 0; channel < kMaxChannels; ++channel) {
            for (const auto& [word, data] : s.eeprom[1 + channel])
                card.channelEeprom[channel][word] = data;
        }
        result_.cards.push_back(card);
        // s refers into section_, so it must not be used after this.
        section_.reset();
        return true;
    }

    CardFileResult result_;
    std::optional<Section> section_;
    int lineNumber_ = 0;
};

}  // namespace

std::string CardFilePath() {
    const char* chosen = std::getenv("ORVANE_VCARD_FILE");
    // A variable that is set but empty counts as not set.
    if (chosen != nullptr && *chosen != '\0') return platform::ResolveExistingPath(chosen);
    return platform::ResolveExistingPath(kDefaultFile);
}

CardFileResult ParseCardText(const std::string& text) { return Parser().Run(text); }

CardFileResult ReadCardFile(const std::string& path) {
    // Binary mode leaves the line ends as they are; Trim removes the carriage returns.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        CardFileResult none;
        // Tells a file that exists but will not open from one that is missing; the latter returns
        // the default result, ok with no cards.
        if (platform::FileExists(path)) {
            none.ok = false;
            none.error = "cannot read " + path;
        }
        return none;
    }
    std::ostringstream text;
    text << file.rdbuf();
    CardFileResult result = ParseCardText(text.str());
    // Gives "path: line N: why".
    if (!result.ok) result.error = path + ": " + result.error;
    return result;
}

}  // namespace vcard
