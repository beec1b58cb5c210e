/*
 * Plays the daughter card's end of the strobe link, one byte per strobe. Strobes gather command
 * bytes until CommandComplete sees the end; Answer then picks a reply by command byte and kind,
 * and further strobes step through that reply. Whether a reply is left decides what a strobe
 * means, so the driver has to step past its last byte before a new command is heard. The behaviour
 * and its parameter alter single points of this path: lock bits, busy reads, or a reply's content
 * and length.
 */
#include "vcard/DaughterResponder.h"

namespace vcard {

namespace {

constexpr std::uint8_t kStatusBusy = 0x04;
constexpr std::uint8_t kStatusNoCard = 0x10;
constexpr std::uint8_t kStatusDataWaiting = 0x40;
constexpr std::uint8_t kControlStrobe = 0x04;
constexpr std::uint8_t kControlEnable = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;

constexpr std::uint8_t kSpecialStatus = 0xED;
constexpr std::uint8_t kFirmwareVersion = 0xE8;
constexpr std::uint8_t kEepromRead = 0xEF;
constexpr std::uint8_t kFirmwareVersionNumber = 146;
constexpr std::size_t kEepromWords = 64;
// A long command is line noise: start afresh rather than grow. A whole Pell
// setup is at most 64 bytes.
constexpr std::size_t kLongestCommand = 64;

// Kind byte and three date bytes: older Pell cards pack the date (here
// 2004-07-13), the others give year, month and day.
struct Configuration {
    std::uint8_t kindByte;
    std::uint8_t date[3];
};

Configuration ConfigurationOf(DaughterKind kind) {
    switch (kind) {
        case DaughterKind::PellV1_10:
            return {0x31, {0x6D, 0xA7, 0x05}};
        case DaughterKind::PellV1_20:
            return {0x32, {0x6D, 0xA7, 0x05}};
        case DaughterKind::PellV2_10:
            return {0x41, {0x08, 0x03, 0x14}};
        case DaughterKind::PellV2_20:
            return {0x42, {0x08, 0x03, 0x14}};
        default:
            return {0x38, {0x00, 0x00, 0x00}};
    }
}

// The rates a Pell of the kind locks to.
constexpr std::uint32_t kLowestPellRate = 10;
std::uint32_t HighestPellRate(DaughterKind kind) {
    return kind == DaughterKind::PellV1_20 || kind == DaughterKind::PellV2_20 ? 25'000'000
                                                                             : 10'000'000;
}

constexpr std::uint8_t kBothLockBits = 0x03;

}  // namespace

DaughterResponder::DaughterResponder(DaughterKind kind, std::uint32_t inputRate) : kind_(kind) {
    SetInputRate(inputRate);
}

void DaughterResponder::SetInputRate(std::uint32_t bitsPerSecond) {
    inputRate_ = bitsPerSecond;
    // LockBits depends on both the rate and the behaviour, so each of the two setters hands the
    // new value to pell_.
    pell_.SetLockBits(LockBits());
}

// A behaviour of LockBits overrides kind and rate, so even a card that is no Pell shows the
// parameter's low two bits. Otherwise both bits go together: a PellV1_10 gives 3 at 10,000,000 and
// 0 at 10,000,001, and rate 0, no signal, falls below the lowest rate.
std::uint8_t DaughterResponder::LockBits() const {
    if (behaviour_ == DaughterBehaviour::LockBits) return static_cast<std::uint8_t>(parameter_ & 3);
    const bool locked =
        IsPell() && inputRate_ >= kLowestPellRate && inputRate_ <= HighestPellRate(kind_);
    return locked ? kBothLockBits : 0;
}

bool DaughterResponder::IsPell() const {
    // Relies on the Pell kinds being consecutive in DaughterKind; a kind inserted between these
    // two would count as a Pell.
    return kind_ >= DaughterKind::PellV1_10 && kind_ <= DaughterKind::PellV2_20;
}

// Needs at least one byte in command_, which WriteControl has just pushed. A fixed length of 0
// means the command ends at a line feed; with any other length a 0x0A inside the raw bytes does
// not end it.
bool DaughterResponder::CommandComplete() const {
    std::size_t fixed = 0;
    if (IsPell()) fixed = PellResponder::CommandLength(command_.front());
    if (kind_ == DaughterKind::Wend) fixed = WendResponder::CommandLength(command_.front());
    return fixed != 0 ? command_.size() == fixed : command_.back() == kLineFeed;
}

bool DaughterResponder::Answers() const {
    return kind_ != DaughterKind::None && kind_ != DaughterKind::Tarn;
}

void DaughterResponder::SetBehaviour(DaughterBehaviour behaviour, std::uint32_t parameter) {
    behaviour_ = behaviour;
    parameter_ = parameter;
    // Any other behaviour drops stalled reads still left over. A reply already built keeps its
    // bytes.
    stalledReads_ = behaviour == DaughterBehaviour::Stalled ? parameter : 0;
    pell_.SetLockBits(LockBits());
}

std::uint8_t DaughterResponder::ReadStatus() {
    // A Tarn is fitted but speaks only on its own byte link.
    if (!Answers()) return kind_ == DaughterKind::Tarn ? 0 : kStatusNoCard;
    const auto waiting =
        static_cast<std::uint8_t>((ReplyWaiting() ? kStatusDataWaiting : 0) | LockBits());
    // Each read uses up one stall, so parameter 2 gives two busy reads and the third is clear.
    // Only the status shows it: strobes are still taken meanwhile.
    if (stalledReads_ > 0) {
        --stalledReads_;
        return kStatusBusy | waiting;
    }
    return waiting;
}

std::uint8_t DaughterResponder::ReadData() const {
    // Reading does not advance; the same byte returns until the next strobe.
    return ReplyWaiting() ? reply_[replyAt_] : 0xFF;
}

void DaughterResponder::WriteControl(std::uint8_t value) {
    // Compares with the previous control value, so a strobe held high counts once: 0x08, 0x0C,
    // 0x0C, 0x08 takes one byte. Raising the strobe without the enable bit uses up the edge, and a
    // following 0x0C does nothing.
    const bool rising = (value & kControlStrobe) != 0 && (control_ & kControlStrobe) == 0 &&
                        (value & kControlEnable) != 0;
    control_ = value;
    if (!rising || !Answers()) return;
    // The data byte is ignored here, also on the strobe that steps past the last reply byte.
    if (ReplyWaiting()) {
        ++replyAt_;
        return;
    }
    // A command of exactly 64 bytes can still complete; a 65th byte becomes the first of a new
    // command.
    if (command_.size() == kLongestCommand) command_.clear();
    command_.push_back(data_);
    if (CommandComplete()) {
        Answer();
        command_.clear();
    }
}

void DaughterResponder::Answer() {
    reply_.clear();
    replyAt_ = 0;
    // The old reply is already gone, so a silent card shows no data waiting.
    if (behaviour_ == DaughterBehaviour::Silent) return;
    // The three shared commands are tested before the kind, so they win over the Pell and Wend
    // responders. A command that nothing here matches leaves the reply empty.
    if (command_.size() == 2 && command_[0] == kSpecialStatus) {
        reply_ = ConfigurationReply();
    } else if (command_.size() == 2 && command_[0] == kFirmwareVersion) {
        reply_ = {kFirmwareVersion, 0, 0, 0, kFirmwareVersionNumber, 0, 0};
    } else if (command_.size() == 4 && command_[0] == kEepromRead) {
        reply_ = EepromReply();
    } else if (IsPell()) {
        reply_ = pell_.Answer(static_cast<int>(kind_), command_);
    } else if (kind_ == DaughterKind::Wend) {
        reply_ = wend_.Answer(command_);
    }
    // Only shortens: a reply within the limit passes unchanged, and parameter 0 leaves nothing
    // waiting.
    if (behaviour_ == DaughterBehaviour::Short && reply_.size() > parameter_)
        reply_.resize(parameter_);
}

std::vector<std::uint8_t> DaughterResponder::ConfigurationReply() const {
    const Configuration configuration = ConfigurationOf(kind_);
    const std::uint8_t kindByte = behaviour_ == DaughterBehaviour::Wrong
                                      ? static_cast<std::uint8_t>(parameter_)
                                      : configuration.kindByte;
    return {kSpecialStatus,       0, kindByte, configuration.date[0], configuration.date[1],
            configuration.date[2]};
}

// The command and address echoed, then 64 big-endian words from the word
// address (the whole EEPROM from 0 for address 0xFF); word w holds
// kind << 8 | w.
std::vector<std::uint8_t> DaughterResponder::EepromReply() const {
    const std::uint8_t address = command_[2];
    // Address 5 gives words 5 to 68. Past word 255 only the low byte of the number goes into the
    // word, so word 256 carries 0 there.
    const std::size_t first = address == 0xFF ? 0 : address;
    std::vector<std::uint8_t> reply = {command_[1], address};
    for (std::size_t i = 0; i < kEepromWords; ++i) {
        auto word =
            static_cast<std::uint16_t>(static_cast<unsigned>(kind_) << 8 | ((first + i) & 0xFF));
        // Compares the unwrapped word number, so the option word appears only for addresses 0, 1
        // and 0xFF.
        if (behaviour_ == DaughterBehaviour::OptionWord && first + i == 1)
            word = static_cast<std::uint16_t>(parameter_);
        reply.push_back(static_cast<std::uint8_t>(word >> 8));
        reply.push_back(static_cast<std::uint8_t>(word));
    }
    return reply;
}

}  // namespace vcard
