/*
 * Turns a simulator setup record into byte writes to one channel's registers, which lead on to the
 * control registers, the format memory and the serial oscillator. Nearly every write passes
 * through WriteReg, which keeps a shadow copy, and later bit changes start from that shadow
 * instead of reading the card. Control registers and memory share the port, address and data
 * registers, so the remembered port decides when a memory write must select its own. A full load
 * resets the oscillator, parks it at a fixed rate, sets modes and output code, fills the memories,
 * then applies the real rate.
 */
#include "driver/sim/DecomSim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "common/NumberOps.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/bridge/P9080Bridge.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::int32_t kSimLogCode = 0;
constexpr std::int32_t kRegisterWriteLogCode = 5;
constexpr std::int32_t kSetupFailureLogCode = 255;
constexpr int kReadyTries = 2;
// The cap is applied after the code and convolution multipliers. At this rate the oscillator word
// is about 1,181,116,006, so its conversion to 32 bits cannot overflow.
constexpr std::uint32_t kMaxSimRate = 33000000;
constexpr double kNcoScale = 35.79139413;

bool Debugging() { return gDebugLogging.load(); }

void DebugStep(const char* name) {
    if (Debugging()) WriteLogText(name, kSimLogCode);
}

// Derives the oscillator clock from the bit rate. Output codes outside the listed six need twice
// the clock, and convolution 1 or 2 then doubles or triples it. For example, 1,048,576 bps with
// code 3 and no convolution gives a clock of 2,097,152, prescale 0 and oscillator word 75,059,993.
SimClockSettings ClockSettingsFor(bool fast, std::uint32_t bitRate, std::uint32_t outputCode,
                                  std::uint32_t convolution) {
    // Widened to 64 bits because the multipliers can reach six, which would overflow a large
    // 32-bit rate before the cap is tested.
    std::uint64_t rate = bitRate;
    switch (outputCode) {
        case 0:
        case 1:
        case 2:
        case 10:
        case 14:
        case 15:
            break;
        default:
            rate *= 2;
    }
    if (convolution == 1) rate *= 2;
    if (convolution == 2) rate *= 3;

    SimClockSettings settings;
    // Slow rates are multiplied up and the prescale records by how much: 20 becomes 81,920 with
    // prescale 3, 100 becomes 25,600 with prescale 2, and 20,000 becomes 320,000 with prescale 1.
    // From 262,144 up to the cap the rate stays as it is with the default prescale 0. A zero rate
    // yields a zero word.
    if (rate > kMaxSimRate) {
        rate = kMaxSimRate;
        settings.prescale = 0;
    } else if (rate < 64) {
        rate *= 4096;
        settings.prescale = 3;
    } else if (rate < 16384) {
        rate *= 256;
        settings.prescale = 2;
    } else if (rate < 262144) {
        rate *= 16;
        settings.prescale = 1;
    }
    settings.clockRate = static_cast<double>(rate);
    settings.ncoWord = static_cast<std::uint32_t>(settings.clockRate * kNcoScale);
    // The fast flag changes only this log line, not the settings. The rate printed is the one
    // after multipliers, cap and prescale scaling, not the bit rate passed in.
    if (fast && Debugging()) {
        WriteLogText("GetSimClockRatePrescaleNcoRate() using FASTSIM, bitrate calcs based on " +
                         std::to_string(rate) + " bps",
                     kSimLogCode);
    }
    return settings;
}

}  // namespace

SimClockSettings GetSimClockRatePrescaleNcoRate(bool fast, const setup::SimSetupRecord& record) {
    return ClockSettingsFor(fast, record.SimBitRate, record.SimOutputCode, record.Convolution);
}

