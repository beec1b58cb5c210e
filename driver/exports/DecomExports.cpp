/*
 * Starts, stops and reads the channels' data flow, with two sources behind one set of calls: the
 * card and its channel objects, or in simulation the data thread that plays channel A. The
 * per-channel calls go through RunChannelCall, so their bodies run with the library open and the
 * channel object present. The two all-channel calls turn to the data threads before any guard in
 * simulation, and otherwise run the card guard over the served cards first. Reading the frame lock
 * state also passes it on, to shared memory and to the daughter card's last lock time.
 */
#include "driver/exports/DecomExports.h"

#include <algorithm>

#include "driver/card/AllChannelInterrupts.h"
#include "driver/exports/CallGuards.h"
#include "common/Clock.h"
#include "driver/format/CompleteSetup.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/sim/SimDataThread.h"

namespace {

using namespace driver;

// Input codes run from 0 to this one inclusive.
constexpr std::int32_t kHighestInputCode = 18;

// The data thread that plays the channel of a simulated card (channel A).
simdatathread* DataThreadOf(std::int32_t card, std::uint8_t channel) {
    // Channel B has no data thread, so it gets null here and each caller must handle that.
    return decomcardclass::Position(channel) == 0 ? SimulatorThread(card) : nullptr;
}

// The false for a missing thread becomes status 27 in the per-channel enable and disable.
bool SetDataThreadRunning(std::int32_t card, std::uint8_t channel, bool running) {
    simdatathread* thread = DataThreadOf(card, channel);
    if (thread == nullptr) return false;
    thread->SetRunning(running);
    return true;
}

void SetAllDataThreadsRunning(bool running) {
    // Read once, so the loop keeps one bound even if the count changes meanwhile. The result per
    // card is dropped: a card without a thread is passed over.
    const std::int32_t numCards = gNumCards.load();
    for (std::int32_t card = 0; card < numCards && card < kMaxCards; ++card)
        SetDataThreadRunning(card, 0, running);
}

// The card guard of every served card, for the card-wide calls.
bool AllCardsPass(std::int32_t* code) {
    // The first card that fails ends the loop and its code becomes the answer. With no cards the
    // loop doesn't run and the code is 0.
    const std::int32_t numCards = gNumCards.load();
    for (std::int32_t card = 0; card < numCards && card < kMaxCards; ++card)
        if (!CheckCardArg(card, code)) return false;
    *code = kStatusOk;
    return true;
}

// A frame lock counts as the bit synchronizer's lock too.
void NoteBitsyncLock(const decomcardclass& card, std::uint8_t channel) {
    // The daughter card and its Pell object can each be missing; the lock time is then not
    // recorded.
    daughtercardclass* daughter = card.Daughter(channel);
    if (daughter != nullptr && daughter->Pell() != nullptr)
        daughter->SetLastLockTime(common::LocalTimeOfYearSeconds());
}

}  // namespace

