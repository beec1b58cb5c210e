/*
 * Imitates a card's registers with two byte arrays, one for what was last written and one for what
 * status reads return. Write strips the acknowledge strobes, shows the byte to the format and
 * simulator models, stores it, and then starts whatever the register triggers, such as an EEPROM
 * read or a counter latch, whose results land on the read side for later reads. Read answers the
 * signature, daughter, Tarn and lock registers from live state and takes the rest from the read
 * side, apart from the buffer control. Tests and the frame generator change that state through the
 * setters.
 */
#include "vcard/CardRegisters.h"

namespace vcard {

namespace {

constexpr std::uint8_t kEepromRead = 0x40;
constexpr std::uint8_t kClockReady = 0x80;
constexpr std::uint8_t kClockOverflow = 0x40;
// Lock status: bits 0-1 minor frame, 2-3 major frame (1 search, 2 lock), bit
// 4 clock not valid.
constexpr std::uint8_t kSearchingNoClock = 0x15;
// 2 in bits 0-1 and 2 in bits 2-3 make 0x0A with the clock bit clear; the searching value is 1, 1
// and the clock bit, 0x15.
constexpr std::uint8_t kLockedWithClock = 0x0A;

// Acknowledge strobes: (register in the channel block, bit).
struct Strobe {
    std::uint32_t reg;
    std::uint8_t bit;
};
constexpr Strobe kAcknowledgeStrobes[] = {{kBufferControlRegister, 0x01},
                                          {kSimulatorStatusRegister, 0x20}};

// The remainder folds blocks beyond the last channel back onto a channel, so the result is always
// a usable array index.
int ChannelOf(std::uint32_t offset) {
    return static_cast<int>(offset / kRegistersPerChannel) % kMaxChannels;
}

}  // namespace

CardRegisters::CardRegisters(const CardDescription& card)
    : eeproms_(card.channelEeprom), signature_(card.channelBSignature) {
    // Fills every block of the register space, not just those of the channels.
    for (std::uint32_t base = 0; base < kCardRegisterBytes; base += kRegistersPerChannel) {
        readSide_[base + kLockStatusRegister] = kSearchingNoClock;
        readSide_[base + kCapabilityRegister] = 0x40;  // extended BERT patterns
    }
    for (int channel = 0; channel < kMaxChannels; ++channel)
        daughters_[channel] = DaughterResponder(card.daughters[channel], card.bitRate);
    // Only channel A's daughter decides this; both of the Tarn's inputs start at the card's bit
    // rate.
    if (card.daughters[0] == DaughterKind::Tarn) tarn_.emplace(std::array{card.bitRate, card.bitRate});
}

void CardRegisters::SetInputRate(int channel, std::uint32_t bitsPerSecond) {
    if (channel < 0 || channel >= kMaxChannels) return;
    daughters_[channel].SetInputRate(bitsPerSecond);
    if (tarn_) tarn_->SetInputRate(channel, bitsPerSecond);
}

// Taken from the written side, so a local bus reset also turns interrupts off.
bool CardRegisters::InterruptEnabled(int channel) const {
    return (written_[channel * kRegistersPerChannel + kBufferControlRegister] &
            kBufferInterruptEnable) != 0;
}

bool CardRegisters::DecommutatorRunning(int channel) const {
    return (written_[channel * kRegistersPerChannel + kLockStatusRegister] & 0x80) != 0;
}

void CardRegisters::SetClockCount(int channel, std::uint32_t count, bool overflow) {
    clockCount_[channel] = count & 0xFFFFFF;
    clockOverflow_[channel] = overflow;
    // Nothing in this class clears the flag again; the test's counts stay in force even after a
    // local bus reset.
    countsFromTest_[channel] = true;
}

void CardRegisters::SetReadSide(std::uint32_t offset, std::uint8_t value) {
    offset %= kCardRegisterBytes;
    readSide_[offset] = value;
    // From here on Read returns the stored lock value whether or not the channel is delivering.
    if (offset % kRegistersPerChannel == kLockStatusRegister)
        lockFromTest_[ChannelOf(offset)] = true;
}

void CardRegisters::SetDelivering(int channel, bool delivering, std::uint32_t bitRate) {
    delivering_[channel] = delivering;
    signalRate_[channel] = bitRate;
}

void CardRegisters::LatchCounters(int channel, std::uint32_t base) {
    std::uint32_t count = clockCount_[channel];
    bool overflow = clockOverflow_[channel];
    BertCounter bert = bert_[channel];
    if (!countsFromTest_[channel]) {
        // The channel's own counts: a second of its signal.
        std::uint64_t bits = 0;
        // A counting tester takes precedence over a delivered signal; with neither, the count is
        // 0.
        if (testerCounting_[channel]) {
            bits = simulators_[channel].BitRate();
        } else if (delivering_[channel]) {
            bits = signalRate_[channel];
        }
        // The counter has 24 bits: at 20,000,000 bits per second it reads 3,222,784 with the
        // overflow bit set.
        overflow = bits > 0xFFFFFF;
        count = static_cast<std::uint32_t>(bits & 0xFFFFFF);
        bert = BertCounter{};
        // At 10,000,000 bits per second and one error in 100,000 this gives 100 errors.
        if (testerCounting_[channel] && simulators_[channel].KnownErrors())
            bert.errors = static_cast<std::uint32_t>(bits / kKnownErrorSpacing);
    }
    readSide_[base + kClockStatusRegister] =
        static_cast<std::uint8_t>(kClockReady | (overflow ? kClockOverflow : 0));
    // Low byte first: a count of 0x012345 puts 0x45, 0x23 and 0x01 into registers 5 to 7.
    readSide_[base + 5] = static_cast<std::uint8_t>(count);
    readSide_[base + 6] = static_cast<std::uint8_t>(count >> 8);
    readSide_[base + 7] = static_cast<std::uint8_t>(count >> 16);
    LatchBertCounter(bert, &readSide_[base]);
}

std::uint8_t CardRegisters::NextSignatureByte() {
    if (!signature_) return 0xFF;  // nothing answers at channel B
    // The text and its terminating zero, over and over.
    const std::size_t cycle = signature_->size() + 1;
    // "ORVA" has a cycle of five reads: O, R, V, A, 0, then O again. An empty text still has a
    // cycle of one, so the remainder never divides by zero.
    const std::size_t at = signaturePosition_++ % cycle;
    return at < signature_->size() ? static_cast<std::uint8_t>((*signature_)[at]) : 0;
}

std::uint8_t CardRegisters::Read(std::uint32_t offset) {
    offset %= kCardRegisterBytes;
    // Compared by full offset, because within its block this is register 0, which channel A has
    // too. It also makes Read change state: each read moves the signature on by one byte.
    if (offset == kSignatureRegister) return NextSignatureByte();
    const std::uint32_t reg = offset % kRegistersPerChannel;
    if (reg == kBufferControlRegister) return written_[offset];
    if (reg == kDaughterDataRegister) return daughters_[ChannelOf(offset)].ReadData();
    if (reg == kDaughterStatusRegister) return daughters_[ChannelOf(offset)].ReadStatus();
    if (tarn_ && (offset == kTarnDataRegister || offset == kTarnStatusRegister))
        return tarn_->Read(offset);
    if (reg == kLockStatusRegister && !lockFromTest_[ChannelOf(offset)])
        return delivering_[ChannelOf(offset)] ? kLockedWithClock : kSearchingNoClock;
    return readSide_[offset];
}

void CardRegisters::Write(std::uint32_t offset, std::uint8_t value) {
    offset %= kCardRegisterBytes;
    const std::uint32_t reg = offset % kRegistersPerChannel;
    const int channel = ChannelOf(offset);
    // Writing 0x81 to register 13 clears the latch and goes on as 0x80, so the strobe never shows
    // in the read-back.
    for (const Strobe& strobe : kAcknowledgeStrobes) {
        if (reg == strobe.reg && (value & strobe.bit) != 0) {
            latched_[channel] = false;
            value = static_cast<std::uint8_t>(value & ~strobe.bit);
        }
    }
    // Runs before the store below, so the block passed along still holds the register's previous
    // value.
    formats_[channel].Observe(reg, value, &written_[offset - reg]);
    simulators_[channel].Write(reg, value);
    // A pattern selected while the decommutator runs sets the tester
    // counting; the decommutator's stop ends it.
    if (reg == kBertPatternRegister && DecommutatorRunning(channel))
        testerCounting_[channel] = true;
    written_[offset] = value;
    // Tested after the store, so that it sees the run bit just written.
    if (reg == kLockStatusRegister && !DecommutatorRunning(channel))
        testerCounting_[channel] = false;
    if (reg == kDaughterDataRegister) daughters_[channel].WriteData(value);
    if (reg == kDaughterStatusRegister) daughters_[channel].WriteControl(value);
    if (tarn_ && offset < kRegistersPerChannel) tarn_->Write(offset, value);
    // Needs the stored control byte, since the word address is built from the written side.
    if (reg == kEepromControlRegister && (value & kEepromRead) != 0) ReadChannelEeprom(channel);
    if (reg == kIrigCommandRegister) irig_[channel].WriteCommand(value);
    if (reg == kIrigLatchRegister && value == 0) irig_[channel].Latch(&readSide_[offset - reg]);
    if (reg == kClockLatchRegister && value == 1) LatchCounters(channel, offset - reg);
}

// Control 0x40 | address bits 8 and up, address low byte in register 37: the
// word appears in registers 38 (low) and 39 (high) and the control reads 0
// (not busy) at once.
void CardRegisters::ReadChannelEeprom(int channel) {
    const std::uint32_t base =
        static_cast<std::uint32_t>(channel) * kRegistersPerChannel + kEepromControlRegister;
    // The mask drops the read command and bit 7: control 0x41 with address byte 0x05 selects word
    // 0x105, 261.
    const std::uint32_t word = (written_[base] & 0x3Fu) << 8 | written_[base + 1];
    // A word past the end reads as all ones.
    const std::uint16_t data = word < kChannelEepromWords ? eeproms_[channel][word] : 0xFFFF;
    readSide_[base] = 0;
    readSide_[base + 2] = static_cast<std::uint8_t>(data);
    readSide_[base + 3] = static_cast<std::uint8_t>(data >> 8);
}

// Zeroing the written side also stops the decommutators. The read side, the signature position,
// the delivery state and the values set by tests are kept.
void CardRegisters::LocalBusReset() {
    written_.fill(0);
    latched_.fill(false);
    testerCounting_.fill(false);
    for (SimulatorClock& simulator : simulators_) simulator.Reset();
    for (IrigReader& reader : irig_) reader.Reset();
}

}  // namespace vcard