// Below the first table input the first DAC value is used, and from the last input upward the last
// one. In between, the search takes the first point above the deviation, so the inputs must rise
// for the result to be right.
std::uint16_t SimDeviationDac(const SimCalibration& calibration, double deviation) {
    const auto& input = calibration.deviationInput;
    const auto& dac = calibration.deviationDac;
    double value = dac.back();
    if (deviation <= input.front()) {
        value = dac.front();
    } else if (deviation < input.back()) {
        for (std::size_t i = 0; i + 1 < input.size(); ++i) {
            if (deviation < input[i + 1]) {
                const double span = input[i + 1] - input[i];
                // Interpolates back from the upper point. With inputs 100 and 200 mapped to 1000
                // and 1400, a deviation of 150 gives 400 * -50 / 100 + 1400 = 1200.
                value = span == 0 ? dac[i + 1]
                                  : (dac[i + 1] - dac[i]) * (deviation - input[i + 1]) / span +
                                        dac[i + 1];
                break;
            }
        }
    }
    // Clamped before the cast, since converting a double outside the 16-bit range would be
    // undefined.
    return static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0, 65535.0));
}

SimCalibration SimCalibrationFromEeprom(std::span<const std::uint16_t> eeprom) {
    // Words beyond the end of the span read as zero, so a short or empty EEPROM image still gives
    // a complete calibration. An empty one yields a filter count of 1 and zeros for the table and
    // both limits.
    auto word = [&](std::size_t n) { return n < eeprom.size() ? static_cast<double>(eeprom[n]) : 0.0; };
    SimCalibration calibration;
    calibration.premodFilterCount =
        std::clamp(static_cast<int>(word(kEepromPremodCountWord)), 1, kSimPremodFilterSlots);
    for (std::size_t i = 0; i < kSimPremodFilterSlots; ++i) {
        calibration.premodFilters[i] = word(kEepromPremodFirstWord + i);
    }
    // Each pair takes two words, input first: point 0 is in words 64 and 65, point 45 in words 154
    // and 155. A full table therefore needs at least 156 words.
    for (std::size_t i = 0; i < kSimDeviationPoints; ++i) {
        calibration.deviationInput[i] = word(kEepromDeviationFirstWord + 2 * i);
        calibration.deviationDac[i] = word(kEepromDeviationFirstWord + 2 * i + 1);
    }
    calibration.deviationLow = calibration.deviationInput[1];
    calibration.deviationHigh = calibration.deviationInput[44];
    return calibration;
}

// Zeroes both records before the defaults go in, so no field starts undefined. The identification
// byte is kept from this one read, while the fast flag taken from it is refreshed by each
// SetBitRate.
decomsimclass::decomsimclass(const ChannelUnitSite& site)
    : site_(site),
      setup_(std::make_unique<setup::SimSetupRecord>()),
      userWaves_(
          std::make_unique<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>>()) {
    std::memset(setup_.get(), 0, sizeof *setup_);
    std::memset(userWaves_.get(), 0, sizeof *userWaves_);
    setup::SetSimSetupDefaults(*setup_, *userWaves_);
    identification_ = ReadReg(kSimRegIdent);
    fast_ = (identification_ & kSimIdentFast) != 0;
    if (fast_) WriteLogText("FAST SIMULATOR (alg not used)", kSimLogCode);
    // The shadow starts at zero without reading the card, so until a register has been written,
    // bit changes based on its shadow start from zero and not from what the card holds.
    shadow_.fill(0);
}

decomsimclass::~decomsimclass() = default;

bool decomsimclass::HasRegisters() const {
    return site_.bridge != nullptr && !gSimulateMode.load();
}

// Changes only the setup copy; the card sees the new format at the next full load. Bit rate,
// output code and word values are left as they were.
void decomsimclass::TakeFormatFrom(const setup::DecomSetupRecord& decom) {
    setup::SimSetupRecord& sim = *setup_;
    sim.BitOrder = decom.BitOrder;
    sim.SubframeMode = decom.eSyncMethod;
    sim.SubframeDirection = decom.SubframeDirection;
    sim.PatternLeads = decom.PatternLeads;
    // Negative fields become 0 here and below. Converted directly to unsigned, -1 would turn into
    // 4,294,967,295.
    sim.SfIdWordNum = static_cast<std::uint32_t>(std::max<int>(decom.SubFrameIdWord, 0));
    sim.SfIdStartBit = static_cast<std::uint32_t>(std::max<int>(decom.SubFrameIdStartBit, 0));
    sim.CommonWordLength = decom.CommonWordLength;
    sim.WordsPerMinorFrame = static_cast<std::uint32_t>(std::max<int>(decom.WordsPerFrame, 0));
    sim.NumSubframes = decom.NumSubframes;
    sim.FsPatternRadix = decom.FspRadix;
    // Clearing first removes the tail of a longer earlier pattern. The bounded length keeps the
    // copy inside the source field even when that has no terminator.
    std::memset(sim.FrameSyncPattern, 0, sizeof sim.FrameSyncPattern);
    std::memcpy(sim.FrameSyncPattern, decom.Fsp, strnlen(decom.Fsp, sizeof decom.Fsp - 1));
    sim.FrameSyncLength = static_cast<std::uint32_t>(std::max<int>(decom.FspLength, 0));
    sim.FirstSubFrameNum = static_cast<std::uint32_t>(std::max<int>(decom.FirstFrame, 0));
    sim.FacEnable = decom.bFACEnable;
    for (int w = 0; w < setup::kSimWordEntries && w < setup::kDecomWordEntries; ++w) {
        // Drops the top bit and keeps the length below it, so 0x8008 is stored as 8.
        sim.Words[w].SimWordLen = static_cast<std::int16_t>(decom.Words[w].WordLen & 0x7FFF);
    }
}

