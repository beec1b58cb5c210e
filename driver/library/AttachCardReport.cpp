// The card report that ends the attach in the library log.
#include <iterator>
#include <string>

#include "driver/library/Attach.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/DaughterCardSummary.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/sim/DecomSim.h"
#include "driver/library/LibraryState.h"
#include "driver/library/NumberTexts.h"
#include "driver/library/Utilities.h"

namespace driver {

namespace {

void Line(const std::string& text) { WriteLogText(text, 0); }

// Daughter-card models by number; a channel without a daughter card is model 0.
const char* DaughterModelName(int model) {
    // The position in this list is the model number, so the order must match the numbers
    // DescribeDaughterCard returns.
    static const char* const kNames[] = {"NONE",           "PELLV1 10 MBit", "PELLV1 20 MBit",
                                         "PELLV2 10 MBit", "PELLV2 20 MBit", "WEND",
                                         "TARNIX"};
    // A number outside the list, such as -1 or 7, reads as NONE instead of indexing past the end.
    return model >= 0 && model < static_cast<int>(std::size(kNames)) ? kNames[model] : "NONE";
}

constexpr int kReportedShadowLines = 11;

// Digits past the first decimal are cut, not rounded: 1234.56 gives "1234.5 kHz", and 10000 gives
// "10000.0 kHz". A value too large for eight significant digits keeps its exponent form.
std::string Kilohertz(double value) { return FormatNumber(value, 8, 1) + " kHz"; }

void LogSimulator(const decomsimclass& sim) {
    Line("      Firmware Version = " + FormatHex(sim.Identification(), 4, false));
    Line("      Premod Filters = ");
    const SimCalibration& calibration = sim.Calibration();
    // Bounded by the slot count as well as by the stored filter count, so a larger stored count
    // cannot read past the array. Filters are numbered from 1 in the log.
    for (int i = 0; i < calibration.premodFilterCount && i < kSimPremodFilterSlots; ++i)
        Line("         Filter " + std::to_string(i + 1) + " : " +
             Kilohertz(calibration.premodFilters[static_cast<std::size_t>(i)]));
    Line("      Min Deviation = " + Kilohertz(calibration.deviationLow));
    Line("      Max Deviation = " + Kilohertz(calibration.deviationHigh));
}

// What the detection read from a Pell bit synchronizer.
void LogBitsync(const daughtercardclass& daughter, const DaughterCardSummary& summary) {
    // The extended configuration adds two lines to the report: the middle revision byte and the
    // power-on EEPROM flag. Without it, revision[1] is left out and only the high and low bytes
    // appear.
    const bool extended = daughter.ExtendedConfiguration();
    const auto& revision = daughter.Revision();
    Line("     Bitsync Dsp Firmware Version Hi  = " + FormatHex(revision[0], 2, false));
    if (extended) Line("     Bitsync Dsp Firmware Version Mid  = " + FormatHex(revision[1], 2, false));
    Line("     Bitsync Dsp Firmware Version Lo  = " + FormatHex(revision[2], 2, false));
    Line("     Bitsync Dsp Firmware Date  = " + FormatHex(daughter.FirmwareDate(), 6, false));
    Line("     Bitsync Fpga Firmware Version    = " + FormatHex(daughter.FpgaVersion(), 2, false));
    Line("     Bitsync Has Confidence Level Capable  = " + YesNoText(summary.confidenceCapable));
    Line("     Bitsync Special Status Capable        = " + YesNoText(summary.specialStatusCapable));
    Line("     Bitsync Ext Status in Use (b mode) = " + YesNoText(extended));
    if (extended)
        Line("     Bitsync Power On EEPROM in Use = " + YesNoText(daughter.PellShadowFlag()));
    Line("     Bitsync FSP Mode Option Installed = " + YesNoText(daughter.HasFspOption()));
    // These lines are numbered from 0, unlike the cards, channels and filters, which the report
    // numbers from 1.
    for (int line = 0; line < kReportedShadowLines; ++line)
        Line("         Bitsync EEPROM Page 1, Line " + std::to_string(line) + " = " +
             FormatHex(daughter.PellShadow()[static_cast<std::size_t>(line)], 4, false));
}

// Reports one card, with index 0 shown as card 1. The channel count comes from HasTwoChannels, not
// from which channel objects exist, so a position without an object still gets its signature and
// daughter-card lines.
void LogCard(const decomcardclass& card) {
    Line("--   Orvane card info found for card " + std::to_string(card.CardIndex() + 1) +
         " -------");
    Line("  Interrupt used is " + std::to_string(card.CardInfo().interruptNumber));
    const int channels = card.HasTwoChannels() ? 2 : 1;
    Line("  Num Channels used is " + std::to_string(channels));
    for (int channel = 0; channel < channels; ++channel) {
        Line("   Signature for channel " + std::to_string(channel + 1) + " is " +
             card.ChannelType(channel));
        // Both lookups may give null, for a missing channel object and for a channel without a
        // simulator; the simulator lines are then left out.
        if (decomchannelclass* channelObject = card.Channel(channel))
            if (const decomsimclass* sim = ChannelSimulator(*channelObject)) LogSimulator(*sim);
        // The summary is made without first checking for a daughter card, so the model line is
        // written for every channel. Only the bit synchronizer details below need the daughter
        // object itself.
        const DaughterCardSummary summary = DescribeDaughterCard(card, channel);
        Line(std::string("     Daughter Card Model ") + DaughterModelName(summary.model));
        const daughtercardclass* daughter = card.Daughter(channel);
        // A Tarn card reports on its own link.
        if (daughter != nullptr && summary.hasPell && !CardHasTarn(card.CardIndex()))
            LogBitsync(*daughter, summary);
    }
}

}  // namespace

// AttachCards calls this last, because LogCard asks each card for its channels and they must exist
// by then. The total comes from gNumCards while the details come from the table, whose empty slots
// are skipped.
void LogCardReport() {
    Line(std::string(48, '^'));
    Line("Done Counting Cards on ATTACH.  Cards Found Are:");
    Line("  Total Orvane Cards " + std::to_string(gNumCards.load()));
    for (const auto& slot : Library().cards) {
        if (const decomcardclass* card = slot.load(std::memory_order_acquire)) LogCard(*card);
    }
    Line("---------------------------------");
    Line("---------------------------------");
}

}  // namespace driver
