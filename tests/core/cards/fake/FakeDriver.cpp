// A driver library that records every call and answers from a script, for
// the card client's tests. It exports the 96 names the program binds; built
// with FAKE_DRIVER_PARTIAL it leaves a few out, as an older library would.

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "FakeDriverControl.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Export.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"
#include "setup/WendRecords.h"

// Stands in for the card driver: each driver export fills its outputs, if it has any to fill, and
// goes through Answer, which logs the call as one line of text and picks the code scripted for
// that name. The Fake* exports are the test's side; they write the Script that the driver exports
// read, and FakeCalls hands the log back. A separate Hold lets a test park a named call inside the
// library after it is logged and let it go later. A test therefore runs FakeReset first, scripts
// the answers, drives the client, and reads the log last.
#define FAKE_EXPORT extern "C" ORVANE_MODULE_EXPORT

using i32 = std::int32_t;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

namespace {

// Everything a test can script, plus the log. The mutex exists because the client may call from
// its own threads while the test scripts or reads.
struct Script {
    std::mutex mutex;
    std::string calls;
    // FakeCalls returns a pointer into this copy, not into calls, so that lines logged afterwards
    // cannot move the text the test is reading.
    std::string callsCopy;
    // Holds a code per export name. A name that is absent answers 0, so a test scripts only the
    // calls it wants to differ.
    std::map<std::string, i32> results;
    i32 cards = 1;
    u8 dos = 0;
    u8 simulate = 0;
    // Starts all zero, unlike after FakeReset, which also fills in the first card.
    driver::CardOpenRecord open{};
    i32 openResult = 0;
    u32 clock = 0;
    i32 major = 2;
    i32 minor = 2;
    std::string text;
    i32 irigStatus = 0;
    double irigTime = 0.0;
};

// The one Script of the loaded library, built on first use. Control exports and driver exports
// both reach it here, which is how a value set by one is seen by the other.
Script& State() {
    static Script script;
    return script;
}

// Appends one argument to a log line, chosen by type at compile time. Pointers match neither
// branch and leave no trace, since an address would differ from run to run and could not be
// compared with expected text.
template <class T>
void AppendArg(std::string& line, T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // The cast makes u8 and char print as numbers and not as characters, and keeps large u32
        // values positive: u8 65 gives " 65", not " A".
        line += ' ' + std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        // to_string writes six decimals, so 1000.5 is logged as " 1000.500000" and expected text
        // has to match that form.
        line += ' ' + std::to_string(value);
    }
}

// A call a test holds: the next call of the named export waits in the
// library, recorded, until the test lets it go.
struct Hold {
    // Separate from the Script mutex, and the two are not held together: Answer lets go of the
    // Script before it waits here. The log therefore stays readable while a call is parked.
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    // True from the moment a call parks until it has woken again.
    bool waiting = false;
};

Hold& Held() {
    static Hold hold;
    return hold;
}

// Parks the calling thread if its export is the held one, and otherwise returns at once. The name
// is kept while the call waits, so a second call of the same export from another thread parks too,
// and one release frees both.
void WaitIfHeld(const char* name) {
    Hold& hold = Held();
    std::unique_lock lock(hold.mutex);
    if (hold.name.empty() || hold.name != name) return;
    hold.waiting = true;
    hold.changed.notify_all();
    // The wait gives up the mutex while asleep, which lets FakeCallHeld and FakeReleaseCall in.
    // Only an empty name ends it: a spurious wake-up, or FakeHoldCall naming another export
    // meanwhile, leaves the call parked.
    hold.changed.wait(lock, [&hold] { return hold.name.empty(); });
    hold.waiting = false;
}

// Records the call and answers its scripted code (0 unless scripted).
template <class R, class... A>
R Answer(const char* name, A... args) {
    Script& s = State();
    R result{};
    {
        std::lock_guard lock(s.mutex);
        std::string line = name;
        (AppendArg(line, args), ...);
        s.calls += line + '\n';
        // The code is fixed here, before any hold, so FakeSetResult during a hold affects later
        // calls and not the parked one.
        const auto found = s.results.find(name);
        result = static_cast<R>(found == s.results.end() ? 0 : found->second);
    }
    // Outside the lock's block on purpose: waiting with the Script mutex held would block
    // FakeCalls and the setters, and the test could not look at the log before releasing the call.
    WaitIfHeld(name);
    return result;
}