// Stores the table without touching the DAC; the next SetDeviation uses it. The count is clamped
// again because a calibration need not come from the EEPROM reader.
void decomsimclass::SetCalibration(const SimCalibration& calibration) {
    calibration_ = calibration;
    calibration_.premodFilterCount =
        std::clamp(calibration.premodFilterCount, 1, kSimPremodFilterSlots);
}

// Leaves the caller's code untouched when the setup is valid. The log entry carries the card
// number counted from 1.
bool decomsimclass::CheckSetup(std::int32_t cardKind, std::int32_t* code) {
    std::int32_t reason = 0;
    std::string text;
    const bool valid = ValidateSimSetupDriver(cardKind, setup_.get(), false, &reason, text);
    if (valid) return true;
    if (code != nullptr) *code = reason;
    WriteLogText("Invalid Simulator Setup -> " + text, site_.cardIndex + 1);
    return false;
}

// ---- Registers and memory ------------------------------------------------------

bool decomsimclass::WriteReg(int n, std::uint8_t value) {
    // A register number outside the channel's own range would land in a neighbouring channel, so
    // it is refused. A refused write leaves the shadow unchanged.
    if (!HasRegisters() || n < 0 || n >= kChannelRegisterCount) return false;
    P9080_WriteRegByte(*site_.bridge, kCardRegisterSpace,
                       static_cast<std::uint32_t>(site_.channel * kChannelRegisterCount + n),
                       value);
    // The shadow is needed because register 16 answers status when read, so the control bits last
    // written cannot be read back. Channel 2, register 16 is byte 2 * 64 + 16 = 144 in the card's
    // space.
    shadow_[static_cast<std::size_t>(n)] = value;
    if (Debugging()) {
        WriteLogText(
            "      Register Write ---  Reg : " + FormatHex(static_cast<std::uint32_t>(n), 2, true) +
                " , Data : " + FormatHex(value, 2, true),
            kRegisterWriteLogCode);
    }
    return true;
}

// Simulation is tested before the bridge, so it answers random bytes even when a card is present;
// without either the answer is 0. The register number is not range-checked here, unlike in
// WriteReg.
std::uint8_t decomsimclass::ReadReg(int n) {
    if (gSimulateMode.load()) return static_cast<std::uint8_t>(common::RandomMasked(0xFF));
    if (site_.bridge == nullptr) return 0;
    return P9080_ReadRegByte(*site_.bridge, kCardRegisterSpace,
                             static_cast<std::uint32_t>(site_.channel * kChannelRegisterCount + n));
}

// A result of 0 can mean a zero byte, a register never written or a number out of range.
std::uint8_t decomsimclass::Shadow(int n) const {
    return n >= 0 && n < kChannelRegisterCount ? shadow_[static_cast<std::size_t>(n)] : 0;
}

// Port 8 carries the control registers; remembering it keeps the next
// memory write from landing there.
void decomsimclass::SelectControl(std::uint8_t control) {
    WriteReg(kSimRegPort, kSimPortControl);
    port_ = kSimPortControl;
    // With the control port selected, the low address register takes the control register's
    // number. The caller's following writes to the data registers then go to that control
    // register.
    WriteReg(kSimRegAddressLow, control);
}

