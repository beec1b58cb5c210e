#pragma once

// The bit-error-rate tester of a decommutator channel: the receiver side
// through the channel's registers, the pattern generator through the
// channel's PCM simulator, and the reading of the error and bit counters.
// Settings and the last reading live in the channel's BertState.

#include <cstdint>

namespace driver {

class decomcardclass;
class decomchannelclass;

// Channel registers of the tester (add channel x 64 for the card's offset).
inline constexpr int kRegBertErrorsLow = 1;     // read: error count bits 0-7
inline constexpr int kRegBertErrorsMiddle = 2;  // read: error count bits 8-15
inline constexpr int kRegBertStatus = 3;        // read: error count bits 16-19, flags 5-7
inline constexpr int kRegBertPattern = 5;       // write: extended pattern, 2-7 for types 1-6

inline constexpr std::uint8_t kBertStatusErrorsHigh = 0x0F;
inline constexpr std::uint8_t kBertStatusFlag5 = 0x20;
inline constexpr std::uint8_t kBertStatusFlag6 = 0x40;
inline constexpr std::uint8_t kBertStatusFlag7 = 0x80;
inline constexpr std::uint8_t kControlAlternatePattern = 0x01;  // cards without extended patterns

// Fewer bits than this make no valid reading.
inline constexpr std::uint32_t kBertLeastBits = 10;

// One reading of the counters.
struct BertReading {
    double rate = 0.0;  // errors / bits; -1.0 when no bit was counted
    std::uint32_t errors = 0;
    std::uint32_t bits = 0;
    bool notValid = false;
    bool flag5 = false;
    bool flag6 = false;
};

// The reading from the bit count and the three counter registers.
BertReading DecodeBertReading(std::uint32_t bits, std::uint8_t errorsLow,
                              std::uint8_t errorsMiddle, std::uint8_t status);

// Receiver pattern: register 8 bit 0 (type 1 or not) on older cards, register
// 5 on cards with extended patterns. Nothing in simulation.
void SelectBertPatternType(decomchannelclass& channel, std::int32_t type);

// The channel's setup with the tester's input source and polarities, loaded
// in full, then its pattern. Only on a usable channel of a real card.
void ReloadForBert(decomchannelclass& channel);

// As ReloadForBert, with the card's status queries held off meanwhile.
void ReloadForBertOnCard(decomcardclass& card, decomchannelclass& channel);

// The simulator's generator pattern: (extended patterns, pattern type).
void SelectBertGeneratorPattern(decomchannelclass& channel);

// Reloads the simulator's generator from its setup, then its pattern. The
// tester's clock rate and output code, once given, go into the simulator's
// setup first: like the tester's source and polarities in the channel's
// setup, they then stay in force through a later full reload. Only on a
// real card.
void ReprogramBertGenerator(decomchannelclass& channel);

// The generator's clock rate and output code: kept in the channel and sent
// with ReprogramBertGenerator. A rate outside 10 - 33,000,000 bits per
// second or a code the simulator cannot send (0-15) is refused: logged,
// false, and the value in force kept.
bool SetBertClockRate(decomchannelclass& channel, std::int32_t rate);
bool SetBertOutputCode(decomchannelclass& channel, std::int32_t code);

// Reads the counters into the channel's BertState. False, the state kept,
// when the clock counter is not ready or was read less than 1 s ago.
bool ReadBitErrorRate(decomchannelclass& channel);

// Switches the channel (null: missing) into mode `mode`: interrupts off,
// the reading cleared, the receiver reloaded and the generator reprogrammed.
// The interrupts stay off for the caller to enable. 0, or 29 without a channel.
std::int32_t SwitchBertMode(decomcardclass& card, decomchannelclass* channel, std::uint8_t mode);

}  // namespace driver