// Copies the scripted bytes to the caller's buffer, which must have room for all of them. No
// terminator is added, so a test that wants one includes it in its bytes; with no text scripted
// the buffer is left as it was.
void WriteText(char* out) {
    Script& s = State();
    std::lock_guard lock(s.mutex);
    std::memcpy(out, s.text.data(), s.text.size());
}

}  // namespace

FAKE_EXPORT int ModuleEntry(int) { return 1; }

// Puts the script back to its defaults and empties the log. The Hold is separate state and is not
// touched, so a parked call stays parked until FakeReleaseCall.
FAKE_EXPORT void FakeReset() {
    Script& s = State();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    s.results.clear();
    s.cards = 1;
    s.dos = 0;
    s.simulate = 0;
    // Clears the whole record first, so nothing from an earlier FakeSetOpen survives in the other
    // cards; then only the first card and its first channel are given non-zero values, to match
    // the default count of one card.
    s.open = driver::CardOpenRecord{};
    s.open.Cards[0].CardKind = 2;
    s.open.Cards[0].ChannelMode[0] = 1;
    s.openResult = 0;
    s.clock = 0;
    s.major = s.minor = 2;
    s.text.clear();
    s.irigStatus = 0;
    s.irigTime = 0.0;
}
// The code stays until it is replaced or FakeReset runs. Names are not checked against the
// exports, so a misspelt one changes nothing. OrvaneOpen does not return a code set here; its
// result comes from FakeSetOpen.
FAKE_EXPORT void FakeSetResult(const char* name, i32 code) {
    std::lock_guard lock(State().mutex);
    State().results[name] = code;
}
FAKE_EXPORT void FakeSetCards(i32 count, u8 dos, u8 simulate) {
    std::lock_guard lock(State().mutex);
    State().cards = count;
    State().dos = dos;
    State().simulate = simulate;
}
// Copies the record, so the test's own may go out of scope once this returns.
FAKE_EXPORT void FakeSetOpen(const driver::CardOpenRecord* record, i32 result) {
    std::lock_guard lock(State().mutex);
    State().open = *record;
    State().openResult = result;
}
FAKE_EXPORT void FakeSetClock(u32 count) {
    std::lock_guard lock(State().mutex);
    State().clock = count;
}
FAKE_EXPORT void FakeSetLocks(i32 major, i32 minor) {
    std::lock_guard lock(State().mutex);
    State().major = major;
    State().minor = minor;
}
// Takes the length explicitly, so the bytes may contain zeros or lack a terminator. The length
// must not be negative: -1 would become the largest size_t and make assign throw.
FAKE_EXPORT void FakeSetText(const char* bytes, i32 length) {
    std::lock_guard lock(State().mutex);
    State().text.assign(bytes, static_cast<std::size_t>(length));
}
FAKE_EXPORT void FakeSetIrig(i32 status, double time) {
    std::lock_guard lock(State().mutex);
    State().irigStatus = status;
    State().irigTime = time;
}
// Arms the hold for calls that start after this; a call already past its check runs on. Arm it
// before starting the action that makes the call.
FAKE_EXPORT void FakeHoldCall(const char* name) {
    const std::lock_guard lock(Held().mutex);
    Held().name = name;
}
// Meant for polling: once it answers 1 the call is in the log and its thread is parked. Just after
// a release it can still answer 1, until that thread has woken.
FAKE_EXPORT int FakeCallHeld() {
    const std::lock_guard lock(Held().mutex);
    return Held().waiting ? 1 : 0;
}
FAKE_EXPORT void FakeReleaseCall() {
    {
        // The name is cleared under the mutex and before the notify. A waiter tests the name under
        // the same mutex, so it either sees it empty or is already asleep when the notify comes,
        // and cannot miss the release.
        const std::lock_guard lock(Held().mutex);
        Held().name.clear();
    }
    Held().changed.notify_all();
}
// Returns the log so far, one call per line in the order they were recorded. The pointer holds
// until the next FakeCalls, which overwrites the copy.
FAKE_EXPORT const char* FakeCalls() {
    Script& s = State();
    std::lock_guard lock(s.mutex);
    s.callsCopy = s.calls;
    return s.callsCopy.c_str();
}