bool decomsimclass::MemoryWrite(std::uint8_t port, std::uint32_t address, std::uint16_t value) {
    if (!HasRegisters()) return false;
    // The port is written only when it changes. The unknown marker is -2, which equals no byte
    // value, so after it the first access always selects the port.
    if (port_ != port) {
        WriteReg(kSimRegPort, port);
        port_ = port;
    }
    // Address and data must be in place before the control write starts the transfer. Writing
    // 0x00AB to 0x4007 puts 0x40 and 0x07 in the address registers and 0x00 and 0xAB in the data
    // registers.
    WriteReg(kSimRegAddressHigh, static_cast<std::uint8_t>(address >> 8));
    WriteReg(kSimRegAddressLow, static_cast<std::uint8_t>(address & 0xFF));
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(value >> 8));
    WriteReg(kSimRegDataLow, static_cast<std::uint8_t>(value & 0xFF));
    // Keeps the low six control bits, such as the external clock bit, while raising the write bit.
    // Reading the same register shows busy in that bit position, which is what WaitReady polls.
    WriteReg(kSimRegControl,
             static_cast<std::uint8_t>((shadow_[kSimRegControl] & 0x3F) | kSimControlMemoryWrite));
    WaitReady();
    return true;
}

// The card finishes a memory write within a few microseconds; a wait that
// runs out is not treated as a failure.
void decomsimclass::WaitReady() {
    // Two status reads at most, with one short sleep between them and none after the last.
    for (int attempt = 0; attempt < kReadyTries; ++attempt) {
        if ((ReadReg(kSimRegControl) & kSimStatusBusy) == 0) return;
        if (attempt + 1 < kReadyTries) platform::Sleep(1);
    }
}

// ---- Oscillator, mode, output code --------------------------------------------

void decomsimclass::NcoReset() {
    SelectControl(kSimCtlNco);
    WriteReg(kSimRegDataHigh, 0);
    WriteReg(kSimRegDataLow, 1);
    SelectControl(kSimCtlNco);
    WriteReg(kSimRegDataHigh, 0);
    WriteReg(kSimRegDataLow, 0);
    // This also zeroes the control shadow, so the external clock bit stays off until SetModeReg
    // sets it again.
    WriteReg(kSimRegControl, 0);
}

void decomsimclass::WriteDataBits(std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t value : values) WriteReg(kSimRegDataLow, value);
}

// The clock depends on the output code and convolution in the setup copy as well as on the rate,
// so a change to either needs another call. The prescale is stored first because SetModeReg,
// called at the end, is what sends it to the card.
void decomsimclass::SetBitRate(std::uint32_t bitRate) {
    fast_ = (ReadReg(kSimRegIdent) & kSimIdentFast) != 0;
    const SimClockSettings settings =
        ClockSettingsFor(fast_, bitRate, setup_->SimOutputCode, setup_->Convolution);
    prescale_ = settings.prescale;

    constexpr std::uint8_t kData = 0x80, kClock = 4, kLoad = 2;
    SelectControl(kSimCtlNco);
    WriteReg(kSimRegDataHigh, 0);
    WriteDataBits({kLoad, 0, kClock, 0, kLoad, 0, 0});
    for (int i = 0; i < 15; ++i) {
        WriteDataBits({kClock, 0, 0});
    }
    WriteDataBits({kClock, 0});
    // Shifts the word lowest bit first: data is set up, held while the clock goes high, then both
    // drop. A word of 5 sends 0x80, 0x84, 0, then 0, 4, 0, then 0x80, 0x84, 0, followed by 29 zero
    // bits.
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint8_t d = (settings.ncoWord >> bit & 1) != 0 ? kData : 0;
        WriteDataBits({d, static_cast<std::uint8_t>(d + kClock), 0});
    }
    // Eight more bits follow the word, making 40 in all. The first is set only on a fast simulator
    // and the other seven are zero; the closing load pulse comes after the last of them.
    const std::uint8_t first = fast_ ? kData : 0;
    WriteDataBits({first, static_cast<std::uint8_t>(first + kClock), first});
    for (int i = 0; i < 7; ++i) {
        WriteDataBits({0, kClock, 0});
    }
    WriteDataBits({kLoad, 0});
    SetModeReg();
}

