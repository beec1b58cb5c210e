/*
 * Fills Wend setup and status records with starting values, looks up the bit rate ceiling of a
 * demodulation type and clears unused FM index values. The functions keep no state and work
 * directly on the caller's record.
 */
#include "setup/WendRecords.h"

namespace setup {

namespace {

// Index of "AUTO", the last entry of kWendLoopBandwidthNames; it must move if that table changes.
constexpr std::uint32_t kWendLoopBandwidthAuto = 8;
constexpr std::uint32_t kWendDemodSoqpsk = 1;

}  // namespace

void SetWendSetupDefaults(std::uint32_t model, WendSetupRecord& record) {
    record.Model = model;
    record.BitsyncLoopBw = kWendLoopBandwidthAuto;
    record.BitRate = 1024000;
    record.DemodType = 0;
    record.FmDemodIndex = 0;
    record.ClockPolarityInverted = 0;
    record.DataPolarityInverted = 0;
    record.DerandomizerOn = 0;
    record.InputCode = 0;
    record.OutputCode = 0;
    record.Spare0 = 0;
    record.Spare1 = 0;
    record.Spare2 = 0;
    record.Spare3 = 0;
    record.Spare4 = 0;
}

void SetWendStatusDefaults(WendStatusRecord& record) {
    record.ClockCount = 0;
    record.SignalQualityGood = 0;
    record.SignalLocked = 0;
    record.SignalPresent = 0;
    record.FmDemodIndex = 0;
    record.SignalQualityNumber = 0;
    record.SaturationCount = 0;
    record.SignalStrengthDbm = -99.9;
    record.SignalStrengthRaw = -999;
    record.Spare0 = 0;
    record.Spare1 = 0;
    record.Spare2 = 0;
    record.Spare3 = 0;
    record.Spare4 = 0;
}

std::uint32_t WendMaxBitRate(std::uint32_t demodType) {
    return demodType == kWendDemodSoqpsk ? 23000000 : 20000000;
}

void ClearUnsupportedWendCode(std::uint32_t& value) {
    // 14 becomes 0 and 12 stays. 16 and above also pass unchanged, because holding the index to
    // 0-15 is left to LimitWendSetupRecord.
    if (value == 1 || (value >= 13 && value <= 15)) {
        value = 0;
    }
}

}  // namespace setup