// --- Exports with answers of their own ------------------------------------

FAKE_EXPORT i32 OrvaneGetDllVersion(char* text) {
    // Writes five bytes with the terminator, whatever code is scripted for the call.
    std::strcpy(text, "3.08");
    return Answer<i32>("OrvaneGetDllVersion");
}
FAKE_EXPORT i32 OrvaneCountPciCards(i32* count, u8* reboot) {
    *count = State().cards;
    *reboot = State().dos;
    // The outputs are filled before Answer, so they are set even when a failure code is scripted,
    // and already in place while the call is held. Most exports of this section follow that order.
    return Answer<i32>("OrvaneCountPciCards");
}
FAKE_EXPORT i32 OrvaneGetSimulateMode(u8* out) {
    *out = State().simulate;
    return Answer<i32>("OrvaneGetSimulateMode");
}
FAKE_EXPORT i32 OrvaneGetSharedMemOutput(u8* out) {
    *out = 0;
    return Answer<i32>("OrvaneGetSharedMemOutput");
}
// Hands out the scripted record and its own result together, so a test can pair a filled record
// with a failure.
FAKE_EXPORT i32 OrvaneOpen(driver::CardOpenRecord* record) {
    *record = State().open;
    // Called for the log line and the hold; its code is dropped in favour of openResult.
    Answer<i32>("OrvaneOpen");
    return State().openResult;
}
// Gives the same lock states for every card and channel; the two arguments show up only in the
// log.
FAKE_EXPORT i32 OrvaneDecomGetFrameLockState(i32 card, u8 channel, i32* major, i32* minor,
                                             u8* detail, u8* extra) {
    *major = State().major;
    *minor = State().minor;
    *detail = *extra = 0;
    return Answer<i32>("OrvaneDecomGetFrameLockState", card, channel);
}
FAKE_EXPORT i32 OrvaneDecomGetClockCounter(i32 card, u8 channel, u32* count, u8* flag) {
    // Answer comes first here because the count depends on its code: with a clock of 500, code 0
    // yields 500 and any other code yields 0. A clock set while this call is held is therefore the
    // one it returns.
    const i32 result = Answer<i32>("OrvaneDecomGetClockCounter", card, channel);
    *count = result == 0 ? State().clock : 0;
    *flag = 0;
    return result;
}
FAKE_EXPORT i32 OrvaneDecomLoadSetupAndStart(i32 card, u8 channel, setup::DecomSetupRecord* r) {
    // A pointer would not be logged, so the field a test checks is passed by value: card 0,
    // channel 1 and 4 frames give "OrvaneDecomLoadSetupAndStart 0 1 4". The record must not be
    // null.
    return Answer<i32>("OrvaneDecomLoadSetupAndStart", card, channel, r->FramesPerInterrupt);
}
// As the driver: a held load takes a record without a bit rate; any other
// load refuses it and hands the caller's record back as the defaults.
FAKE_EXPORT i32 OrvaneDecomSimLoadSetup2(i32 card, u8 channel, setup::SimSetupRecord* record,
                                         setup::UserDefWaveRecord* waves, u8 hold) {
    // Logged before the record can be overwritten, so the line shows the bit rate the caller
    // passed and not the default one.
    const i32 result =
        Answer<i32>("OrvaneDecomSimLoadSetup2", card, channel, record->SimBitRate, hold);
    if (record->SimBitRate == 0 && hold == 0) {
        // The caller's waves must point to at least five records. The span has a fixed extent, so
        // the 5 has to equal kSimDynamicWords.
        setup::SetSimSetupDefaults(
            *record, std::span<setup::UserDefWaveRecord, setup::kSimDynamicWords>(waves, 5));
        // The refusal takes precedence over a scripted code. A rate of 0 with hold 1 skips this
        // branch and returns the scripted one.
        return 27;
    }
    return result;
}
FAKE_EXPORT i32 OrvaneLoadBitsyncSetup(i32 card, setup::BitsyncSetupRecord* r) {
    // Logs two fields of the setup, as text after the card number; the others leave no trace in
    // the log.
    return Answer<i32>("OrvaneLoadBitsyncSetup", card, r->LoopBandwidth, r->QuickReactMode);
}
FAKE_EXPORT i32 OrvaneLoadBitsyncSetupCh2(i32 card, setup::BitsyncSetupRecord* r) {
    return Answer<i32>("OrvaneLoadBitsyncSetupCh2", card, r->LoopBandwidth, r->QuickReactMode);
}
#ifndef FAKE_DRIVER_PARTIAL
// Absent from the partial build while its Ch2 twin stays, so a client can find one channel's
// status call and not the other's.
FAKE_EXPORT i32 OrvaneGetBitsyncStatus(i32 card, i32* status) {
    *status = 1;
    return Answer<i32>("OrvaneGetBitsyncStatus", card);
}
#endif
FAKE_EXPORT i32 OrvaneGetBitsyncStatusCh2(i32 card, i32* status) {
    *status = 1;
    return Answer<i32>("OrvaneGetBitsyncStatusCh2", card);
}
FAKE_EXPORT i32 OrvaneGetBsEnableFspOption(i32 card, u8* option) {
    *option = 1;
    return Answer<i32>("OrvaneGetBsEnableFspOption", card);
}
FAKE_EXPORT i32 OrvaneGetBsEnableFspOptionCh2(i32 card, u8* option) {
    *option = 1;
    return Answer<i32>("OrvaneGetBsEnableFspOptionCh2", card);
}
// The text-valued reads share the one scripted text, for both channels, so a test that needs
// different texts has to call FakeSetText between reads.
FAKE_EXPORT i32 OrvaneGetBitsyncOffsetFrequency(i32 card, char* text) {
    WriteText(text);
    return Answer<i32>("OrvaneGetBitsyncOffsetFrequency", card);
}
FAKE_EXPORT i32 OrvaneGetBitsyncOffsetFrequencyCh2(i32 card, char* text) {
    WriteText(text);
    return Answer<i32>("OrvaneGetBitsyncOffsetFrequencyCh2", card);
}
FAKE_EXPORT i32 OrvaneGetBitsyncSignalVoltageWStatus(i32 card, char* text, u8* a, u8* b, u8* c) {
    WriteText(text);
    *a = 1;
    *b = *c = 0;
    return Answer<i32>("OrvaneGetBitsyncSignalVoltageWStatus", card);
}
FAKE_EXPORT i32 OrvaneGetBitsyncSignalVoltageWStatusCh2(i32 card, char* text, u8* a, u8* b, u8* c) {
    WriteText(text);
    *a = 1;
    *b = *c = 0;
    return Answer<i32>("OrvaneGetBitsyncSignalVoltageWStatusCh2", card);
}
FAKE_EXPORT i32 OrvaneGetBitsyncEstimatedEsNo(i32 card, char* text) {
    WriteText(text);
    return Answer<i32>("OrvaneGetBitsyncEstimatedEsNo", card);
}
FAKE_EXPORT i32 OrvaneGetBitsyncEstimatedEsNoCh2(i32 card, char* text) {
    WriteText(text);
    return Answer<i32>("OrvaneGetBitsyncEstimatedEsNoCh2", card);
}