void decomsimclass::SetModeReg() {
    std::uint8_t control = shadow_[kSimRegControl];
    control = setup_->ExtClockEnable != 0 ? control | kSimControlExtClock
                                          : control & ~kSimControlExtClock;
    WriteReg(kSimRegControl, control);
    // The prescale sits in bits 5 and 6 and the bit order in bit 3, so prescale 2 with bit order 1
    // gives 0x48.
    const std::uint8_t mode =
        static_cast<std::uint8_t>((prescale_ & 3) << 5 | (setup_->BitOrder == 1 ? 8 : 0));
    SelectControl(kSimCtlMode);
    WriteReg(kSimRegDataLow, mode);
    // Clears the mode register's high byte, where the routing and output selection bits live.
    // Those must therefore be set again after any call to this method or to SetBitRate.
    WriteReg(kSimRegDataHigh, 0);
}

// An output code without a hardware equivalent returns false before anything is written. Otherwise
// the setup's options are added above the low byte: convolution 2 with swapped G1 and G2 adds
// 0x700.
bool decomsimclass::SetPcmOutput() {
    std::uint16_t code = 0;
    if (!SimHardwareOutputCode(setup_->SimOutputCode, code)) return false;
    if (setup_->Convolution == 1) code |= 0x100;
    if (setup_->Convolution == 2) code |= 0x300;
    if (setup_->SwapG1G2 != 0) code |= 0x400;
    if (setup_->InvertG1 != 0) code |= 0x800;
    if (setup_->DiffEncodingEnable != 0) code |= 0x1000;
    SelectControl(kSimCtlOutputCode);
    WriteReg(kSimRegDataLow, static_cast<std::uint8_t>(code & 0xFF));
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(code >> 8));
    return true;
}

void decomsimclass::SetFirstFrame() {
    const setup::SimSetupRecord& r = *setup_;
    // When the subframes count down, the start is mirrored: with 64 subframes and first number 5
    // the counter starts at 58, and the register gets 0x803A if no other option is set. The signed
    // 64-bit arithmetic lets a first number beyond the count go negative, which the next step
    // turns into 0.
    const std::int64_t frame = r.SubframeDirection == 0
                                   ? std::int64_t{r.FirstSubFrameNum}
                                   : std::int64_t{r.NumSubframes} - r.FirstSubFrameNum - 1;
    std::uint16_t value = static_cast<std::uint16_t>(std::max<std::int64_t>(frame, 0) & 0x0FFF);
    if (r.SubframeDirection == 0) value |= 0x1000;
    if (r.FacEnable != 0) value |= 0x2000;
    if (r.SubframeMode == 2) value |= 0x4000;
    value |= 0x8000;
    SelectControl(kSimCtlFirstFrame);
    WriteReg(kSimRegDataLow, static_cast<std::uint8_t>(value & 0xFF));
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(value >> 8));
}

void decomsimclass::SetCommonWordValue() {
    const std::uint32_t value = setup_->CommonWordValue;
    // Both halves go to the same address as separate byte writes, low half first: 0x1234 is sent
    // as 0x34, then 0x12.
    MemoryWrite(kSimPortFormat, kSimMemCommonValue, static_cast<std::uint16_t>(value & 0xFF));
    MemoryWrite(kSimPortFormat, kSimMemCommonValue, static_cast<std::uint16_t>(value >> 8 & 0xFF));
    // Replaces the whole control byte, so the external clock bit is lost here. In a full load the
    // last SetBitRate restores it through SetModeReg.
    WriteReg(kSimRegControl, kSimControlCommonValue);
}

