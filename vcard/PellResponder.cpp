/*
 * Takes one whole command at a time and either changes the stored settings or builds a status
 * reply from them. Answer sorts by the first byte: setup and FSP commands change state and return
 * nothing, while two-byte requests go to StatusReply. What a setup stored thus shows in later
 * replies, as when its digit bytes come back as the bit rate. An empty answer also stands for a
 * command that is not recognised.
 */
#include "vcard/PellResponder.h"

#include <array>

namespace vcard {

namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kSetupStart = 0x00;
constexpr std::uint8_t kFspOn = 5;
constexpr std::uint8_t kFspOff = 6;
constexpr std::size_t kFspOnLength = 14;

constexpr std::uint8_t kFirstRequest = 224;
constexpr std::uint8_t kLastRequest = 238;

// Bit-rate digit bytes: the high nibble names the decimal place (0x9 the
// tens of millions, then 0x1 to 0x7 down to the units).
constexpr std::array<std::uint8_t, 8> kDigitNibbles = {0x9, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7};

// These kinds get extra bytes in replies 229 and 238 and a different last byte in 230.
bool SecondGeneration(int kind) { return kind == 3 || kind == 4; }

// Most significant digit first, with leading zeros: 5,000,000 gives 0 5 0 0 0 0 0 0. Digits above
// the tens of millions are dropped.
std::array<std::uint8_t, 8> Digits(std::uint32_t value) {
    std::array<std::uint8_t, 8> digits{};
    for (int place = 7; place >= 0; --place) {
        digits[static_cast<std::size_t>(place)] = static_cast<std::uint8_t>(value % 10);
        value /= 10;
    }
    return digits;
}

}  // namespace

// Only the command that starts with 5 has its length told by its first byte; any other first byte
// gives 0.
std::size_t PellResponder::CommandLength(std::uint8_t first) {
    return first == kFspOn ? kFspOnLength : 0;
}

std::vector<std::uint8_t> PellResponder::Answer(int kind,
                                                const std::vector<std::uint8_t>& command) {
    if (command.empty()) return {};
    const std::uint8_t first = command.front();
    if (first == kSetupStart) {
        TakeSetup(command);
        return {};
    }
    if (first == kFspOn) {
        TakeFsp(command);
        return {};
    }
    if (first == kFspOff && command.size() == 2) {
        fspOn_ = false;
        return {};
    }
    if (command.size() == 2 && first >= kFirstRequest && first <= kLastRequest)
        return StatusReply(kind, first);
    return {};
}

// Each byte of a setup stands for itself, so the order does not matter.
void PellResponder::TakeSetup(const std::vector<std::uint8_t>& command) {
    // Starts from the present rate, so places the setup does not name keep their digits: at
    // 5,000,000 the byte 0x12 alone gives 2,000,000.
    std::array<std::uint8_t, 8> digits = Digits(bitRate_);
    for (std::size_t i = 1; i < command.size(); ++i) {
        const std::uint8_t byte = command[i];
        const std::uint8_t high = byte >> 4;
        const std::uint8_t low = byte & 0x0F;
        bool digit = false;
        for (std::size_t place = 0; place < kDigitNibbles.size(); ++place) {
            if (high == kDigitNibbles[place] && low <= 9) {
                digits[place] = low;
                digit = true;
            }
        }
        // The digit nibbles do not occur in the settings below, so the two groups cannot clash. A
        // byte that fits neither, such as the line feed 0x0A, changes nothing.
        if (digit) continue;
        if (byte >= 0x81 && byte <= 0x8F) loopBandwidthByte_ = byte;
        // The 0xD0 row is shared: up to 0xDD it belongs to the input code, while 0xDE and 0xDF
        // belong to the output code.
        if ((byte >= 0xA0 && byte <= 0xAF) || (byte >= 0xD0 && byte <= 0xDD)) inputCodeByte_ = byte;
        if ((byte >= 0xB0 && byte <= 0xBF) || byte == 0xDE || byte == 0xDF) outputCodeByte_ = byte;
        if (byte == 0x08 || byte == 0x09) bitDecisionDetector_ = byte == 0x09;
        if (byte == 0x04 || byte == 0x0E) quickReact_ = byte == 0x0E;
        if (byte == 0xC0 || byte == 0xC1) startupAutoTest_ = byte == 0xC1;
        // Two bytes, 0xCA and 0xCE, switch this on; only 0xCD switches it off.
        if (byte == 0xCA || byte == 0xCE || byte == 0xCD) berTesting_ = byte != 0xCD;
    }
    bitRate_ = 0;
    for (std::uint8_t d : digits) bitRate_ = bitRate_ * 10 + d;
}

