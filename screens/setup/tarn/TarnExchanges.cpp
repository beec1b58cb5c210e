/*
 * Turns requests of the Tarn window into sequences of bit-sync library calls made through a
 * TarnLine. The reading functions gather the channel's setup, the menu names or the live status
 * into plain structs, and the sending functions write one setting, or a whole setup to the second
 * channel. No state is kept between calls, so the results depend on the line and the arguments
 * alone. Within a sequence the order matters: a read call goes ahead of the getters that pick up
 * its values.
 */
#include "screens/setup/tarn/TarnExchanges.h"

#include <algorithm>

namespace screens::tarn {
namespace {

using Table = core::cards::BitsyncDllTable;
using Enumerator = const char* (*)(const std::int32_t*);

// A library's row count is not trusted beyond this.
constexpr std::int32_t kMostRows = 256;
// Channels count from 0 in library calls, so this is the channel the window's heading shows as 2.
constexpr std::int32_t kSecondChannel = 1;

// Builds one menu's names by asking the library for row 0, 1, 2 and so on. The position in the
// result is the row number later sent to the card, so rows must not be sorted, dropped or merged
// here.
std::vector<std::string> Rows(const TarnLine& line, std::int32_t count, Enumerator enumerate) {
    std::vector<std::string> rows;
    // A count of -1 gives an empty menu and a count of 1000 gives 256 rows. A line that is
    // stopping answers 0, which also ends with no rows.
    count = std::clamp(count, 0, kMostRows);
    for (std::int32_t row = 0; row < count; ++row) {
        rows.push_back(WithoutLeadingBlanks(line.Call(enumerate, &row)));
    }
    return rows;
}

using Setter = decltype(Table::TarnSetLoopBandWidth);

// Ties a menu setting to the field that remembers it and the library entry that sends it, so that
// both are found by one lookup.
struct SettingRow {
    TarnSetting setting;
    std::int32_t TarnSetupCopy::*field;
    Setter Table::*send;
};

// SettingField and SendSetting both work from this table. A new TarnSetting needs a row here
// before either is called with it.
constexpr SettingRow kSettings[] = {
    {TarnSetting::InputCode, &TarnSetupCopy::inputCode, &Table::TarnSetPCM_InputCode},
    {TarnSetting::OutputCode, &TarnSetupCopy::outputCode, &Table::TarnSetPCM_OututCode},
    {TarnSetting::ClockPhase, &TarnSetupCopy::clockPhase, &Table::TarnSetOutClockPhase},
    {TarnSetting::LoopBandwidth, &TarnSetupCopy::loopBandwidth, &Table::TarnSetLoopBandWidth},
    {TarnSetting::TapeOutputCode, &TarnSetupCopy::tapeOutputCode, &Table::TarnSetTape_OututCode},
    {TarnSetting::Impedance, &TarnSetupCopy::impedance, &Table::TarnSetInputImpedance},
    {TarnSetting::PatternSource, &TarnSetupCopy::bertPattern, &Table::TarnSetBertPattern},
};

// The search result is dereferenced without an end check, so the setting must have a row in
// kSettings.
const SettingRow& RowOf(TarnSetting setting) {
    return *std::find_if(std::begin(kSettings), std::end(kSettings),
                         [setting](const SettingRow& row) { return row.setting == setting; });
}

}  // namespace

std::int32_t& SettingField(TarnSetupCopy& copy, TarnSetting setting) {
    return copy.*RowOf(setting).field;
}

// Fills the fields that the library can report. Loopback and simRouting have no getter here and
// stay 0, so the caller has to decide what they become.
TarnSetupCopy ReadBackSetup(const TarnLine& line) {
    const Table& t = line.table;
    TarnSetupCopy copy;
    // The setup read goes ahead of the getters; its own result is not looked at.
    line.OnChannel(t.TarnReadCurrentSetup);
    copy.bitRate = line.OnChannel(t.TarnGetBitRate);
    copy.inputCode = line.OnChannel(t.TarnGetePCM_InputCode);
    copy.outputCode = line.OnChannel(t.TarnGetPCM_OutputCode);
    copy.tapeOutputCode = line.OnChannel(t.TarnGetPCM_TapeOutputCode);
    copy.clockPhase = line.OnChannel(t.TarnGetPCM_OutClockPhase);
    copy.decisionState = line.OnChannel(t.TarnGetStateBitDecisionMethod);
    copy.loopBandwidth = line.OnChannel(t.TarnGetLoopBandWidth);
    copy.bertPattern = line.OnChannel(t.TarnGetBertPattern);
    copy.userPattern = line.OnChannel(t.TarnGetBertUserPattern);
    copy.userPatternLength = line.OnChannel(t.TarnGetBertUserPatternLength);
    copy.forceErrors = line.OnChannel(t.TarnGetBertForceErrors);
    copy.rxBertEnable = line.OnChannel(t.TarnGetRxBertEnable);
    copy.impedance = line.OnChannel(t.TarnGetInputImpedance);
    copy.inputSelection = line.OnChannel(t.TarnGetInputSelection);
    return copy;
}

TarnMenuNames ReadMenuNames(const TarnLine& line) {
    const Table& t = line.table;
    TarnMenuNames menus;
    // Input and output codes share one library table, so a single count serves both menus.
    const std::int32_t codes = line.Call(t.TarnNumPCMOutputs);
    menus.inputSources = Rows(line, line.Call(t.TarnNumInputSources), t.TarnEnumInputSources);
    menus.inputCodes = Rows(line, codes, t.TarnEnumPCMOutputs);
    menus.outputCodes = Rows(line, codes, t.TarnEnumPCMOutputs);
    menus.clockPhases = Rows(line, line.Call(t.TarnNumClockPhase), t.TarnEnumClockPhase);
    menus.loopBandwidths = Rows(line, line.Call(t.TarnNumLoopBandWidths), t.TarnEnumLoopBandWidths);
    menus.tapeOutputCodes = Rows(line, line.Call(t.TarnNumTapeOutputs), t.TarnEnumTapeOutputs);
    menus.bertPatterns = Rows(line, line.Call(t.TarnNumBertPatterns), t.TarnEnumBertPatterns);
    return menus;
}

// Reads three groups of status, each opened by its own read call, and adds the identity values on
// request. Fields that are not read keep the defaults of TarnStatusReading.
TarnStatusReading ReadStatus(const TarnLine& line, bool identity) {
    const Table& t = line.table;
    TarnStatusReading r;
    line.OnChannel(t.TarnRead_rxBertStatus);
    r.bertErrors = line.OnChannel(t.TarnGet_rxBertErrorCount);
    r.bertBits = line.OnChannel(t.TarnGet_rxBertBitCount);
    line.OnChannel(t.TarnReadGeneralStatus);
    r.laEnabled = line.OnChannel(t.TarnGetLA_Enabled);
    r.laLocked = line.OnChannel(t.TarnGetLA_Locked);
    r.voltageBad = line.OnChannel(t.TarnGetVoltageBad);
    r.signalQuality = line.OnChannel(t.TarnGetSignalQuality);
    r.threshold = line.OnChannel(t.TarnGetThreshold);
    r.esN0 = line.OnChannel(t.TarnGetEsN0);
    line.OnChannel(t.TarnReadExtendedStatus);
    line.OnChannel(t.TarnBorGetSoftBitValues, &r.softBits);
    r.transitionDensity = line.OnChannel(t.TarnGetTransitionDensity);
    r.peakToPeakVolts = line.OnChannel(t.TarnGetPeakToPeakVoltage);
    // The rate is fetched only after a successful read. The flag lets the caller tell a missing
    // measurement from a measured value.
    r.symbolRateRead = line.OnChannel(t.TarnReadSymbolRate) != 0;
    if (r.symbolRateRead) r.symbolRate = line.OnChannel(t.TarnGetSymbolRate);
    // Identity belongs to the card and not to a channel, so these calls go through Call with the
    // card number alone. The window asks for it on opening and leaves it out of its regular ticks.
    if (identity) {
        r.identityRead = true;
        line.Call(t.TarnReadIdentityValues, line.card);
        r.fpgaDateRead = line.Call(t.TarnReadFPGA_FirmwareVersionDate, line.card) != 0;
        if (r.fpgaDateRead) r.fpgaDate = line.Call(t.TarnGetFPGA_FirmwareVersionDate, line.card);
        r.dspFirmware = line.Call(t.TarnGetDSP_FW, line.card);
    }
    return r;
}

std::int32_t SendSetting(const TarnLine& line, TarnSetting setting, std::int32_t row) {
    return line.OnChannel(line.table.*RowOf(setting).send, row);
}

// Works on its own copy by value, so replacing a field below does not alter the caller's setup.
// The decision state, loopback and simRouting are not sent.
void SendCopyToSecondChannel(const TarnLine& line, TarnSetupCopy copy) {
    const Table& t = line.table;
    // Fixes the channel for the calls that take one value. The line itself may belong to channel
    // 0, so OnChannel would address the wrong channel here.
    const auto send = [&](auto function, auto value) {
        line.OnChannelOf(kSecondChannel, function, value);
    };
    line.OnChannelOf(kSecondChannel, t.TarnSetBitRateAndBitDM_AndRRC_FilterBeta, copy.bitRate, 0,
                     0);
    send(t.TarnSetInputSelection, copy.inputSelection);
    // Replaces the first channel's flag with the second channel's own, so copying a setup does not
    // switch bit error testing on or off there.
    copy.rxBertEnable = line.OnChannelOf(kSecondChannel, t.TarnGetRxBertEnable);
    send(t.TarnSetPCM_InputCode, copy.inputCode);
    send(t.TarnSetPCM_OututCode, copy.outputCode);
    send(t.TarnSetOutClockPhase, copy.clockPhase);
    send(t.TarnSetLoopBandWidth, copy.loopBandwidth);
    send(t.TarnSetTape_OututCode, copy.tapeOutputCode);
    send(t.TarnSetInputImpedance, copy.impedance);
    send(t.TarnSetBertPattern, copy.bertPattern);
    send(t.TarnSetBertUserPattern, copy.userPattern);
    send(t.TarnSetBertUserPatternLength, copy.userPatternLength);
    send(t.TarnSetBertForceErrors, copy.forceErrors);
    send(t.TarnSetRxBertEnable, copy.rxBertEnable);
}

}  // namespace screens::tarn