void decomsimclass::LoadImages(const SimFormatImages& images) {
    const SimSubframeRange& range = images.range;
    DebugStep("SetFrameAttributes()");
    // The range includes its end. Card addresses use the subframe number itself while the image
    // arrays start at the range's first subframe, so for a range of 2 to 5 subframe 2 takes
    // element 0.
    for (std::uint32_t s = range.start; s <= range.end; ++s) {
        MemoryWrite(kSimPortFrameAttributes, s, images.subframeAttributes[s - range.start]);
    }
    DebugStep("SetWordAttributes()");
    for (std::size_t w = 0; w < images.wordAttributes.size(); ++w) {
        // Word numbers on the card start at 1, so the first element goes to 0x8001.
        MemoryWrite(kSimPortFormat, kSimMemWordAttributes + static_cast<std::uint32_t>(w + 1),
                    images.wordAttributes[w]);
    }
    DebugStep("SetUniqueWordValues()");
    // Every slot is written, with zero where the setup has no unique word, so values from an
    // earlier load do not linger.
    for (std::uint32_t j = 0; j < setup::kSimUniqueWords; ++j) {
        const std::uint16_t value = j < images.uniques.size() ? images.uniques[j].value : 0;
        MemoryWrite(kSimPortFormat, kSimMemUniqueValues + j, value);
    }
    DebugStep("SetWaveWords()");
    for (std::size_t i = 0; i < images.waveValues.size(); ++i) {
        for (std::uint32_t s = range.start; s <= range.end; ++s) {
            // Each wave entry has a block of 1,024 addresses, one per subframe: entry 1, subframe
            // 3 is at 0x5003.
            MemoryWrite(kSimPortFormat,
                        kSimMemWaves + kSimMaxSubframes * static_cast<std::uint32_t>(i) + s,
                        images.waveValues[i][s - range.start]);
        }
    }
    DebugStep("SetSfIdValue()");
    for (std::uint32_t s = range.start; s <= range.end; ++s) {
        MemoryWrite(kSimPortFormat, kSimMemSfidValues + s, images.sfidValues[s - range.start]);
    }
    DebugStep("SetFrameSyncPattern()");
    for (const SimSyncWordImage& word : images.syncWords) {
        // The remainder keeps the address between 0x4400 and 0x47FF, just short of the subframe ID
        // values at 0x4800.
        MemoryWrite(kSimPortFormat, kSimMemSyncPattern + word.wordNumber % kSimMaxSubframes,
                    word.value);
    }
}

// Word w is stored at address w of the format memory, counted from 1, so address 0 is not written.
void decomsimclass::SetCommonDataValues() {
    const std::uint32_t words = SimImageWordCount(*setup_);
    for (std::uint32_t w = 1; w <= words; ++w) {
        MemoryWrite(kSimPortFormat, w, setup_->Words[w - 1].SimValue);
    }
}

// ---- Whole setups ----------------------------------------------------------------

bool decomsimclass::SendCompleteSimSetup(std::string& message) {
    // Without registers the message is left unset; only a refused output code fills it in.
    if (!HasRegisters()) return false;
    // Forgetting the port makes the load independent of whatever the card had selected before.
    port_ = kSimPortUnknown;
    WriteLogText("------------------------------------------", kSimLogCode);
    WriteLogText("SIMULATOR SendCompleteSimSetup Routine START", kSimLogCode);
    if (Debugging()) DumpSimSetup(*setup_);

    DebugStep("NcoReset()");
    NcoReset();
    // The memories load with the oscillator at a known rate; the setup's
    // own rate follows once they are in.
    DebugStep("SetBitRate()");
    SetBitRate(kSimLoadBitRate);
    DebugStep("SetModeReg()");
    SetModeReg();
    DebugStep("SetPcmOutput()");
    // On failure the card is left with its oscillator reset and running at the loading rate, and
    // with the new mode register, but with its memories untouched.
    if (!SetPcmOutput()) {
        message = kSimOutputCodeFailText;
        WriteLogText("******* SIMULATOR SETUP FAILURE*********", kSetupFailureLogCode);
        return false;
    }
    DebugStep("SetFirstFrame()");
    SetFirstFrame();
    DebugStep("SetCommonWordValue()");
    SetCommonWordValue();
    LoadImages(BuildSimFormatImages(*setup_, UserWaves()));
    DebugStep("SetCommonDataValues()");
    SetCommonDataValues();
    DebugStep("SetBitRate()");
    SetBitRate(setup_->SimBitRate);

    if (Debugging()) BeepRising();
    WriteLogText("SIMULATOR SendCompleteSimSetup Routine END", kSimLogCode);
    WriteLogText("--------------------------------------------", kSimLogCode);
    return true;
}