void PellResponder::TakeFsp(const std::vector<std::uint8_t>& command) {
    // A command of the wrong length or without the closing line feed leaves the state as it was.
    // The bytes between are not kept.
    if (command.size() != kFspOnLength || command.back() != kLineFeed) return;
    fspOn_ = true;
    // The count restarts even if FSP was already on.
    fspCount_ = 0;
}

std::vector<std::uint8_t> PellResponder::StatusReply(int kind, std::uint8_t request) {
    const bool locked = lockBits_ == 0x03;
    // Each reply opens with the request's own byte and a zero; the cases append the rest.
    std::vector<std::uint8_t> reply = {request, 0};
    auto add = [&reply](std::initializer_list<std::uint8_t> bytes) {
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    };
    switch (request) {
        case 233:
            for (std::uint8_t d : Digits(bitRate_))
                reply.push_back(static_cast<std::uint8_t>('0' + d));
            break;
        case 234:
            add({inputCodeByte_});
            break;
        case 235:
            add({outputCodeByte_});
            break;
        case 236:
            add({loopBandwidthByte_});
            break;
        case 224:
            // Settings fill bits 0 to 4 and the lock bits go to 6 and 7: quick react alone with
            // both lock bits set gives 0xC1.
            add({static_cast<std::uint8_t>(
                (quickReact_ ? 0x01 : 0) | (bitDecisionDetector_ ? 0x02 : 0) |
                (berTesting_ ? 0x04 : 0) | (startupAutoTest_ ? 0x08 : 0) | (fspOn_ ? 0x10 : 0) |
                (lockBits_ << 6))});
            break;
        case 228:
            add({static_cast<std::uint8_t>(locked ? 1 : 0),
                 static_cast<std::uint8_t>(lockBits_ & 0x01), 0});
            break;
        case 226:
            // Low byte first: 5,000,000 is 0x4C4B40 and goes out as 40 4B 4C 00.
            add({static_cast<std::uint8_t>(bitRate_), static_cast<std::uint8_t>(bitRate_ >> 8),
                 static_cast<std::uint8_t>(bitRate_ >> 16),
                 static_cast<std::uint8_t>(bitRate_ >> 24)});
            break;
        case 227: {
            // Unlocked, 1000 is 0x3E8 and goes out as E8 03 00.
            const std::uint32_t errors = locked ? 0 : 1000;
            add({static_cast<std::uint8_t>(errors), static_cast<std::uint8_t>(errors >> 8),
                 static_cast<std::uint8_t>(errors >> 16)});
            break;
        }
        case 231:
            add({'+', '0', '.', '0', 'k', 'H', 'z'});
            break;
        case 229:
            add({'1', '2', '.', '5', ' ', 'd', 'B'});
            if (SecondGeneration(kind)) {
                // Asking is what moves the count, so the first reply after FSP is switched on
                // carries 1. It goes out high byte first, unlike the numbers in 226 and 227.
                if (fspOn_) ++fspCount_;
                add({static_cast<std::uint8_t>(fspCount_ >> 8),
                     static_cast<std::uint8_t>(fspCount_)});
            }
            break;
        case 230:
            // The last byte is the character '1' or a plain zero byte, not the character '0'.
            add({'1', '.', '2', '5', '0', 'V',
                 static_cast<std::uint8_t>(SecondGeneration(kind) ? '1' : 0)});
            break;
        case 238:
            if (locked)
                add({90, 85, 80});
            else
                add({10, 10, 10});
            add({0});
            if (SecondGeneration(kind)) {
                // Follows the zero byte, so a locked reply ends in 90 85 80 0 20 20 20 20.
                const std::uint8_t share = locked ? 20 : 1;
                add({share, share, share, share});
            }
            break;
        default:
            // 225 and 237 are no requests; 232 is the firmware version
            // request, which the daughter card answers itself.
            return {};
    }
    return reply;
}

}  // namespace vcard
