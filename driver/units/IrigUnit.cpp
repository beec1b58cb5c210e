/*
 * Applies a channel's IRIG setup and reads or seeds its time. decomirigclass holds the setup
 * record and the last good results, and leaves register work to its irigregclass. A full setup
 * selects an external time code or seeds the reader from the local clock, and on channel 0 also
 * loads the card's generator. Failed time reads from all channels share two atomics, which limit
 * how often a log line is written.
 */
#include "driver/units/IrigUnit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "common/Calendar.h"
#include "common/Clock.h"
#include "common/TimeText.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/Utilities.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::int32_t kIrigLogCode = 0;
constexpr const char* kDashes = "------------------------------------------";
// How long the setup waits for the local clock's second to turn.
constexpr int kSecondTurnPolls = 1100;

// Failed time reads of all channels, and when the last line about them went
// out (monotonic milliseconds). Channels read from their callers' threads.
constexpr std::int64_t kNeverLogged = std::numeric_limits<std::int64_t>::min();
// Relaxed ordering is enough in CountFailedRead because the two atomics guard no other data; they
// only count failures and choose which thread logs.
std::atomic<std::int64_t> gFailedReads{0};
std::atomic<std::int64_t> gLastFailLineMs{kNeverLogged};

std::int64_t MonotonicMs() {
    const common::Clock& clock = common::CurrentClock();
    // Multiplying in floating point keeps a large counter value from overflowing 64 bits before
    // the division.
    return static_cast<std::int64_t>(static_cast<double>(clock.Counter()) * 1000.0 /
                                     static_cast<double>(clock.CounterFrequency()));
}

void CountFailedRead() {
    // The failure is counted before the interval test, so one that logs nothing itself is still
    // included in a later line. Nothing is written when the interval merely runs out; it takes
    // another failure to bring the line out.
    gFailedReads.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = MonotonicMs();
    std::int64_t last = gLastFailLineMs.load(std::memory_order_relaxed);
    // The sentinel must be tested before the subtraction, since taking the smallest 64-bit value
    // from a positive time would overflow.
    if (last != kNeverLogged && now - last <= kIrigFailLineIntervalMs) return;
    // One thread wins the line; the count it takes is every failure since the last line.
    if (!gLastFailLineMs.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
    const std::int64_t count = gFailedReads.exchange(0, std::memory_order_relaxed);
    WriteLogText(kIrigReadFailText, static_cast<std::int32_t>(count));
}

const char* FormatName(std::uint32_t format) {
    switch (format) {
        case 0:
            return "IRIG B";
        case 1:
            return "IRIG A";
        case 2:
            return "IRIG G";
        default:
            return "";
    }
}

const char* TrackModeName(std::uint32_t mode) {
    switch (mode) {
        case 0:
            return "REALTIME";
        case 1:
            return "HALF RATE";
        case 2:
            return "TWICE RATE";
        default:
            return "";
    }
}

struct LocalTime {
    std::int32_t dayOfYear = 0;  // 1-based
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
};

LocalTime LocalTimeNow() {
    const common::LocalDateTime now = common::CurrentClock().LocalNow();
    return {common::DayOfYearChecked(now.year, now.month, now.day), now.hour, now.minute,
            now.second};
}

// The local time just after its second turned, so a seeded reader starts on
// a whole second. A clock that does not move is taken as it stands.
LocalTime LocalTimeAtSecondTurn() {
    const LocalTime start = LocalTimeNow();
    // With sleeps of at least 1 ms, 1100 polls outlast a full second, so a running clock is caught
    // turning. Testing for a difference rather than an increase also catches 59 going to 0.
    for (int poll = 0; poll < kSecondTurnPolls; ++poll) {
        const LocalTime now = LocalTimeNow();
        if (now.seconds != start.seconds) return now;
        platform::Sleep(1);
    }
    return start;
}

}  // namespace

// Restoring the sentinel lets the next failure log at once instead of waiting out the interval.
void ResetIrigFailureCount() {
    gFailedReads.store(0);
    gLastFailLineMs.store(kNeverLogged);
}

