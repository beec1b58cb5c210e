/*
 * Runs a bit-error-rate test on a decommutator channel, with the channel's BertState as the
 * meeting point. Setters store a value there, the reload functions copy it into the receiver's and
 * generator's setup records and send those out, and ReadBitErrorRate stores what the counters
 * show. SwitchBertMode ties this together: it zeroes the counts, then reloads receiver, generator
 * and daughter setup in that order. Reloading the receiver is skipped in simulation or on an
 * unusable channel, and reprogramming the generator is skipped when the channel has no simulator
 * with registers.
 */
#include "driver/units/BertChannel.h"

#include <string>

#include "driver/exports/CallGuards.h"
#include "driver/format/CompleteSetup.h"
#include "driver/daughter/DaughterSetupReload.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/sim/DecomSim.h"
#include "driver/library/LibraryFlags.h"
#include "driver/sim/SimFormat.h"

namespace driver {

namespace {

// Errors of the tester: no channel, a refused setting.
constexpr std::int32_t kNoBertModeLogCode = 255;

bool OnRealCard(const decomchannelclass& channel) {
    return channel.Usable() && !gSimulateMode.load();
}

}  // namespace

// The 20-bit error count is spread over three bytes, with its top four bits sharing the status
// byte with the flags. Status 0x02, middle 0x01 and low 0x05 give 131072 + 256 + 5 = 131333
// errors, which over 1,000,000 bits is a rate of 0.131333.
BertReading DecodeBertReading(std::uint32_t bits, std::uint8_t errorsLow,
                              std::uint8_t errorsMiddle, std::uint8_t status) {
    BertReading reading;
    reading.bits = bits;
    reading.flag5 = (status & kBertStatusFlag5) != 0;
    reading.flag6 = (status & kBertStatusFlag6) != 0;
    const bool valid =
        (status & (kBertStatusFlag7 | kBertStatusFlag6)) == 0 && bits >= kBertLeastBits;
    reading.notValid = !valid;
    if (valid) {
        reading.errors = static_cast<std::uint32_t>(status & kBertStatusErrorsHigh) << 16 |
                         static_cast<std::uint32_t>(errorsMiddle) << 8 | errorsLow;
    }
    // An invalid reading leaves errors at 0, so its rate comes out as 0.0 when bits were counted.
    // Callers must look at notValid before taking 0.0 for an error-free line. The test for zero
    // bits also prevents a division by zero.
    reading.rate = bits != 0 ? static_cast<double>(reading.errors) / static_cast<double>(bits)
                             : -1.0;
    return reading;
}

void SelectBertPatternType(decomchannelclass& channel, std::int32_t type) {
    if (gSimulateMode.load()) return;
    if (!channel.HasExtendedBert()) {
        // The pattern bit shares the control register with other settings, so the last written
        // value is taken from the shadow and only that bit is changed.
        const int control = channel.RegisterOffset(kRegControl);
        const std::uint8_t shadow = channel.WrittenShadow(control);
        channel.WriteRegister(control, static_cast<std::uint8_t>(
                                           type == 1 ? shadow | kControlAlternatePattern
                                                     : shadow & ~kControlAlternatePattern));
        return;
    }
    // Types 1 to 6 become register values 2 to 7, so type 3 writes 4; a type outside that range
    // writes 0.
    const std::uint8_t pattern = type >= 1 && type <= 6 ? static_cast<std::uint8_t>(type + 1) : 0;
    channel.WriteRegister(channel.RegisterOffset(kRegBertPattern), pattern);
}

void ReloadForBert(decomchannelclass& channel) {
    if (!OnRealCard(channel)) return;
    const BertState& bert = channel.Bert();
    // This is a reference to the channel's own setup record, so the tester's source and polarities
    // remain there after the load.
    setup::DecomSetupRecord& record = channel.Setup();
    record.eInputSource = static_cast<std::uint32_t>(bert.inputSource);
    record.eDataPolarity = bert.dataPolarityNormal ? 0 : 1;
    record.eClockPolarity = bert.clockPolarityNormal ? 0 : 1;
    SendCompleteDecomSetup(channel);
    // The pattern follows the full load, so it replaces whatever the load left in the pattern
    // bits, and on older cards it builds on the control shadow as the load left it.
    SelectBertPatternType(channel, bert.patternType);
}

void ReloadForBertOnCard(decomcardclass& card, decomchannelclass& channel) {
    // Tested here as well as in ReloadForBert, so that the card's reprogramming mark is not
    // touched when nothing will be loaded.
    if (!OnRealCard(channel)) return;
    card.SetReprogramming(true);
    ReloadForBert(channel);
    card.SetReprogramming(false);
}

void SelectBertGeneratorPattern(decomchannelclass& channel) {
    if (decomsimclass* sim = ChannelSimulator(channel))
        sim->SetOutputSelection(channel.HasExtendedBert(), channel.Bert().patternType);
}

void ReprogramBertGenerator(decomchannelclass& channel) {
    decomsimclass* sim = ChannelSimulator(channel);
    if (sim == nullptr || !sim->HasRegisters()) return;
    const BertState& bert = channel.Bert();
    setup::SimSetupRecord& record = sim->Setup();
    // The given flags keep the start value 0 in BertState from overwriting the simulator's own bit
    // rate and output code.
    if (bert.clockRateGiven) record.SimBitRate = static_cast<std::uint32_t>(bert.clockRate);
    if (bert.outputCodeGiven) record.SimOutputCode = static_cast<std::uint32_t>(bert.outputCode);
    std::string message;
    sim->SendCompleteSimSetup(message);
    // A message from the load is logged under the one-based card number but does not stop the
    // pattern from being selected.
    if (!message.empty()) WriteLogText(message, channel.CardIndex() + 1);
    SelectBertGeneratorPattern(channel);
}

namespace {

// One of the generator's settings: its value and whether it was given.
struct GeneratorSetting {
    // Pointers to members let SetGenerator serve both settings with one body; each pairs a value
    // with the flag that puts it in force.
    std::int32_t BertState::*value;
    bool BertState::*given;
    const char* name;     // for the refusal line
    const char* allowed;  // what the refusal line says is allowed
};

constexpr GeneratorSetting kClockRate{&BertState::clockRate, &BertState::clockRateGiven,
                                      "Bert clock rate ",
                                      " refused, it MUST be between 10 and 33000000"};
constexpr GeneratorSetting kOutputCode{&BertState::outputCode, &BertState::outputCodeGiven,
                                       "Bert output code ",
                                       " refused, the simulator cannot send it"};

bool SetGenerator(decomchannelclass& channel, const GeneratorSetting& setting,
                  std::int32_t value, bool sendable) {
    // A refusal returns before BertState is touched, so the earlier value and its flag stay in
    // force and the generator is not reloaded.
    if (!sendable) {
        WriteLogText(setting.name + std::to_string(value) + setting.allowed, kNoBertModeLogCode);
        return false;
    }
    BertState& bert = channel.Bert();
    bert.*setting.value = value;
    bert.*setting.given = true;
    ReprogramBertGenerator(channel);
    return true;
}

}  // namespace

bool SetBertClockRate(decomchannelclass& channel, std::int32_t rate) {
    // The limits are compared as signed numbers, so a negative rate falls below the minimum and is
    // refused.
    const bool sendable = rate >= static_cast<std::int32_t>(kSimMinBitRate) &&
                          rate <= static_cast<std::int32_t>(kSimMaxBitRate);
    return SetGenerator(channel, kClockRate, rate, sendable);
}

bool SetBertOutputCode(decomchannelclass& channel, std::int32_t code) {
    std::uint16_t hardwareCode = 0;
    // The sign is tested first because the cast would turn -1 into 4294967295. The translated
    // hardware code is only needed for the check; the caller's code is what gets stored.
    const bool sendable =
        code >= 0 && SimHardwareOutputCode(static_cast<std::uint32_t>(code), hardwareCode);
    return SetGenerator(channel, kOutputCode, code, sendable);
}

bool ReadBitErrorRate(decomchannelclass& channel) {
    std::uint32_t bits = 0;
    bool overflow = false;
    // The clock counter decides whether there is a reading at all, so it comes before the error
    // registers and before any change to BertState.
    if (!channel.ReadClockCounter(bits, overflow)) return false;
    const std::uint8_t low = channel.ReadRegister(channel.RegisterOffset(kRegBertErrorsLow));
    const std::uint8_t middle = channel.ReadRegister(channel.RegisterOffset(kRegBertErrorsMiddle));
    const std::uint8_t status = channel.ReadRegister(channel.RegisterOffset(kRegBertStatus));
    const BertReading reading = DecodeBertReading(bits, low, middle, status);
    BertState& bert = channel.Bert();
    bert.bitErrorRate = reading.rate;
    bert.errorCount = reading.errors;
    bert.bitCount = reading.bits;
    bert.notValid = reading.notValid;
    bert.flag5 = reading.flag5;
    bert.flag6 = reading.flag6;
    return true;
}

std::int32_t SwitchBertMode(decomcardclass& card, decomchannelclass* channel, std::uint8_t mode) {
    if (channel == nullptr) {
        LogErrorBox("COULD NOT GET INTO BER MODE", kNoBertModeLogCode, false);
        return kStatusNotBertMode;
    }
    // Interrupts go off before the state and setup change beneath them; in simulation or on an
    // unusable channel this is skipped, yet the state below is still updated.
    if (OnRealCard(*channel)) channel->DisableInterrupts();

    BertState& bert = channel->Bert();
    bert.mode = mode;
    bert.bitErrorRate = 0.0;
    bert.errorCount = 0;
    bert.bitCount = 0;
    bert.notValid = false;
    bert.flag5 = false;

    ReloadForBertOnCard(card, *channel);
    ReprogramBertGenerator(*channel);
    ResendDaughterSetup(card, channel->Channel());
    return 0;
}

}  // namespace driver

namespace driver {

// Bit 1 of the high data byte switches the insertion, and the other bits are resent from shadow_:
// 0x05 becomes 0x07 when on and stays 0x05 when off. The mode control must be selected before the
// byte is written. Returns false without registers.
bool decomsimclass::SetKnownErrorInsertion(bool on) {
    if (!HasRegisters()) return false;
    SelectControl(kSimCtlMode);
    const std::uint8_t high = shadow_[kSimRegDataHigh];
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(on ? high | 2 : high & ~2));
    return true;
}

}  // namespace driver
