/*
 * Serves the C entry points for the bit sync on a card's daughter card, each export passing
 * position 0 or 1 to a helper shared by its pair. A null pointer from the caller is refused with
 * kStatusFailed before the card is looked at. The helper then usually enters RunPellCall, whose
 * body receives the card object and asks that position's daughtercardclass for the value. The
 * getter helpers read into a local first, so a failed read leaves the caller's memory alone. The
 * global gSimulateMode cuts most calls short before a daughter is needed. Loading a setup and
 * switching the FSP mode are the calls that change the daughter's state rather than read it.
 */
#include "driver/exports/BitsyncExports.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/Clock.h"
#include "driver/exports/CallGuards.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/sim/SimDataThread.h"

namespace {

using namespace driver;

// Also one of kLockedStates, so a simulated bit sync reports a state that the confidence check
// counts as locked.
constexpr std::int32_t kSimulatedLockStatus = 2;
constexpr std::int32_t kHighestInputSource = 11;
// Handed to WriteLogText along with the message; the export's caller never receives it as a
// status.
constexpr std::int32_t kInputCodeFailedLogCode = 255;
// Lock status values that count as locked when a confidence level is judged; any other value, 0
// included, counts as unlocked.
constexpr std::int32_t kLockedStates[] = {2, 3};

// Trace names: "Api" + the name without "Orvane"; the twin adds "Ch2".
std::string TraceName(std::string_view base, int position) {
    // "ApiGetBitsyncStatus" stays as it is for position 0 and becomes "ApiGetBitsyncStatusCh2" for
    // position 1. Callers therefore pass the base name for both positions; a base that already
    // ended in "Ch2" would get the suffix twice.
    return std::string(base) + (position == 0 ? "" : "Ch2");
}

// The guard takes the channel as a byte while the helpers carry an int. Positions here are just 0
// and 1, so the narrowing loses nothing.
std::uint8_t ChannelByte(int position) { return static_cast<std::uint8_t>(position); }

// The strict guard, 0 in simulation, else `body(daughter)`.
template <class Body>
std::int32_t RunPellGetter(std::string_view trace, std::int32_t card, int position, Body&& body) {
    // The `true` selects the strict guard; helpers that pass `false` to RunPellCall do without it.
    // The guard's body returns the status that goes back to the export's caller.
    return RunPellCall(TraceName(trace, position), card, ChannelByte(position), true,
                       [&](decomcardclass& c, int p) -> std::int32_t {
                           // Tested before the daughter lookup, so simulation answers 0 even on a
                           // card with no daughter. `body` does not run then, and the caller's
                           // outputs keep what they held.
                           if (gSimulateMode.load()) return kStatusOk;
                           daughtercardclass* daughter = c.Daughter(p);
                           return daughter != nullptr ? body(*daughter) : kStatusNoPell;
                       });
}

// A getter whose value is copied out when the cache answers; `failed` when it
// does not (0 where the export succeeds regardless).
template <class Value, class Get>
std::int32_t CachedValue(std::string_view trace, std::int32_t card, int position, Value* out,
                         std::int32_t failed, Get&& get) {
    // Checked outside the guard, so a null pointer gives kStatusFailed even when the card index is
    // bad as well.
    if (out == nullptr) return kStatusFailed;
    return RunPellGetter(trace, card, position, [&](daughtercardclass& daughter) {
        // The getter fills a local and the copy follows only on success. With `failed` set to
        // kStatusOk, as for the programmed bit rate, a miss answers 0 and *out still holds the
        // caller's earlier value.
        Value value{};
        // `get` is a pointer to a daughtercardclass member that takes a reference and returns
        // bool. Value is deduced from the caller's pointer, so that pointer's type has to match
        // the getter's parameter.
        if (!(daughter.*get)(value)) return failed;
        *out = value;
        return kStatusOk;
    });
}

// Writes at most kPellTextBytes bytes, terminator included, and cuts longer text to fit. The
// caller's buffer must have room for kPellTextBytes, as its size is not passed in. A 3-character
// text writes 4 bytes and leaves the rest of the buffer as it was; an empty text writes just the
// terminator.
void CopyText(const std::string& text, char* out) {
    const std::size_t length = std::min(text.size(), kPellTextBytes - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The text counterpart of CachedValue: the getter fills a std::string, and CopyText turns it into
// a bounded C string once the getter has succeeded. On failure the caller's buffer is not touched,
// not even with a terminator.
std::int32_t CachedText(std::string_view trace, std::int32_t card, int position, char* out,
                        std::int32_t failed, bool (daughtercardclass::*get)(std::string&)) {
    if (out == nullptr) return kStatusFailed;
    return RunPellGetter(trace, card, position, [&](daughtercardclass& daughter) {
        std::string text;
        if (!(daughter.*get)(text)) return failed;
        CopyText(text, out);
        return kStatusOk;
    });
}

// N comes from the array itself, so a braced list of pointers at the call site sets the count. The
// predicate returns the pointer and all_of tests it as a bool, so a single null makes the result
// false.
template <std::size_t N>
bool AllSet(std::uint8_t* const (&outs)[N]) {
    return std::all_of(std::begin(outs), std::end(outs), [](const std::uint8_t* p) { return p; });
}

// Copies a getter's flags to the caller's pointers.
template <std::size_t N, class Get>
std::int32_t CachedFlags(std::string_view trace, std::int32_t card, int position,
                         std::uint8_t* const (&outs)[N], std::int32_t failed, Get&& get) {
    // One null pointer refuses the whole call, which is why the loop below can write through each
    // pointer without testing it.
    if (!AllSet(outs)) return kStatusFailed;
    return RunPellGetter(trace, card, position, [&](daughtercardclass& daughter) {
        // Flags are gathered here and copied after the getter succeeds, so the caller gets the
        // full set or none of it. N is the number of pointers passed: the list {flag0, flag1,
        // flag2} gives N = 3, and `get` must accept an array of exactly that size.
        std::uint8_t flags[N] = {};
        if (!get(daughter, flags)) return failed;
        for (std::size_t i = 0; i < N; ++i) *outs[i] = flags[i];
        return kStatusOk;
    });
}

// The answer is a constant, not a reading. It is stored before the daughter is examined, so
// outside simulation the caller finds 11 in *out even when the status is kStatusFailed for a
// missing daughter or one without a bridge. In simulation *out is not written.
std::int32_t MaxInputSource(std::int32_t card, int position, std::int32_t* out) {
    if (out == nullptr) return kStatusFailed;
    return RunPellCall(TraceName("ApiGetBitsyncMaxInputSource", position), card,
                       ChannelByte(position), false, [&](decomcardclass& c, int p) {
                           if (gSimulateMode.load()) return kStatusOk;
                           *out = kHighestInputSource;
                           const daughtercardclass* daughter = c.Daughter(p);
                           return daughter != nullptr && daughter->HasBridge() ? kStatusOk
                                                                              : kStatusFailed;
                       });
}

// Shared by both positions once the card object is known. *status is written in simulation and
// after a successful read; a missing daughter and a failed read both answer kStatusFailed and
// leave it alone.
std::int32_t ReadLockStatus(decomcardclass& c, int position, std::int32_t* status,
                            std::string_view trace) {
    // Position B relies on this test, since its path through the guard has no earlier one.
    // Position A has already left BitsyncStatus by this point when simulating.
    if (gSimulateMode.load()) {
        *status = kSimulatedLockStatus;
        return kStatusOk;
    }
    daughtercardclass* daughter = c.Daughter(position);
    std::int32_t value = 0;
    if (daughter == nullptr || !daughter->GetBitsyncLockStatus(value)) return kStatusFailed;
    *status = value;
    // Logs the value read under the call's trace name. Failed and simulated reads do not reach
    // this line.
    LogApiCall(trace, std::to_string(value));
    return kStatusOk;
}

// Channel A takes no guard: only a card index within the card table is used.
std::int32_t BitsyncStatus(std::int32_t card, int position, std::int32_t* status) {
    // The null test covers both paths below, so ReadLockStatus can write through `status` without
    // repeating it.
    if (status == nullptr) return kStatusFailed;
    const std::string trace = TraceName("ApiGetBitsyncStatus", position);
    if (position != 0) {
        return RunPellCall(trace, card, ChannelByte(position), false,
                           [&](decomcardclass& c, int p) {
                               return ReadLockStatus(c, p, status, trace);
                           });
    }
    // This path does not enter RunPellCall, so it logs the call itself.
    LogApiCall(trace);
    // Comes before the card lookup: in simulation position A answers 0 with status 2 for any card
    // index, while outside it an index that CardAt cannot resolve gives kStatusBadCard.
    if (gSimulateMode.load()) {
        *status = kSimulatedLockStatus;
        return kStatusOk;
    }
    decomcardclass* c = CardAt(card);
    if (c == nullptr) return kStatusBadCard;
    return ReadLockStatus(*c, position, status, trace);
}

// `record` is both input and output: its contents become the daughter's stored setup, and after
// the send the stored setup is copied back over it. The caller's record may therefore differ from
// what was passed in. When there is no daughter it is left unchanged.
std::int32_t LoadBitsyncSetup(std::int32_t card, int position, setup::BitsyncSetupRecord* record) {
    if (record == nullptr) return kStatusFailed;
    return RunPellCall(TraceName("ApiLoadBitsyncSetup", position), card, ChannelByte(position),
                       false, [&](decomcardclass& c, int p) {
                           daughtercardclass* daughter = c.Daughter(p);
                           if (daughter == nullptr) return kStatusNoPell;
                           // Has to come first: the simulator retiming and the send below both
                           // work from the stored setup, not from `record`.
                           daughter->StoreBitsyncSetup(*record);
                           // The simulator thread takes the channel's setup anew.
                           if (gSimulateMode.load() && p == 0) RetimeSimulatorThread(card);
                           // Sends the daughter's own stored copy. The result is kept rather than
                           // returned at once, so the click and the copy back happen whether or
                           // not the send worked.
                           const bool sent =
                               daughter->SendCompleteBitsyncSetup(daughter->StoredBitsyncSetup());
                           SpeakerClick();
                           *record = daughter->StoredBitsyncSetup();
                           // A failed send counts as an error only outside simulation; in
                           // simulation the load answers 0 whatever `sent` holds.
                           return sent || gSimulateMode.load() ? kStatusOk : kStatusFailed;
                       });
}

// Asks about channel 0 whichever position's confidence is being judged. Lock on either the major
// or the minor frame is enough, and a state that cannot be read counts as not locked.
bool DecommutatorLocked(decomcardclass& c) {
    FrameLockState state;
    if (!c.GetFrameLockState(0, state)) return false;
    return state.majorFrame == kLockLocked || state.minorFrame == kLockLocked;
}

// Any nonzero mode counts as BERT. A channel object that does not exist counts as not in BERT.
bool ChannelAInBert(decomcardclass& c) {
    decomchannelclass* channel = c.Channel(0);
    return channel != nullptr && channel->Bert().mode != 0;
}

// Reads the level, then decides whether to believe it. For kinds outside the second Pell
// generation the level stands only if something vouches for a signal: the bit sync's lock, the
// decommutator's frame lock, or channel A being in BERT mode. If none does,
// kUnlockedConfidenceLevel replaces it. With a level of 90 and lock status 3 the caller gets 90;
// with lock status 1, no frame lock and BERT off, the caller gets kUnlockedConfidenceLevel.
std::int32_t ConfidenceLevel(std::int32_t card, int position, std::uint32_t* out) {
    if (out == nullptr) return kStatusFailed;
    return RunPellCall(
        TraceName("ApiGetBitsyncConfidenceLevel", position), card, ChannelByte(position), true,
        [&](decomcardclass& c, int p) {
            if (gSimulateMode.load()) return kStatusOk;
            daughtercardclass* daughter = c.Daughter(p);
            std::uint32_t level = 0;
            // Both a missing daughter and a failed read answer kStatusNoConfidence here, not the
            // kStatusNoPell that RunPellGetter would give.
            if (daughter == nullptr || !daughter->GetConfidenceLevel(level))
                return kStatusNoConfidence;
            *out = level;
            // Second-generation daughters report their level as read: no lock is consulted and the
            // last lock time is not updated.
            if (IsSecondPellGeneration(daughter->Kind())) return kStatusOk;
            const double now = common::LocalTimeOfYearSeconds();
            // Starts at 0, which is not in kLockedStates. The getter's result is not tested, so a
            // read that leaves this alone counts as unlocked.
            std::int32_t lock = 0;
            daughter->GetBitsyncLockStatus(lock);
            const bool bitsyncLocked =
                std::find(std::begin(kLockedStates), std::end(kLockedStates), lock) !=
                std::end(kLockedStates);
            // The && chain stops at the first sign of a signal, so the decommutator is asked only
            // when the bit sync is unlocked, and BERT mode only when both are. The last lock time
            // moves forward on any of the three, not on bit sync lock alone.
            if (!bitsyncLocked && !DecommutatorLocked(c) && !ChannelAInBert(c))
                *out = kUnlockedConfidenceLevel;
            else
                daughter->SetLastLockTime(now);
            return kStatusOk;
        });
}

// Answers 0 even when the code cannot be read; *out then keeps the caller's value. A log line is
// written only if the read failed and the daughter's Pell() is null, so a failure with a Pell
// present goes unlogged here. The log counts cards from 1: index 0 appears as "CardNum 1".
std::int32_t ProgrammedInputCode(std::int32_t card, int position, std::uint32_t* out) {
    if (out == nullptr) return kStatusFailed;
    return RunPellGetter("ApiGetBitsyncProgrammedInputCode", card, position,
                         [&](daughtercardclass& daughter) {
                             std::uint32_t code = 0;
                             if (daughter.GetProgrammedInputCode(code))
                                 *out = code;
                             else if (daughter.Pell() == nullptr)
                                 WriteLogText("Get InputCode FAILED,  for  CardNum " +
                                                  std::to_string(card + 1),
                                              kInputCodeFailedLogCode);
                             return kStatusOk;
                         });
}

// The text and the three flags come from one GetSignalVoltage call, so they describe the same
// reading. CachedFlags knows nothing of `text`, hence the separate null test. The text is copied
// inside the getter, after the read has succeeded, so a failure leaves both text and flags
// untouched.
std::int32_t SignalVoltage(std::string_view trace, std::int32_t card, int position, char* text,
                           std::uint8_t* const (&flags)[3]) {
    if (text == nullptr) return kStatusFailed;
    return CachedFlags(trace, card, position, flags, kStatusSignalVoltageFailed,
                       [&](daughtercardclass& daughter, std::uint8_t (&out)[3]) {
                           std::string value;
                           if (!daughter.GetSignalVoltage(value, out)) return false;
                           CopyText(value, text);
                           return true;
                       });
}

// Uses RunPellCall directly because it must write *installed where RunPellGetter would return
// early: 1 in simulation, and 0 for a missing daughter.
std::int32_t FspOption(std::int32_t card, int position, std::uint8_t* installed) {
    if (installed == nullptr) return kStatusFailed;
    return RunPellCall(TraceName("OrvaneGetBsEnableFspOption", position), card,
                       ChannelByte(position), true, [&](decomcardclass& c, int p) {
                           if (gSimulateMode.load()) {
                               *installed = 1;
                               return kStatusOk;
                           }
                           const daughtercardclass* daughter = c.Daughter(p);
                           const bool has = daughter != nullptr && daughter->HasFspOption();
                           *installed = has ? 1 : 0;
                           // An absent option is reported twice, as *installed = 0 and as
                           // kStatusFspFailed. A nonzero status here can thus come with a valid
                           // output.
                           return has ? kStatusOk : kStatusFspFailed;
                       });
}

// Turns the bool of a daughter command into a status. Since it runs through RunPellGetter,
// simulation answers 0 without calling `act`, and the daughter's mode stays as it was.
template <class Act>
std::int32_t FspCommand(std::string_view trace, std::int32_t card, int position, Act&& act) {
    return RunPellGetter(trace, card, position, [&](daughtercardclass& daughter) {
        return act(daughter) ? kStatusOk : kStatusFspFailed;
    });
}

std::int32_t EnableFsp(std::int32_t card, int position, std::uint32_t bitsPerFrame,
                       std::uint32_t tolerance, std::uint32_t fspLength, std::uint32_t high,
                       std::uint32_t low) {
    return FspCommand("OrvaneEnableBsFspSigQualMode", card, position, [&](daughtercardclass& d) {
        // The order changes here: the export takes the tolerance before the FSP length, while
        // SetFspMode is given the length before the tolerance. All five arguments are 32-bit
        // unsigned, so the compiler would not notice a swap.
        return d.SetFspMode(bitsPerFrame, fspLength, tolerance, high, low);
    });
}

std::int32_t DisableFsp(std::int32_t card, int position) {
    return FspCommand("OrvaneDisableBsFspSigQualMode", card, position,
                      [](daughtercardclass& d) { return d.SetNonFspMode(); });
}

// The count is 16 bits wide, unlike the 32-bit link analysis counts. A failed read answers
// kStatusFspFailed, the same code a refused FSP command gives.
std::int32_t FspCount(std::int32_t card, int position, std::uint16_t* count) {
    return CachedValue("OrvaneGetBsFspCount", card, position, count, kStatusFspFailed,
                       &daughtercardclass::GetFspCount);
}

// A failed read still answers 0 and leaves all three outputs alone, so the status cannot tell a
// caller whether the flags are fresh.
std::int32_t Options(std::int32_t card, int position, std::uint8_t* kind2Or4,
                     std::uint8_t* extendedOptions, std::uint8_t* further) {
    return CachedFlags("ApiGetBitsyncOptions", card, position, {kind2Or4, extendedOptions, further},
                       kStatusOk, [](daughtercardclass& d, std::uint8_t (&f)[3]) {
                           return d.GetBitsyncOptions(f[0], f[1], f[2]);
                       });
}

// Like Options, answers 0 when the daughter has no flags to give, with the four outputs unchanged.
std::int32_t OperationalStatus(std::int32_t card, int position, std::uint8_t* const (&flags)[4]) {
    return CachedFlags("ApiGetBitSyncOperationalStatus", card, position, flags, kStatusOk,
                       [](daughtercardclass& d, std::uint8_t (&f)[4]) {
                           return d.GetOperationalStatus(f);
                       });
}

// Unlike OperationalStatus, a failed read has its own status here, so the caller can tell that the
// flags were not updated.
std::int32_t LinkAnalysisStatus(std::int32_t card, int position,
                                std::uint8_t* const (&flags)[3]) {
    return CachedFlags("ApiGetLinkAnalysisOperationalStatus", card, position, flags,
                       kStatusLinkAnalysisFailed, [](daughtercardclass& d, std::uint8_t (&f)[3]) {
                           return d.GetLinkAnalysisStatus(f);
                       });
}

// The five results are matched to the caller's pointers by position alone. The order of the list
// built in the exports must therefore follow the order in which GetBuiltInTest fills its array.
std::int32_t BuiltInTest(std::int32_t card, int position, std::uint8_t* const (&status)[5]) {
    return CachedFlags("ApiGetBitsyncBIT", card, position, status, kStatusBuiltInTestFailed,
                       [](daughtercardclass& d, std::uint8_t (&f)[5]) {
                           return d.GetBuiltInTest(f);
                       });
}

}  // namespace

extern "C" {

// Each pair: the plain name for channel position A, the `Ch2` twin for B.

std::int32_t OrvaneGetBitsyncMaxInputSource(std::int32_t card, std::int32_t* out) {
    return MaxInputSource(card, 0, out);
}
std::int32_t OrvaneGetBitsyncMaxInputSourceCh2(std::int32_t card, std::int32_t* out) {
    return MaxInputSource(card, 1, out);
}

std::int32_t OrvaneGetBitsyncStatus(std::int32_t card, std::int32_t* status) {
    return BitsyncStatus(card, 0, status);
}
std::int32_t OrvaneGetBitsyncStatusCh2(std::int32_t card, std::int32_t* status) {
    return BitsyncStatus(card, 1, status);
}

std::int32_t OrvaneLoadBitsyncSetup(std::int32_t card, setup::BitsyncSetupRecord* setup) {
    return LoadBitsyncSetup(card, 0, setup);
}
std::int32_t OrvaneLoadBitsyncSetupCh2(std::int32_t card, setup::BitsyncSetupRecord* setup) {
    return LoadBitsyncSetup(card, 1, setup);
}

std::int32_t OrvaneGetBitsyncOptions(std::int32_t card, std::uint8_t* kind2Or4,
                                     std::uint8_t* extendedOptions, std::uint8_t* further) {
    return Options(card, 0, kind2Or4, extendedOptions, further);
}
std::int32_t OrvaneGetBitsyncOptionsCh2(std::int32_t card, std::uint8_t* kind2Or4,
                                        std::uint8_t* extendedOptions, std::uint8_t* further) {
    return Options(card, 1, kind2Or4, extendedOptions, further);
}

// Both twins pass the same base trace name; the position argument is what adds "Ch2" to the log
// name and selects the daughter.
std::int32_t OrvaneGetBitsyncProgrammedBitRate(std::int32_t card, std::uint32_t* bitRate) {
    return CachedValue("ApiGetBitsyncProgrammedBitRate", card, 0, bitRate, kStatusOk,
                       &daughtercardclass::GetProgrammedBitRate);
}
std::int32_t OrvaneGetBitsyncProgrammedBitRateCh2(std::int32_t card, std::uint32_t* bitRate) {
    return CachedValue("ApiGetBitsyncProgrammedBitRate", card, 1, bitRate, kStatusOk,
                       &daughtercardclass::GetProgrammedBitRate);
}

std::int32_t OrvaneGetBitsyncConfidenceLevel(std::int32_t card, std::uint32_t* level) {
    return ConfidenceLevel(card, 0, level);
}
std::int32_t OrvaneGetBitsyncConfidenceLevelCh2(std::int32_t card, std::uint32_t* level) {
    return ConfidenceLevel(card, 1, level);
}

std::int32_t OrvaneGetBitsyncProgrammedInputCode(std::int32_t card, std::uint32_t* code) {
    return ProgrammedInputCode(card, 0, code);
}
std::int32_t OrvaneGetBitsyncProgrammedInputCodeCh2(std::int32_t card, std::uint32_t* code) {
    return ProgrammedInputCode(card, 1, code);
}

std::int32_t OrvaneGetBitsyncProgrammedOutputCode(std::int32_t card, std::uint32_t* code) {
    return CachedValue("ApiGetBitsyncProgrammedOutputCode", card, 0, code, kStatusOk,
                       &daughtercardclass::GetProgrammedOutputCode);
}
std::int32_t OrvaneGetBitsyncProgrammedOutputCodeCh2(std::int32_t card, std::uint32_t* code) {
    return CachedValue("ApiGetBitsyncProgrammedOutputCode", card, 1, code, kStatusOk,
                       &daughtercardclass::GetProgrammedOutputCode);
}

std::int32_t OrvaneGetBitsyncProgrammedLoopBw(std::int32_t card, std::uint8_t* code) {
    return CachedValue("ApiGetBitsyncProgrammedLoopBw", card, 0, code, kStatusOk,
                       &daughtercardclass::GetProgrammedLoopBandwidth);
}
std::int32_t OrvaneGetBitsyncProgrammedLoopBwCh2(std::int32_t card, std::uint8_t* code) {
    return CachedValue("ApiGetBitsyncProgrammedLoopBw", card, 1, code, kStatusOk,
                       &daughtercardclass::GetProgrammedLoopBandwidth);
}

std::int32_t OrvaneGetBitSyncOperationalStatus(std::int32_t card, std::uint8_t* flag0,
                                               std::uint8_t* flag1, std::uint8_t* flag2,
                                               std::uint8_t* flag3) {
    return OperationalStatus(card, 0, {flag0, flag1, flag2, flag3});
}
std::int32_t OrvaneGetBitSyncOperationalStatusCh2(std::int32_t card, std::uint8_t* flag0,
                                                  std::uint8_t* flag1, std::uint8_t* flag2,
                                                  std::uint8_t* flag3) {
    return OperationalStatus(card, 1, {flag0, flag1, flag2, flag3});
}

std::int32_t OrvaneGetLinkAnalysisOperationalStatus(std::int32_t card, std::uint8_t* flag0,
                                                    std::uint8_t* flag1, std::uint8_t* flag2) {
    return LinkAnalysisStatus(card, 0, {flag0, flag1, flag2});
}
std::int32_t OrvaneGetLinkAnalysisOperationalStatusCh2(std::int32_t card, std::uint8_t* flag0,
                                                       std::uint8_t* flag1, std::uint8_t* flag2) {
    return LinkAnalysisStatus(card, 1, {flag0, flag1, flag2});
}

// The list order sets the meaning: element 0 goes to `overall` and element 4 to `powerMonitor`.
// All five pointers are required, even if the caller wants just one result.
std::int32_t OrvaneGetBitsyncBIT(std::int32_t card, std::uint8_t* overall, std::uint8_t* serial,
                                 std::uint8_t* softwareVersion, std::uint8_t* generator,
                                 std::uint8_t* powerMonitor) {
    return BuiltInTest(card, 0, {overall, serial, softwareVersion, generator, powerMonitor});
}
std::int32_t OrvaneGetBitsyncBITCh2(std::int32_t card, std::uint8_t* overall,
                                    std::uint8_t* serial, std::uint8_t* softwareVersion,
                                    std::uint8_t* generator, std::uint8_t* powerMonitor) {
    return BuiltInTest(card, 1, {overall, serial, softwareVersion, generator, powerMonitor});
}

// A missing count has its own status, distinct from the error count's, so a caller can tell "no
// count" from a count of 0.
std::int32_t OrvaneGetBitsyncLinkAnalysisBitCount(std::int32_t card, std::uint32_t* count) {
    return CachedValue("ApiGetBitsyncLinkAnalysisBitCount", card, 0, count,
                       kStatusNoLinkBitCount, &daughtercardclass::GetLinkAnalysisBitCount);
}
std::int32_t OrvaneGetBitsyncLinkAnalysisBitCountCh2(std::int32_t card, std::uint32_t* count) {
    return CachedValue("ApiGetBitsyncLinkAnalysisBitCount", card, 1, count,
                       kStatusNoLinkBitCount, &daughtercardclass::GetLinkAnalysisBitCount);
}

std::int32_t OrvaneGetBitsyncLinkAnalysisErrorCount(std::int32_t card, std::uint32_t* count) {
    return CachedValue("ApiGetBitsyncLinkAnalysisErrorCount", card, 0, count,
                       kStatusNoLinkErrorCount, &daughtercardclass::GetLinkAnalysisErrorCount);
}
std::int32_t OrvaneGetBitsyncLinkAnalysisErrorCountCh2(std::int32_t card, std::uint32_t* count) {
    return CachedValue("ApiGetBitsyncLinkAnalysisErrorCount", card, 1, count,
                       kStatusNoLinkErrorCount, &daughtercardclass::GetLinkAnalysisErrorCount);
}

std::int32_t OrvaneGetBitsyncOffsetFrequency(std::int32_t card, char* text) {
    return CachedText("ApiGetBitsyncOffsetFrequency", card, 0, text, kStatusNoOffsetFrequency,
                      &daughtercardclass::GetOffsetFrequency);
}
std::int32_t OrvaneGetBitsyncOffsetFrequencyCh2(std::int32_t card, char* text) {
    return CachedText("ApiGetBitsyncOffsetFrequency", card, 1, text, kStatusNoOffsetFrequency,
                      &daughtercardclass::GetOffsetFrequency);
}

std::int32_t OrvaneGetBitsyncSignalVoltage(std::int32_t card, char* text) {
    // The shared helper insists on three flag pointers, so these locals receive the flags and are
    // dropped. Passing nulls instead would make the call fail with kStatusFailed.
    std::uint8_t ignored[3] = {};
    return SignalVoltage("ApiGetBitsyncSignalVoltage", card, 0, text,
                         {&ignored[0], &ignored[1], &ignored[2]});
}
std::int32_t OrvaneGetBitsyncSignalVoltageCh2(std::int32_t card, char* text) {
    std::uint8_t ignored[3] = {};
    return SignalVoltage("ApiGetBitsyncSignalVoltage", card, 1, text,
                         {&ignored[0], &ignored[1], &ignored[2]});
}

// Logs under the same trace name as the plain voltage export, so the name alone does not show
// which of the two was called.
std::int32_t OrvaneGetBitsyncSignalVoltageWStatus(std::int32_t card, char* text,
                                                  std::uint8_t* flag0, std::uint8_t* flag1,
                                                  std::uint8_t* flag2) {
    return SignalVoltage("ApiGetBitsyncSignalVoltage", card, 0, text, {flag0, flag1, flag2});
}
std::int32_t OrvaneGetBitsyncSignalVoltageWStatusCh2(std::int32_t card, char* text,
                                                     std::uint8_t* flag0, std::uint8_t* flag1,
                                                     std::uint8_t* flag2) {
    return SignalVoltage("ApiGetBitsyncSignalVoltage", card, 1, text, {flag0, flag1, flag2});
}

std::int32_t OrvaneGetBitsyncEstimatedEsNo(std::int32_t card, char* text) {
    return CachedText("ApiGetBitsyncEstimatedEsNo", card, 0, text, kStatusNoEsNo,
                      &daughtercardclass::GetEstimatedEsNo);
}
std::int32_t OrvaneGetBitsyncEstimatedEsNoCh2(std::int32_t card, char* text) {
    return CachedText("ApiGetBitsyncEstimatedEsNo", card, 1, text, kStatusNoEsNo,
                      &daughtercardclass::GetEstimatedEsNo);
}

std::int32_t OrvaneGetBsEnableFspOption(std::int32_t card, std::uint8_t* installed) {
    return FspOption(card, 0, installed);
}
std::int32_t OrvaneGetBsEnableFspOptionCh2(std::int32_t card, std::uint8_t* installed) {
    return FspOption(card, 1, installed);
}

// The pattern arrives as two 32-bit words, high word first, and keeps that order down to
// SetFspMode.
std::int32_t OrvaneEnableBsFspSigQualMode(std::int32_t card, std::uint32_t bitsPerFrame,
                                          std::uint32_t tolerance, std::uint32_t fspLength,
                                          std::uint32_t patternHigh, std::uint32_t patternLow) {
    return EnableFsp(card, 0, bitsPerFrame, tolerance, fspLength, patternHigh, patternLow);
}
std::int32_t OrvaneEnableBsFspSigQualModeCh2(std::int32_t card, std::uint32_t bitsPerFrame,
                                             std::uint32_t tolerance, std::uint32_t fspLength,
                                             std::uint32_t patternHigh,
                                             std::uint32_t patternLow) {
    return EnableFsp(card, 1, bitsPerFrame, tolerance, fspLength, patternHigh, patternLow);
}

// Takes no parameters beyond the card, since SetNonFspMode needs none; a refusal comes back as
// kStatusFspFailed.
std::int32_t OrvaneDisableBsFspSigQualMode(std::int32_t card) { return DisableFsp(card, 0); }
std::int32_t OrvaneDisableBsFspSigQualModeCh2(std::int32_t card) { return DisableFsp(card, 1); }

std::int32_t OrvaneGetBsFspCount(std::int32_t card, std::uint16_t* count) {
    return FspCount(card, 0, count);
}
std::int32_t OrvaneGetBsFspCountCh2(std::int32_t card, std::uint16_t* count) {
    return FspCount(card, 1, count);
}

}  // extern "C"