// The register object gets the same site, so both act on the same channel. The setup starts from
// defaults and can be sent before a caller changes it.
decomirigclass::decomirigclass(const ChannelUnitSite& site)
    : site_(site), registers_(std::make_unique<irigregclass>(site)) {
    setup::SetIrigSetupDefaults(setup_);
}

void decomirigclass::DumpSetup() const {
    WriteLogText("The Setup Data Used is as follow:", kIrigLogCode);
    WriteLogText(std::string("SourceFormat         ") + FormatName(setup_.SourceFormat),
                 kIrigLogCode);
    WriteLogText("SourceExternal       " + YesNoText(setup_.SourceExternal != 0), kIrigLogCode);
    WriteLogText("FlywheelEnabled      " + YesNoText(setup_.FlywheelEnabled != 0), kIrigLogCode);
    WriteLogText(std::string("GeneratorFormat      ") + FormatName(setup_.GeneratorFormat),
                 kIrigLogCode);
    WriteLogText(std::string("ReaderTrackMode      ") + TrackModeName(setup_.ReaderTrackMode),
                 kIrigLogCode);
    WriteLogText(std::string("GeneratorTrackMode   ") + TrackModeName(setup_.GeneratorTrackMode),
                 kIrigLogCode);
}

bool decomirigclass::SendCompleteIrigSetup(std::string& reason) {
    if (!registers_->HasCard()) {
        reason = kIrigCardInvalidText;
        return false;
    }
    WriteLogText(kDashes, kIrigLogCode);
    WriteLogText(" SendCompleteIrigSetup Routine START", kIrigLogCode);
    if (gDebugLogging.load()) DumpSetup();

    registers_->ClearShadows();
    // Set before the reader is programmed, because status decoding depends on it: an internal
    // source reports its own status instead of a missing input.
    registers_->SetInternalSource(setup_.SourceExternal == 0);
    bool done = true;
    if (setup_.SourceExternal != 0) {
        registers_->SetReaderMode(IrigReaderMode(setup_));
    } else {
        // Seeding from the internal source can block the caller for about a second while the
        // clock's second turns, plus the settling time and the command itself.
        const LocalTime now = LocalTimeAtSecondTurn();
        if (!registers_->SetReaderTime(setup_.FlywheelEnabled != 0, setup_.ReaderTrackMode,
                                       now.dayOfYear, now.hours, now.minutes, now.seconds)) {
            reason = kIrigSetTimeFailText;
            // A failed seed is remembered rather than returned at once, so channel 0 still loads
            // its generator and the closing log lines are written.
            done = false;
        }
    }
    if (site_.channel == 0) SetupIrigGenerator(setup_.GeneratorTrackMode);
    WriteLogText(" SendCompleteIrigSetup Routine END", kIrigLogCode);
    WriteLogText(kDashes, kIrigLogCode);
    return done;
}

bool decomirigclass::ReadStatus(std::int32_t& status) {
    // lastStatus_ changes only on success, so it keeps the last status that was really read.
    if (!registers_->ReadStatus(status)) return false;
    lastStatus_ = status;
    return true;
}

bool decomirigclass::GetIrigNowTime(double& seconds) {
    IrigTime time;
    if (!registers_->ReadTime(time)) {
        // The caller gets 0 on failure, while lastTime_ keeps the last good time. The failure is
        // counted for the shared log line rather than logged singly.
        seconds = 0;
        CountFailedRead();
        return false;
    }
    seconds = IrigTimeSeconds(time);
    lastTime_ = seconds;
    return true;
}

