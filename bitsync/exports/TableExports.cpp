// The version, the mutex pair and the name tables: no API mutex.
#include <cstring>

#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/protocol/NameTables.h"

using namespace bitsync;

namespace {

// An array rather than a pointer, so sizeof gives the text with its closing zero: 5 bytes for
// "1.04".
constexpr char kVersion[] = "1.04";

// A window shows what it gets; past the table that is an empty name.
const char* NameOf(TarnTable table, const std::int32_t* row, int rows) {
    // The null test must come first, as the next two tests read *row. The limit is rows, not the
    // table's own size, so a caller must not pass more rows than the table has. With rows 4, row 3
    // gets its name, while 4 and -1 get "".
    if (row == nullptr || *row < 0 || *row >= rows) return "";
    return Rows(table)[static_cast<std::size_t>(*row)].name;
}

const char* NameOf(TarnTable table, const std::int32_t* row) {
    return NameOf(table, row, static_cast<int>(Rows(table).size()));
}

}  // namespace

extern "C" {

std::int32_t TarnGetDllVersion(char* text) {
    if (text == nullptr) return 0;
    // Copies 5 bytes, closing zero included. The length of the caller's buffer is not known here,
    // so a longer version text needs more room in every host.
    std::memcpy(text, kVersion, sizeof kVersion);
    return 1;
}

std::int32_t TarnWaitforMutex(std::int32_t milliseconds) {
    // The cast keeps the bits: -1 reaches the wait as 4294967295.
    return Result(WaitApiMutex(static_cast<std::uint32_t>(milliseconds)));
}

std::int32_t TarnReleserMutex() {
    // The outcome of the release is dropped, so the answer is 1 even to a caller that did not own
    // the mutex.
    ReleaseApiMutex();
    return 1;
}

std::int32_t TarnNumInputSources() { return static_cast<std::int32_t>(Rows(TarnTable::InputSources).size()); }
std::int32_t TarnNumClockPhase() { return TarnNumInputSources(); }
std::int32_t TarnNumTapeClockPhase() { return TarnNumInputSources(); }
std::int32_t TarnNumLoopBandWidths() { return static_cast<std::int32_t>(Rows(TarnTable::LoopBandwidths).size()); }
std::int32_t TarnNumPCMOutputs() { return kPcmCodeRows; }
std::int32_t TarnNumTapeOutputs() { return TarnNumPCMOutputs(); }
std::int32_t TarnNumOutputsDisabling() { return static_cast<std::int32_t>(Rows(TarnTable::OutputsDisabling).size()); }
std::int32_t TarnNumBertPatterns() { return kEnumeratedBertPatterns; }
std::int32_t TarnNumBertForceErrors() { return 2; }

const char* TarnEnumInputSources(const std::int32_t* row) {
    return NameOf(TarnTable::InputSources, row);
}
const char* TarnEnumLoopBandWidths(const std::int32_t* row) {
    return NameOf(TarnTable::LoopBandwidths, row);
}
const char* TarnEnumPCMInputs(const std::int32_t* row) { return NameOf(TarnTable::PcmCodes, row); }
const char* TarnEnumPCMOutputs(const std::int32_t* row) { return TarnEnumPCMInputs(row); }
const char* TarnEnumTapeOutputs(const std::int32_t* row) { return TarnEnumPCMInputs(row); }
const char* TarnEnumOutputsDisabling(const std::int32_t* row) {
    return NameOf(TarnTable::OutputsDisabling, row);
}
const char* TarnEnumClockPhase(const std::int32_t* row) {
    return NameOf(TarnTable::ClockPhases, row);
}
const char* TarnEnumTapeClockPhase(const std::int32_t* row) { return TarnEnumClockPhase(row); }
const char* TarnEnumBertPatterns(const std::int32_t* row) {
    // Uses the same limit as TarnNumBertPatterns, so any table rows past it stay unnamed to hosts.
    return NameOf(TarnTable::BertPatterns, row, kEnumeratedBertPatterns);
}
const char* TarnEnumBertForceErrors(const std::int32_t* row) {
    static constexpr const char* kNames[] = {"Disabled", "Enabled"};
    // The range must match kNames and the 2 from TarnNumBertForceErrors.
    if (row == nullptr || !InRange(*row, 0, 1)) return "";
    return kNames[*row];
}

}  // extern "C"