// The IRIG status and time are scripted together by FakeSetIrig but read through two calls, each
// with its own scripted code.
FAKE_EXPORT i32 OrvaneDecomIrigGetStatus(i32 card, u8 channel, i32* status) {
    *status = State().irigStatus;
    return Answer<i32>("OrvaneDecomIrigGetStatus", card, channel);
}
FAKE_EXPORT i32 OrvaneDecomIrigGetNowTime(i32 card, u8 channel, double* time) {
    *time = State().irigTime;
    return Answer<i32>("OrvaneDecomIrigGetNowTime", card, channel);
}

// --- Exports that only record and answer -----------------------------------

FAKE_EXPORT i32 OrvaneResetPlxChip(i32 a0) { return Answer<i32>("OrvaneResetPlxChip", a0); }
// From here on an export's log line holds its number arguments only. The char is logged as a
// number: card 0 with value 1 gives "OrvaneSetBypassDma 0 1".
FAKE_EXPORT i32 OrvaneSetBypassDma(i32 a0, char a1) {
    return Answer<i32>("OrvaneSetBypassDma", a0, a1);
}
// Output pointers in this section are not written, whatever the code, so the caller's variable
// keeps the value it had before the call.
FAKE_EXPORT i32 OrvaneGetIfBypassDma(i32 a0, u8* a1) {
    return Answer<i32>("OrvaneGetIfBypassDma", a0, a1);
}
FAKE_EXPORT i32 OrvaneSetCardLedsOn(i32 a0) { return Answer<i32>("OrvaneSetCardLedsOn", a0); }
FAKE_EXPORT i32 OrvaneSetCardLedsOff(i32 a0) { return Answer<i32>("OrvaneSetCardLedsOff", a0); }
FAKE_EXPORT i32 OrvaneSetCardLedsNormal(i32 a0) {
    return Answer<i32>("OrvaneSetCardLedsNormal", a0);
}
FAKE_EXPORT i32 OrvaneGetBitsyncMaxInputSource(i32 a0, i32* a1) {
    return Answer<i32>("OrvaneGetBitsyncMaxInputSource", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncOptions(i32 a0, u8* a1, u8* a2, u8* a3) {
    return Answer<i32>("OrvaneGetBitsyncOptions", a0, a1, a2, a3);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedBitRate(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedBitRate", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncConfidenceLevel(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncConfidenceLevel", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedInputCode(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedInputCode", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedOutputCode(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedOutputCode", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedLoopBw(i32 a0, u8* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedLoopBw", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitSyncOperationalStatus(i32 a0, u8* a1, u8* a2, u8* a3, u8* a4) {
    return Answer<i32>("OrvaneGetBitSyncOperationalStatus", a0, a1, a2, a3, a4);
}
FAKE_EXPORT i32 OrvaneGetLinkAnalysisOperationalStatus(i32 a0, u8* a1, u8* a2, u8* a3) {
    return Answer<i32>("OrvaneGetLinkAnalysisOperationalStatus", a0, a1, a2, a3);
}
FAKE_EXPORT i32 OrvaneGetBitsyncBIT(i32 a0, u8* a1, u8* a2, u8* a3, u8* a4, u8* a5) {
    return Answer<i32>("OrvaneGetBitsyncBIT", a0, a1, a2, a3, a4, a5);
}
FAKE_EXPORT i32 OrvaneGetBitsyncLinkAnalysisBitCount(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncLinkAnalysisBitCount", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncLinkAnalysisErrorCount(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncLinkAnalysisErrorCount", a0, a1);
}
// Does not write the scripted text, unlike the WStatus variant above.
FAKE_EXPORT i32 OrvaneGetBitsyncSignalVoltage(i32 a0, char* a1) {
    return Answer<i32>("OrvaneGetBitsyncSignalVoltage", a0, a1);
}
FAKE_EXPORT i32 OrvaneEnableBsFspSigQualMode(i32 a0, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5) {
    return Answer<i32>("OrvaneEnableBsFspSigQualMode", a0, a1, a2, a3, a4, a5);
}
FAKE_EXPORT i32 OrvaneDisableBsFspSigQualMode(i32 a0) {
    return Answer<i32>("OrvaneDisableBsFspSigQualMode", a0);
}
FAKE_EXPORT i32 OrvaneGetBsFspCount(i32 a0, u16* a1) {
    return Answer<i32>("OrvaneGetBsFspCount", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncMaxInputSourceCh2(i32 a0, i32* a1) {
    return Answer<i32>("OrvaneGetBitsyncMaxInputSourceCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncOptionsCh2(i32 a0, u8* a1, u8* a2, u8* a3) {
    return Answer<i32>("OrvaneGetBitsyncOptionsCh2", a0, a1, a2, a3);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedBitRateCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedBitRateCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncConfidenceLevelCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncConfidenceLevelCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedInputCodeCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedInputCodeCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedOutputCodeCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedOutputCodeCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncProgrammedLoopBwCh2(i32 a0, u8* a1) {
    return Answer<i32>("OrvaneGetBitsyncProgrammedLoopBwCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitSyncOperationalStatusCh2(i32 a0, u8* a1, u8* a2, u8* a3, u8* a4) {
    return Answer<i32>("OrvaneGetBitSyncOperationalStatusCh2", a0, a1, a2, a3, a4);
}
FAKE_EXPORT i32 OrvaneGetLinkAnalysisOperationalStatusCh2(i32 a0, u8* a1, u8* a2, u8* a3) {
    return Answer<i32>("OrvaneGetLinkAnalysisOperationalStatusCh2", a0, a1, a2, a3);
}
FAKE_EXPORT i32 OrvaneGetBitsyncBITCh2(i32 a0, u8* a1, u8* a2, u8* a3, u8* a4, u8* a5) {
    return Answer<i32>("OrvaneGetBitsyncBITCh2", a0, a1, a2, a3, a4, a5);
}
FAKE_EXPORT i32 OrvaneGetBitsyncLinkAnalysisBitCountCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncLinkAnalysisBitCountCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncLinkAnalysisErrorCountCh2(i32 a0, u32* a1) {
    return Answer<i32>("OrvaneGetBitsyncLinkAnalysisErrorCountCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneGetBitsyncSignalVoltageCh2(i32 a0, char* a1) {
    return Answer<i32>("OrvaneGetBitsyncSignalVoltageCh2", a0, a1);
}
FAKE_EXPORT i32 OrvaneEnableBsFspSigQualModeCh2(i32 a0, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5) {
    return Answer<i32>("OrvaneEnableBsFspSigQualModeCh2", a0, a1, a2, a3, a4, a5);
}
FAKE_EXPORT i32 OrvaneDisableBsFspSigQualModeCh2(i32 a0) {
    return Answer<i32>("OrvaneDisableBsFspSigQualModeCh2", a0);
}
FAKE_EXPORT i32 OrvaneGetBsFspCountCh2(i32 a0, u16* a1) {
    return Answer<i32>("OrvaneGetBsFspCountCh2", a0, a1);
}
// The record is neither filled nor read; only the card number reaches the log.
FAKE_EXPORT i32 OrvaneGetWendStatus(i32 a0, setup::WendStatusRecord* a1) {
    return Answer<i32>("OrvaneGetWendStatus", a0, a1);
}
FAKE_EXPORT i32 OrvaneLoadWendSetup(i32 a0, setup::WendSetupRecord* a1) {
    return Answer<i32>("OrvaneLoadWendSetup", a0, a1);
}
FAKE_EXPORT i32 OrvaneSendWendResetCmd(i32 a0) { return Answer<i32>("OrvaneSendWendResetCmd", a0); }
FAKE_EXPORT i32 OrvaneDecomStartAllInterrupts() {
    return Answer<i32>("OrvaneDecomStartAllInterrupts");
}
FAKE_EXPORT i32 OrvaneDecomStopAllInterrupts() {
    return Answer<i32>("OrvaneDecomStopAllInterrupts");
}
#ifndef FAKE_DRIVER_PARTIAL
// Left out of the partial build, although the matching disable call remains.
FAKE_EXPORT i32 OrvaneDecomEnableInterrupts(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomEnableInterrupts", a0, a1);
}
#endif
FAKE_EXPORT i32 OrvaneDecomDisableInterrupts(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomDisableInterrupts", a0, a1);
}
FAKE_EXPORT i32 OrvaneDecomDumpLastFrameBuffers(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomDumpLastFrameBuffers", a0, a1);
}
FAKE_EXPORT i32 OrvaneDecomSetPcmInputCode(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomSetPcmInputCode", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomFlushFrameBuffers(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomFlushFrameBuffers", a0, a1);
}
FAKE_EXPORT i32 OrvaneDecomGetThreadStats(i32 a0, u8 a1, driver::ThreadStatsRecord* a2) {
    return Answer<i32>("OrvaneDecomGetThreadStats", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomGetStatusValue(i32 a0, u8 a1, u16* a2) {
    return Answer<i32>("OrvaneDecomGetStatusValue", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSwitchModes(i32 a0, u8 a1, u8 a2) {
    return Answer<i32>("OrvaneDecomBertSwitchModes", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSelectPattern(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomBertSelectPattern", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSelectExtendedPattern(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomBertSelectExtendedPattern", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSetClockRate(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomBertSetClockRate", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSetOutputCode(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomBertSetOutputCode", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSetKnownError(i32 a0, u8 a1, u8 a2) {
    return Answer<i32>("OrvaneDecomBertSetKnownError", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSetInputSource(i32 a0, u8 a1, i32 a2) {
    return Answer<i32>("OrvaneDecomBertSetInputSource", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomBertSetPolarity(i32 a0, u8 a1, u8 a2, u8 a3) {
    return Answer<i32>("OrvaneDecomBertSetPolarity", a0, a1, a2, a3);
}
// The five outputs stay as the caller set them, and the line carries card and channel only.
FAKE_EXPORT i32 OrvaneDecomBertGetBitErrorRate(i32 a0, u8 a1, double* a2, u32* a3, u32* a4, u8* a5,
                                               u8* a6) {
    return Answer<i32>("OrvaneDecomBertGetBitErrorRate", a0, a1, a2, a3, a4, a5, a6);
}
FAKE_EXPORT i32 OrvaneDecomSimValidateSetupParams(i32 a0, u8 a1, setup::SimSetupRecord* a2) {
    return Answer<i32>("OrvaneDecomSimValidateSetupParams", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomSimGetUnderflow(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomSimGetUnderflow", a0, a1);
}
FAKE_EXPORT i32 OrvaneDecomSimResetStartData(i32 a0, u8 a1) {
    return Answer<i32>("OrvaneDecomSimResetStartData", a0, a1);
}
FAKE_EXPORT i32 OrvaneDecomSimLoadSetup(i32 a0, u8 a1, setup::SimSetupRecord* a2) {
    return Answer<i32>("OrvaneDecomSimLoadSetup", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomSimLoadWordValuesOnly(i32 a0, u8 a1, setup::SimSetupRecord* a2) {
    return Answer<i32>("OrvaneDecomSimLoadWordValuesOnly", a0, a1, a2);
}
// The selection comes in by pointer, so its value is not in the log; a test can see that the call
// was made but not what was chosen.
FAKE_EXPORT i32 OrvaneDecomSimSetPremodFilterSelection(i32 a0, u8 a1, i32* a2) {
    return Answer<i32>("OrvaneDecomSimSetPremodFilterSelection", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomSimSetDeviation(i32 a0, u8 a1, i32* a2) {
    return Answer<i32>("OrvaneDecomSimSetDeviation", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomIrigLoadSetup(i32 a0, u8 a1, setup::IrigSetupRecord* a2) {
    return Answer<i32>("OrvaneDecomIrigLoadSetup", a0, a1, a2);
}
// The time is logged with six decimals: card 0, channel 1 and 1000.5 give "OrvaneDecomIrigSeedTime
// 0 1 1000.500000".
FAKE_EXPORT i32 OrvaneDecomIrigSeedTime(i32 a0, u8 a1, double a2) {
    return Answer<i32>("OrvaneDecomIrigSeedTime", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomIrigSeedGenTime(i32 a0, u8 a1, double a2) {
    return Answer<i32>("OrvaneDecomIrigSeedGenTime", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomIrigSetTrackMode(i32 a0, u8 a1, u32 a2) {
    return Answer<i32>("OrvaneDecomIrigSetTrackMode", a0, a1, a2);
}
FAKE_EXPORT i32 OrvaneDecomIrigSetGenTrackMode(i32 a0, u8 a1, u32 a2) {
    return Answer<i32>("OrvaneDecomIrigSetGenTrackMode", a0, a1, a2);
}
#ifndef FAKE_DRIVER_PARTIAL
// The u8 return narrows the scripted code, so 256 would answer 0. Unscripted it answers 0, and the
// partial build lacks the name altogether.
FAKE_EXPORT u8 TarnIsTarnCard(i32 a0) { return Answer<u8>("TarnIsTarnCard", a0); }
#endif
FAKE_EXPORT i32 OrvaneGetRevNoAndSerNo(i32 a0, i32* a1, i32* a2) {
    return Answer<i32>("OrvaneGetRevNoAndSerNo", a0, a1, a2);
}