bool decomirigclass::SeedIrigReaderTime(double secondsOfYear, std::string& reason) {
    if (!registers_->HasCard()) {
        reason = kIrigCardInvalidText;
        return false;
    }
    // The register object's source flag is brought in line with the setup even when the request is
    // then refused for an external source.
    registers_->SetInternalSource(setup_.SourceExternal == 0);
    if (setup_.SourceExternal != 0) {
        reason = kIrigMustBeInternalText;
        return false;
    }
    // A negative time asks for the current local time of the year.
    if (secondsOfYear < 0) secondsOfYear = common::LocalTimeOfYearSeconds();
    std::int32_t day = 0, hours = 0, minutes = 0;
    double seconds = 0;
    if (!common::SplitSecondsOfYear(secondsOfYear, day, hours, minutes, seconds)) {
        reason = kIrigInvalidSeedText;
        return false;
    }
    // The time command has no field below seconds, so the fraction is cut off: 12.9 is sent as 12.
    if (!registers_->SetReaderTime(setup_.FlywheelEnabled != 0, setup_.ReaderTrackMode, day, hours,
                                   minutes, static_cast<std::int32_t>(seconds))) {
        reason = kIrigSetTimeFailText;
        return false;
    }
    return true;
}

// Both generator entry points ask here first. A refusal is logged with the one-based card number.
bool decomirigclass::GeneratorAllowed() {
    if (registers_->GeneratorControl()) return true;
    WriteLogText(kIrigNoGeneratorText, site_.cardIndex + 1);
    return false;
}

bool decomirigclass::SetupIrigGenerator(std::uint32_t trackMode) {
    if (!GeneratorAllowed()) return false;
    WriteLogText(kDashes, kIrigLogCode);
    WriteLogText(" SetupIrigGenerator Routine START", kIrigLogCode);
    std::uint8_t control = IrigGeneratorControl(setup_.GeneratorFormat, trackMode);
    const LocalTime now = LocalTimeNow();
    // The generator's day starts at 0 while LocalTime counts from 1, so 1 February, day 32, is
    // loaded as 31.
    IrigGeneratorTime time{now.dayOfYear - 1, now.hours, now.minutes, now.seconds,
                           now.hours * 3600 + now.minutes * 60 + now.seconds};
    // The two seconds-of-day registers hold 16 bits, enough up to 18:12:15, which is 65535. Later
    // times need the seventeenth bit in control: 20:00:00 is 72000, or 0x11940.
    if (time.secondsOfDay > 0xFFFF) control |= kIrigGenControlSecondsBit16;
    registers_->LoadGenerator(control, time);
    WriteLogText(" SetupIrigGenerator Routine END", kIrigLogCode);
    WriteLogText(kDashes, kIrigLogCode);
    return true;
}

bool decomirigclass::SeedIrigGeneratorTime(double secondsOfYear) {
    if (!GeneratorAllowed()) return false;
    std::uint8_t control = IrigGeneratorControl(setup_.GeneratorFormat, setup_.GeneratorTrackMode);
    // NaN would pass the comparison below and the clamp, and converting it to an integer is
    // undefined, so it is refused here.
    if (std::isnan(secondsOfYear)) return false;
    if (secondsOfYear < 0) secondsOfYear = common::LocalTimeOfYearSeconds();
    // The clamp bounds even infinity before the conversion and keeps the day number within 32
    // bits. The fraction is dropped.
    const auto whole =
        static_cast<std::int64_t>(std::clamp(secondsOfYear, -2147483647.0, 4294967295.0));
    const auto secondsOfDay = static_cast<std::int32_t>(whole % 86400);
    // 100000 seconds give day 1 with 13600 left over, which is 03:46:40. The day is zero-based, as
    // in SetupIrigGenerator.
    IrigGeneratorTime time{static_cast<std::int32_t>(whole / 86400), secondsOfDay / 3600,
                           secondsOfDay / 60 % 60, secondsOfDay % 60, secondsOfDay};
    // A day has at most 86399 seconds, below 0x20000, so only bit 16 of this mask can be set and
    // the test agrees with the one in SetupIrigGenerator.
    if ((secondsOfDay & 0x30000) != 0) control |= kIrigGenControlSecondsBit16;
    registers_->LoadGenerator(control, time);
    return true;
}

// Returns null when the channel has no IRIG unit or the unit is of another type. The channel keeps
// ownership, so the pointer must not be deleted or outlive the unit.
decomirigclass* ChannelIrig(decomchannelclass& channel) {
    return dynamic_cast<decomirigclass*>(channel.Units().irig.get());
}

}  // namespace driver
