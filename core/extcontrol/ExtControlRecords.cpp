#include "core/extcontrol/ExtControlRecords.h"

#include <cstring>

#include "setup/CodeNames.h"
#include "setup/SetupChecks.h"
#include "setup/SetupValidation.h"
#include "setup/WendSetupFile.h"
#include "setup/files/SetupRecordFile.h"

namespace core::extcontrol {
namespace {

constexpr std::uint32_t kIrigFormats = 3;     // IRIG B, A, G
constexpr std::uint32_t kIrigTrackModes = 3;  // real time, half rate, twice rate

// Fields are taken as read: an unsigned field holding -1 is out of range too.
bool Within(std::int64_t value, std::size_t count, const char* field, std::string& text) {
    if (value >= 0 && static_cast<std::size_t>(value) < count) return true;
    text = std::string(field) + " " + std::to_string(value) + " is out of range";
    return false;
}

// The driver library's load holds a subframe-ID word behind a leading
// pattern, counting up, clear of the first minor-frame number as well; the
// program's own check does not, so a record it takes could still be refused
// at the load.
bool LoadTakesSfidPlacement(const setup::DecomSetupRecord& record, std::string& text) {
    const bool withSubframes = record.eSyncMethod != 0;
    if (!withSubframes || record.PatternLeads != 1) return true;
    const std::int64_t lowest = setup::LowestLeadingSfidWordForLoad(
        setup::SyncPatternWords(record.FspLength, record.CommonWordLength), record.FirstFrame,
        record.SubframeDirection == 0);
    if (record.SubFrameIdWord >= lowest) return true;
    text = "SfId Word Must be Greater than " + std::to_string(lowest - 1);
    return false;
}

}  // namespace

bool CheckDecomRecord(setup::DecomSetupRecord& record, std::int32_t cardKind, std::string& text) {
    std::int32_t reason = 0;
    bool valid = setup::ValidateDecomSetup(cardKind, record, reason, text);
    // In major frame mode the load replaces the frames per interrupt with
    // the subframe count of the repaired record: the value it makes is the
    // one checked (the frames-per-interrupt check is the last, so a record
    // failing it passed all the others).
    if (record.bMajorFrameModeEnable != 0 &&
        (valid || reason == setup::kReasonFramesPerInterrupt)) {
        setup::ApplyMajorFrameMode(record);
        valid = setup::ValidateDecomSetup(cardKind, record, reason, text);
    }
    if (valid) return LoadTakesSfidPlacement(record, text);
    // A damaged record is reset to the defaults without a text of its own.
    if (reason == setup::kReasonAccepted) text = "Decom setup damaged";
    return false;
}

bool CheckBitsyncRecord(const setup::BitsyncSetupRecord& record, std::uint32_t model,
                        std::string& text) {
    if (record.Model != model) {
        text = "Bitsync model " + std::to_string(record.Model) + " is not the stream's model " +
               std::to_string(model);
        return false;
    }
    if (!Within(record.InputSource, setup::kBitsyncInputNames.size(), "Bitsync input", text) ||
        !Within(record.InputCode, setup::kPcmCodeNames.size(), "Bitsync input code", text) ||
        !Within(record.OutputCode, setup::kShortPcmCodeNames.size(), "Bitsync output code", text)) {
        return false;
    }
    // The file's limit of the bandwidth code for the model, as a check.
    setup::BitsyncSetupRecord limited = record;
    setup::LimitLoopBandwidth(limited);
    if (limited.LoopBandwidth != record.LoopBandwidth || record.LoopBandwidth < 0) {
        text = "Bitsync loop bandwidth " + std::to_string(record.LoopBandwidth) +
               " is out of range for the model";
        return false;
    }
    if (!setup::BitsyncBitRateInRange(record.BitRate)) {
        text = "Bitsync bit rate " + std::to_string(record.BitRate) + " is out of range";
        return false;
    }
    return true;
}

bool CheckIrigRecord(const setup::IrigSetupRecord& record, std::string& text) {
    return Within(record.SourceFormat, kIrigFormats, "Irig source format", text) &&
           Within(record.GeneratorFormat, kIrigFormats, "Irig generator format", text) &&
           Within(record.ReaderTrackMode, kIrigTrackModes, "Irig reader track mode", text) &&
           Within(record.GeneratorTrackMode, kIrigTrackModes, "Irig generator track mode", text);
}

bool CheckWendRecord(const setup::WendSetupRecord& record, std::string& text) {
    if (!Within(record.InputCode, setup::kPcmCodeNames.size(), "Wend input code", text) ||
        !Within(record.OutputCode, setup::kShortPcmCodeNames.size(), "Wend output code", text)) {
        return false;
    }
    setup::WendSetupRecord limited = record;
    setup::LimitWendSetupRecord(limited);
    if (std::memcmp(&limited, &record, sizeof(record)) != 0) {
        text = "Wend setup out of range (bit rate " + std::to_string(record.BitRate) +
               ", demodulation " + std::to_string(record.DemodType) + ", loop bandwidth " +
               std::to_string(record.BitsyncLoopBw) + ", FM index " +
               std::to_string(record.FmDemodIndex) + ")";
        return false;
    }
    return true;
}

}  // namespace core::extcontrol