extern "C" {

std::int32_t OrvaneDecomStartAllInterrupts() {
    LogApiCall("ApiDecomStartAllInterrupts");
    // Comes before the guards, so in simulation the call answers 0 whether or not the library has
    // been opened.
    if (gSimulateMode.load()) {
        SetAllDataThreadsRunning(true);
        return kStatusOk;
    }
    std::int32_t code = kStatusOk;
    if (!AllCardsPass(&code)) return code;
    // Takes the address of `code`, so a status the start writes there is what the caller gets.
    StartAllChannelInterrupts(&code);
    return code;
}

std::int32_t OrvaneDecomStopAllInterrupts() {
    LogApiCall("ApiDecomStopAllInterrupts");
    if (gSimulateMode.load()) {
        SetAllDataThreadsRunning(false);
        return kStatusOk;
    }
    std::int32_t code = kStatusOk;
    // A card that fails its guard ends the call here, before any channel is stopped.
    if (!AllCardsPass(&code)) return code;
    StopAllChannelInterrupts();
    return kStatusOk;
}

std::int32_t OrvaneDecomEnableInterrupts(std::int32_t card, std::uint8_t channel) {
    return RunChannelCall("ApiDecomEnableInterrupts", card, channel,
                          [&](decomcardclass& c, decomchannelclass&) {
                              // In simulation channel B answers 27, since only channel A has a
                              // thread to run.
                              if (gSimulateMode.load())
                                  return StatusOf(SetDataThreadRunning(card, channel, true));
                              return StatusOf(c.EnableChannelInterrupts(channel));
                          });
}

std::int32_t OrvaneDecomDisableInterrupts(std::int32_t card, std::uint8_t channel) {
    return RunChannelCall("ApiDecomDisableInterrupts", card, channel,
                          [&](decomcardclass&, decomchannelclass& ch) {
                              if (gSimulateMode.load())
                                  return StatusOf(SetDataThreadRunning(card, channel, false));
                              // The order matters: an unusable channel is not asked to disable its
                              // interrupts and answers 27.
                              return StatusOf(ch.Usable() && ch.DisableInterrupts());
                          });
}

std::int32_t OrvaneDecomSetPcmInputCode(std::int32_t card, std::uint8_t channel,
                                        std::int32_t code) {
    return RunChannelCall("ApiDecomSetPcmInputCode", card, channel,
                          [code](decomcardclass&, decomchannelclass& ch) {
                              // Simulation and an unusable channel both leave the input code as it
                              // was and still answer 0.
                              if (gSimulateMode.load() || !ch.Usable()) return kStatusOk;
                              // A code outside the range is replaced by 0 rather than refused: 18
                              // is passed on, while 19 and -1 both program 0, and the status is 0
                              // each time.
                              const bool known = code >= 0 && code <= kHighestInputCode;
                              SetDecomInputCode(ch, known ? code : 0);
                              return kStatusOk;
                          });
}

std::int32_t OrvaneDecomDumpLastFrameBuffers(std::int32_t card, std::uint8_t channel) {
    return RunChannelCall("ApiDecomDumpLastFrameBuffers", card, channel,
                          [channel](decomcardclass& c, decomchannelclass&) {
                              // Runs in simulation as well; once the guard has passed, the answer
                              // is 0 whatever the dump did.
                              c.DumpLastFrameBuffers(channel);
                              return kStatusOk;
                          });
}

std::int32_t OrvaneDecomFlushFrameBuffers(std::int32_t card, std::uint8_t channel) {
    return RunChannelCall("ApiDecomFlushFrameBuffers", card, channel,
                          [&](decomcardclass& c, decomchannelclass&) {
                              c.FlushFrameBuffers(channel);
                              return kStatusOk;
                          });
}

std::int32_t OrvaneDecomGetThreadStats(std::int32_t card, std::uint8_t channel,
                                       ThreadStatsRecord* stats) {
    return RunChannelCall("ApiDecomGetThreadStats", card, channel,
                          [&](decomcardclass& c, decomchannelclass&) {
                              if (stats == nullptr) return kStatusFailed;
                              if (gSimulateMode.load()) {
                                  const simdatathread* thread = DataThreadOf(card, channel);
                                  // Channel B in simulation ends here with the caller's record
                                  // untouched. For channel A the first and fourth values are fixed
                                  // at 0, and the other three come from the thread's counters.
                                  if (thread == nullptr) return kStatusFailed;
                                  *stats = {0, thread->FramesBuilt(), thread->BlocksBuilt(), 0,
                                            thread->FramesBegun()};
                                  return kStatusOk;
                              }
                              return StatusOf(c.GetThreadStats(channel, *stats));
                          });
}

std::int32_t OrvaneDecomGetFrameLockState(std::int32_t card, std::uint8_t channel,
                                          std::int32_t* major, std::int32_t* minor,
                                          std::uint8_t* validClock,
                                          std::uint8_t* polarityInverted) {
    return RunChannelCall(
        "ApiDecomGetFrameLockState", card, channel, [&](decomcardclass& c, decomchannelclass&) {
            // One null pointer refuses the whole call before any output is written.
            if (major == nullptr || minor == nullptr || validClock == nullptr ||
                polarityInverted == nullptr)
                return kStatusFailed;
            FrameLockState state;
            bool read = false;
            // The pointer is null outside simulation and also for channel B in simulation, so both
            // cases take the card's own read in the else branch.
            if (const simdatathread* thread =
                    gSimulateMode.load() ? DataThreadOf(card, channel) : nullptr) {
                const SimLockState simulated = thread->LockState();
                // Simulated data never reports inverted polarity.
                state = {simulated.majorFrame, simulated.minorFrame, simulated.flag, false};
                read = true;
            } else {
                read = c.GetFrameLockState(channel, state);
            }
            *major = state.majorFrame;
            *minor = state.minorFrame;
            *validClock = state.clockValid ? 1 : 0;
            *polarityInverted = state.polarityInverted ? 1 : 0;
            // Published before the failure test, with `read` telling whether the values came from
            // a successful read. The caller's outputs have been written by then too, so they
            // change even when the call answers 27.
            PublishSharedMemStatus(card, decomcardclass::Position(channel), *major, *minor, read);
            // In simulation a failed read still answers 0, which is what channel B can meet there.
            if (!read && !gSimulateMode.load()) return kStatusFailed;
            // Either lock is enough, so a minor-frame lock alone also renews the time.
            if (*major == kLockLocked || *minor == kLockLocked) NoteBitsyncLock(c, channel);
            // A second trace line under the same name: the first, written on entry, has no lock
            // states because they weren't known yet.
            LogApiCall("ApiDecomGetFrameLockState", LockStateName(*major), LockStateName(*minor));
            return kStatusOk;
        });
}

std::int32_t OrvaneDecomGetStatusValue(std::int32_t card, std::uint8_t channel,
                                       std::uint16_t* value) {
    return RunChannelCall("ApiDecomGetStatusValue", card, channel,
                          [value](decomcardclass& c, decomchannelclass& ch) {
                              if (value == nullptr || !ch.Usable()) return kStatusFailed;
                              // While the card is being reprogrammed the read is skipped and the
                              // status is still 0, so `value` keeps whatever the caller had put in
                              // it.
                              if (!c.Reprogramming()) ch.ReadStatusValue(*value);
                              return kStatusOk;
                          });
}

std::int32_t OrvaneDecomGetClockCounter(std::int32_t card, std::uint8_t channel,
                                        std::uint32_t* count, std::uint8_t* overflow) {
    return RunChannelCall(
        "ApiDecomGetClockCounter", card, channel, [&](decomcardclass& c, decomchannelclass& ch) {
            if (count == nullptr || overflow == nullptr) return kStatusFailed;
            // The simulated count is a bit rate, not a running counter, so it doesn't wrap and the
            // overflow is 0. Where the setup's rate is used, a negative one is raised to 0 first,
            // since the cast to unsigned would turn -1 into 4294967295.
            if (gSimulateMode.load()) {
                // The record's rate only without a thread, which may be writing it.
                const simdatathread* thread = DataThreadOf(card, channel);
                *count = thread != nullptr
                             ? thread->SimBitRate()
                             : static_cast<std::uint32_t>(std::max(ch.Setup().BitRate, 0));
                *overflow = 0;
                return kStatusOk;
            }
            bool wrapped = false;
            // The overflow byte is written whether or not the read succeeds, so the status must be
            // checked before either output is used.
            const bool read = c.GetClockCounter(channel, *count, wrapped);
            *overflow = wrapped ? 1 : 0;
            return StatusOf(read);
        });
}

}  // extern "C"