// Can be called on its own after a full load: MemoryWrite selects the format port again if a
// control register was used last.
bool decomsimclass::SendWordValues() {
    if (!HasRegisters()) return false;
    SetCommonDataValues();
    return true;
}

bool decomsimclass::SendCompleteSimSetupRouted(bool outputSelectFlag, int outputType,
                                               bool routeFlag, std::string& message) {
    if (!SendCompleteSimSetup(message)) return false;
    SelectControl(kSimCtlMode);
    // The data shadow can stand for the mode register here because the full load ends in
    // SetModeReg, which wrote its high byte as 0.
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(shadow_[kSimRegDataHigh] | 4));
    SetOutputSelection(outputSelectFlag, outputType);
    SelectControl(kSimCtlMode);
    // SetOutputSelection either changed this same high byte or wrote only a low byte, so the
    // shadow still holds the mode register's value. With the flag false, type 1 and routing on,
    // the byte goes 4, 5, 7.
    const std::uint8_t high = shadow_[kSimRegDataHigh];
    WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(routeFlag ? high | 2 : high & ~2));
    return true;
}

bool decomsimclass::SetOutputSelection(bool flag, int type) {
    if (!HasRegisters()) return false;
    if (flag) {
        SelectControl(kSimCtlOutputSelect);
        // Types 1 to 6 are sent as 2 to 7, and anything else as 0.
        WriteReg(kSimRegDataLow, static_cast<std::uint8_t>(type >= 1 && type <= 6 ? type + 1 : 0));
    } else {
        SelectControl(kSimCtlMode);
        const std::uint8_t high = shadow_[kSimRegDataHigh];
        WriteReg(kSimRegDataHigh, static_cast<std::uint8_t>(type == 1 ? high | 1 : high & ~1));
    }
    return true;
}

// ---- Filter, deviation, status -----------------------------------------------------

bool decomsimclass::SetPremodFilterSelection(int selection) {
    if (!HasRegisters()) return false;
    // Replaces the low three bits and keeps the other five as last written.
    const std::uint8_t value =
        static_cast<std::uint8_t>((shadow_[kSimRegPremodFilter] & 0xF8) | (selection & 7));
    WriteReg(kSimRegPremodFilter, value);
    if (Debugging()) {
        WriteLogText("SetSimPremodFilterSelection " + FormatHex(value, 2, false), kSimLogCode);
    }
    return true;
}

bool decomsimclass::SetDeviation(double deviation) {
    if (!HasRegisters()) return false;
    const double applied =
        common::LimitDouble(calibration_.deviationLow, calibration_.deviationHigh, deviation);
    const std::uint16_t dac = SimDeviationDac(calibration_, applied);
    // The load command follows both halves, so the DAC takes up a complete 16-bit value.
    WriteReg(kSimRegDeviationHigh, static_cast<std::uint8_t>(dac >> 8));
    WriteReg(kSimRegDeviationLow, static_cast<std::uint8_t>(dac & 0xFF));
    WriteReg(kSimRegDacCommand, kSimDacLoadCommand);
    if (Debugging()) {
        WriteLogText("SetSimDeviation  dac=" + FormatHex(dac, 4, false) + "  cmd=" + "0C",
                     kSimLogCode);
    }
    // Recorded only after the writes, and as the limited value, so a call that fails without
    // registers leaves the earlier deviation reported.
    deviationApplied_ = applied;
    return true;
}

bool decomsimclass::ReadUnderflow(bool& underflow) {
    if (!HasRegisters()) return false;
    underflow = (ReadReg(kSimRegControl) & kSimStatusUnderflow) != 0;
    return true;
}

bool decomsimclass::ResetStartData() {
    if (!HasRegisters()) return false;
    // Starts from the shadow, since reading this register would give status bits. A last value of
    // 0x14 becomes 0x05.
    return WriteReg(kSimRegControl,
                    static_cast<std::uint8_t>((shadow_[kSimRegControl] & ~0x10) | 1));
}

// The cast gives null both for an empty slot and for a unit of another type. The channel's units
// keep ownership, so the caller must not delete the result.
decomsimclass* ChannelSimulator(decomchannelclass& channel) {
    return dynamic_cast<decomsimclass*>(channel.Units().simulator.get());
}

}  // namespace driver
