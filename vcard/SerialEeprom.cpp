/*
 * Answers reads of the bridge's serial EEPROM from the raw pin levels. Drive picks out rising
 * clock edges, and RisingEdge walks a state machine from the start bit through opcode and address
 * to the data. Lowering chip select is the only way back to Idle, so a new command needs it low
 * first.
 */
#include "vcard/SerialEeprom.h"

namespace vcard {

namespace {
constexpr std::uint8_t kClock = 0x01;
constexpr std::uint8_t kChipSelect = 0x02;
constexpr std::uint8_t kDataIn = 0x04;
constexpr std::uint32_t kReadOpcode = 2;
}  // namespace

void SerialEeprom::Drive(std::uint8_t pins, int addressBits) {
    const bool clock = (pins & kClock) != 0;
    if ((pins & kChipSelect) == 0) {
        state_ = State::Idle;
        dataOut_ = false;
    } else if (clock && !clock_) {
        RisingEdge((pins & kDataIn) != 0, addressBits);
    }
    // Kept up to date while deselected too, so raising chip select with the clock already high
    // makes no false edge.
    clock_ = clock;
}

void SerialEeprom::RisingEdge(bool dataIn, int addressBits) {
    switch (state_) {
        case State::Idle:
            if (!dataIn) return;  // waiting for the start bit
            state_ = State::Opcode;
            bitsLeft_ = 2;
            shift_ = 0;
            addressBits_ = addressBits;
            return;
        case State::Opcode:
        case State::Address:
            shift_ = shift_ << 1 | (dataIn ? 1u : 0u);
            if (--bitsLeft_ > 0) return;
            if (state_ == State::Opcode) {
                opcode_ = shift_;
                state_ = State::Address;
                bitsLeft_ = addressBits_;
                shift_ = 0;
                return;
            }
            if (opcode_ != kReadOpcode) {
                state_ = State::Ignoring;  // writes and erases are not offered
                return;
            }
            address_ = shift_;
            bitIndex_ = 0;
            state_ = State::Reading;
            dataOut_ = false;  // the leading zero
            return;
        case State::Reading: {
            // Reading runs on into the next word: from address 5, bit index 16 is the top bit of
            // word 6. Past the last word it wraps to word 0.
            const std::uint32_t word = (address_ + bitIndex_ / 16) % kBridgeEepromWords;
            dataOut_ = ((words_[word] >> (15 - bitIndex_ % 16)) & 1) != 0;
            ++bitIndex_;
            return;
        }
        case State::Ignoring:
            return;
    }
}

}  // namespace vcard
