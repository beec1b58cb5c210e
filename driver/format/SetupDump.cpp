/*
 * Writes a setup record to the library log as labelled text, for reading back what a channel was
 * given. Scalar fields pass through the two Line overloads, which end in WriteLogText with code 0,
 * while word entries are assembled into a single line each. The record is only read, and values
 * are logged as stored, even when they are out of range.
 */
#include "driver/format/SetupDump.h"

#include <algorithm>
#include <array>
#include <string>

#include "driver/library/DebugLog.h"
#include "driver/library/NumberTexts.h"
#include "driver/library/Utilities.h"
#include "setup/RecordText.h"

namespace driver {

namespace {

// One formatter serves the numeric fields because a double holds every 32-bit integer exactly.
std::string Number(double value) { return FormatNumber(value, 10, 0); }

void Line(const char* label, const std::string& value) {
    WriteLogText(std::string(label) + value, 0);
}

// Integer fields land in this overload by implicit conversion, since an integer variable does not
// convert to std::string.
void Line(const char* label, double value) { Line(label, Number(value)); }

// Indexed directly by eBitWindow, so the order of the names is significant.
constexpr std::array<const char*, 4> kBitWindowNames = {"NONE", "eBITSLIP_ONEBIT",
                                                        "eBITSLIP_TWOBIT", "eBITSLIP_THREEBIT"};

}  // namespace

void DumpDecomSetup(const setup::DecomSetupRecord& r) {
    WriteLogText("The Setup Data Used is as follow:", 0);
    Line("WordsPerFrame         ", r.WordsPerFrame);
    Line("CommonWordLength      ", r.CommonWordLength);
    Line("PCM Input Code        ", r.PcmInputCode);
    Line("BitOrder              ", r.BitOrder);
    Line("SubFrameIdWord        ", r.SubFrameIdWord);
    Line("SubFrameIdStartBit Lsb", r.SubFrameIdStartBit);
    Line("FirstFrame            ", r.FirstFrame);
    Line("LastFrame             ", r.LastFrame);
    Line("NumSubframes          ", r.NumSubframes);
    Line("SubframeDirection     ", r.SubframeDirection);
    Line("FrmSyncPatRadix       ", r.FspRadix);
    // The pattern is logged as its stored text, not as bits, and has to be read with the radix in
    // the line before it.
    Line("FrmSyncPat            ", std::string(setup::RecordText(r.Fsp)));
    Line("FrmSyncPatLen         ", r.FspLength);
    Line("PatternLeads          ", r.PatternLeads);
    // Flags are compared with 0, so any non-zero value is logged the same way as 1.
    Line("bBurstEnable          ", YesNoText(r.bBurstEnable != 0));
    Line("bMajorFrameModeEnable ", YesNoText(r.bMajorFrameModeEnable != 0));
    Line("iChkFrm               ", r.iChkFrm);
    Line("iVfyFrm               ", r.iVfyFrm);
    Line("eDataPolarity         ", r.eDataPolarity);
    Line("bFACEnable            ", YesNoText(r.bFACEnable != 0));
    Line("eSyncMethod           ", r.eSyncMethod);
    Line("bForceSync            ", YesNoText(r.bForceSync != 0));
    Line("FrameSyncTolerance    ", r.FrameSyncTolerance);
    Line("bGMode                ", YesNoText(r.bGMode != 0));
    Line("eClockPolarity        ", r.eClockPolarity);
    Line("FramesPerInterrupt    ", r.FramesPerInterrupt);
    Line("eInputSource          ", r.eInputSource);
    Line("URCPatRadix           ", r.UrcFspRadix);
    Line("URCSyncPat            ", std::string(setup::RecordText(r.UrcFsp)));
    Line("URCPatLen             ", r.UrcFspLength);
    Line("UrcTolerance          ", r.UrcTolerance);
    // Any alignment other than 0 is logged as RIGHT.
    WriteLogText(r.eWordAlignment == 0 ? "eWordAlignment             LEFT"
                                       : "eWordAlignment             RIGHT",
                 0);
    // A value of 4 or more has no name, and its line is left out instead of reading past the
    // table.
    if (r.eBitWindow < kBitWindowNames.size())
        Line("eBitWindow                 ", std::string(kBitWindowNames[r.eBitWindow]));
    // Logged before the clamp below, so a length outside the table is still visible in the log
    // although the loop stays within the entries.
    Line("Format WdArrayLength  ", r.WdArrayLength);
    WriteLogText("Format Info...", 0);
    const int count = std::clamp<int>(r.WdArrayLength, 0, setup::kDecomWordEntries);
    for (int i = 0; i < count; ++i) {
        const setup::DecomWordEntry& w = r.Words[i];
        // The number shown is the entry's own iWdNum, not the loop index, so the two can differ.
        // Building one string keeps a word's values together in a single log call.
        WriteLogText("     iWdNum     " + Number(w.iWdNum) + "     iWdLen     " +
                         Number(w.WordLen) + "     bLSBF      " + YesNoText(w.LsbFirst != 0) +
                         "     bLeftAlign " + YesNoText(w.LeftAlign != 0) + "     bSlave     " +
                         YesNoText(w.MSlave != 0) + "     bReject    " + YesNoText(w.Reject != 0),
                     0);
    }
    WriteLogText("---end setup data---", 0);
}

}  // namespace driver
