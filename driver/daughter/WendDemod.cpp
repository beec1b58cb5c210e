/*
 * Translates between Wend records and the bytes on the demodulator's link, and keeps the current
 * setup and last status for logging. FillInCommandAry stores a setup and returns its command
 * bytes. DecodeWendStatus works on a reply alone and touches no object, so its result reaches
 * LogStatus only after KeepStatus has been called with it. Sending and receiving are left to the
 * caller.
 */
#include "driver/daughter/WendDemod.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"

namespace driver {

namespace {

// Indexed by the BitsyncLoopBw choice: choice 3 gives code 9. The table's size is also the limit
// beyond which AUTO is used.
constexpr std::array<std::uint8_t, 8> kLoopBandwidthCodes = {0, 1, 8, 9, 10, 24, 25, 26};
constexpr std::uint8_t kLoopBandwidthAuto = 5;
// The strength field has 10 bits and could reach 1023; larger readings are cut to this value.
constexpr std::int32_t kRawStrengthLimit = 999;

void LogValue(const char* label, const std::string& value, std::int32_t code) {
    WriteLogText(std::string(label) + value, code);
}

// Narrow unsigned fields widen to this overload and print as numbers. Signed values must be turned
// into text by the caller, since -5 would print here as 4294967295 minus 4.
void LogValue(const char* label, std::uint32_t value, std::int32_t code) {
    LogValue(label, std::to_string(value), code);
}

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::uint8_t WendLoopBandwidthCode(std::uint32_t loopBandwidth) {
    return loopBandwidth < kLoopBandwidthCodes.size() ? kLoopBandwidthCodes[loopBandwidth]
                                                      : kLoopBandwidthAuto;
}

// Returns the limited rate without changing the record, so the caller has to store it. A BitRate
// of 10,000 gives 30,000. std::clamp needs the upper limit to be no lower than the minimum.
std::uint32_t ClampWendBitRate(const setup::WendSetupRecord& setup) {
    return std::clamp(setup.BitRate, kWendMinBitRate, setup::WendMaxBitRate(setup.DemodType));
}

setup::WendStatusRecord DecodeWendStatus(const WendStatusReply& b) {
    setup::WendStatusRecord status{};
    // A 26-bit count, high part first: the low two bits of byte 2, then bytes 3 to 5. Bytes 02 00
    // 00 00 (hex) give 33,554,432.
    status.ClockCount = static_cast<std::uint32_t>(b[2] & 0x03) << 24 |
                        static_cast<std::uint32_t>(b[3]) << 16 |
                        static_cast<std::uint32_t>(b[4]) << 8 | b[5];
    // The three flags share byte 2 with the top of the clock count, hence the masks on both sides.
    status.SignalQualityGood = (b[2] >> 7) & 1;
    status.SignalLocked = (b[2] >> 6) & 1;
    status.SignalPresent = (b[2] >> 5) & 1;
    status.FmDemodIndex = b[6] >> 4;
    status.SignalQualityNumber = b[7];
    status.SaturationCount = b[8];
    const std::int32_t raw = std::min((b[9] & 0x03) << 8 | b[10], kRawStrengthLimit);
    // A set bit 3 means positive. Bytes 9 and 10 of 09 2C (hex) give 300, or 30.0 dBm; 01 2C gives
    // -300, or -30.0 dBm.
    status.SignalStrengthRaw = (b[9] & 0x08) != 0 ? raw : -raw;
    status.SignalStrengthDbm = status.SignalStrengthRaw / 10.0;
    status.Spare0 = b[10];
    status.Spare1 = b[11];
    status.Spare2 = b[12];
    status.Spare3 = b[13];
    status.Spare4 = b[14];
    return status;
}

wenddemodclass::wenddemodclass(int cardIndex) : cardIndex_(cardIndex) {
    setup::SetWendSetupDefaults(0, setup_);
    setup::SetWendStatusDefaults(status_);
}

// The caller's record is corrected before it is copied, so the record, the kept setup and the
// command all carry the same FM index.
WendSetupCommand wenddemodclass::FillInCommandAry(setup::WendSetupRecord& setup) {
    setup::ClearUnsupportedWendCode(setup.FmDemodIndex);
    setup_ = setup;
    const std::uint32_t rate = setup.BitRate;
    // The second byte holds the loop-bandwidth code above the top two bits of a 26-bit rate; the
    // largest code, 26, still fits after the shift. With AUTO and 1,024,000 bits per second
    // (0FA000 hex), bytes 1 to 4 are 28 0F A0 00. Higher rate bits are dropped. The FM index and
    // demodulator type share a byte, four bits each.
    return {
        kWendSetupCommand,
        static_cast<std::uint8_t>(WendLoopBandwidthCode(setup.BitsyncLoopBw) << 3 |
                                  ((rate >> 24) & 0x03)),
        static_cast<std::uint8_t>(rate >> 16),
        static_cast<std::uint8_t>(rate >> 8),
        static_cast<std::uint8_t>(rate),
        static_cast<std::uint8_t>((setup.FmDemodIndex & 0x0F) << 4 | (setup.DemodType & 0x0F)),
        0,
        static_cast<std::uint8_t>((setup.ClockPolarityInverted != 0 ? 0x01 : 0) |
                                  (setup.DataPolarityInverted != 0 ? 0x02 : 0) |
                                  (setup.DerandomizerOn != 0 ? 0x04 : 0)),
        setup.Spare0,
        setup.Spare1,
        setup.Spare2,
        setup.Spare3,
        setup.Spare4,
        kDaughterCommandEnd,
    };
}

// Shows the setup last given to FillInCommandAry, or the defaults before that. Its lines are
// logged under code 0, while LogStatus uses the one-based card number.
void wenddemodclass::LogSetup() const {
    const setup::WendSetupRecord& s = setup_;
    WriteLogText("The Setup Data Used is as follow:", 0);
    LogValue("Model                  ", s.Model, 0);
    LogValue("Input Code             ", s.InputCode, 0);
    LogValue("Output Code            ", s.OutputCode, 0);
    LogValue("BitsyncLoopBw          ", s.BitsyncLoopBw, 0);
    LogValue("BitRate                ", s.BitRate, 0);
    LogValue("DemodType              ", s.DemodType, 0);
    LogValue("FmDemodIndex           ", s.FmDemodIndex, 0);
    LogValue("ClockPolarityInverted  ", s.ClockPolarityInverted, 0);
    LogValue("DataPolarityInverted   ", s.DataPolarityInverted, 0);
    LogValue("DerandomizerOn         ", s.DerandomizerOn, 0);
    LogValue("Spare0                 ", s.Spare0, 0);
    LogValue("Spare1                 ", s.Spare1, 0);
    LogValue("Spare2                 ", s.Spare2, 0);
    LogValue("Spare3                 ", s.Spare3, 0);
    LogValue("Spare4                 ", s.Spare4, 0);
}

void wenddemodclass::LogStatus() const {
    const setup::WendStatusRecord& s = status_;
    const std::int32_t card = cardIndex_ + 1;
    WriteLogText("<<<<<<<<<<<< Status Reads from The Wend Demod >>>>>>>>>>>>>>>", card);
    LogValue("ClockCount  = ", s.ClockCount, card);
    LogValue("SignalQualityNumber  = ", s.SignalQualityNumber, card);
    LogValue("SaturationCount  = ", s.SaturationCount, card);
    LogValue("SignalStrengthDbm  = ", OneDecimal(s.SignalStrengthDbm), card);
    LogValue("SignalStrengthRaw  = ", std::to_string(s.SignalStrengthRaw), card);
    LogValue("SignalQualityGood  = ", s.SignalQualityGood, card);
    LogValue("SignalLocked  = ", s.SignalLocked, card);
    LogValue("SignalPresent  = ", s.SignalPresent, card);
    // The reply's index is four bits wide, so it can be as high as 15; an index past the end of
    // the name table is logged as a number.
    const std::string index = s.FmDemodIndex < setup::kWendFmDemodIndexNames.size()
                                  ? std::string(setup::kWendFmDemodIndexNames[s.FmDemodIndex])
                                  : std::to_string(s.FmDemodIndex);
    LogValue("FmDemodIndex  = ", index, card);
    LogValue("Spare0  = ", s.Spare0, card);
    LogValue("Spare1  = ", s.Spare1, card);
    LogValue("Spare2  = ", s.Spare2, card);
    LogValue("Spare3  = ", s.Spare3, card);
    LogValue("Spare4  = ", s.Spare4, card);
    WriteLogText("------------ DONE with Status Reads from The Wend Demod ---------------", card);
}

}  // namespace driver
