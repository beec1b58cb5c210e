/*
 * Checks how one stream's raw inputs turn into the indexed list of status values. Each input set
 * is a copy of an earlier one with a few fields changed, so a case differs from its neighbour only
 * in what it tests. The table then pairs an input set with one index and the value expected there.
 */
#include <gtest/gtest.h>

#include "core/cards/StatusValues.h"

namespace core::cards {
namespace {

TEST(StatusValues, Rules) {
    struct Case {
        const char* what;
        StatusInputs in;
        int index;
        double value;
    };
    StatusInputs locked;
    locked.active = true;
    locked.numSubframes = 64;
    locked.majorLock = locked.minorLock = 2;

    // The major lock is 0 here, yet index 0 must still give 3.0: with one subframe only the minor
    // lock of 2 counts.
    StatusInputs minorOnly = locked;
    minorOnly.numSubframes = 1;
    minorOnly.majorLock = 0;

    StatusInputs majorSearching = locked;
    majorSearching.majorLock = 1;

    StatusInputs inactive = locked;
    inactive.active = false;

    StatusInputs bitsync = locked;
    bitsync.hasBitsync = true;
    bitsync.bitsyncStatus = 2;
    bitsync.confidence = 87;
    bitsync.hasIrig = true;
    bitsync.irigStatus = 1;
    bitsync.irigTime = 1234.5;

    StatusInputs wendLocked = locked;
    wendLocked.hasWend = true;
    wendLocked.wendSignalPresent = wendLocked.wendSignalLocked = true;
    wendLocked.wendQualityGood = true;
    wendLocked.wendDbm = -42.5;

    // Built from the locked Wend, and the next set from this one, so index 7 steps down from 2
    // through 1 to 0 as lock and then signal are lost.
    StatusInputs wendUnlocked = wendLocked;
    wendUnlocked.wendSignalLocked = false;
    wendUnlocked.wendQualityGood = false;

    StatusInputs wendNoSignal = wendUnlocked;
    wendNoSignal.wendSignalPresent = false;

    StatusInputs aligned = locked;
    aligned.wordAlignment = 1;
    aligned.bitRate = 5'000'000;
    aligned.frameTime = 86'400.25;

    const Case cases[] = {
        {"locked on both frames", locked, 0, 3.0},
        {"no subframes: the minor frame decides", minorOnly, 0, 3.0},
        {"major frame searching", majorSearching, 0, 0.0},
        {"inactive stream", inactive, 0, 0.0},
        {"major lock state", majorSearching, 1, 1.0},
        {"minor lock state", majorSearching, 2, 2.0},
        {"time of the latest frame", aligned, 3, 86'400.25},
        {"clock", aligned, 4, 5'000'000.0},
        {"word alignment", aligned, 5, 1.0},
        {"IRIG time", bitsync, 6, 1234.5},
        {"no IRIG: no time", locked, 6, 0.0},
        {"bit-sync status", bitsync, 7, 2.0},
        {"neither bit sync nor Wend", locked, 7, 5.0},
        {"Wend locked", wendLocked, 7, 2.0},
        {"Wend signal without lock", wendUnlocked, 7, 1.0},
        {"Wend without signal", wendNoSignal, 7, 0.0},
        {"confidence", bitsync, 8, 87.0},
        {"no bit sync: no confidence", wendLocked, 8, 0.0},
        {"IRIG status", bitsync, 9, 1.0},
        {"no IRIG: status 4", locked, 9, 4.0},
        {"Wend dBm", wendLocked, 10, -42.5},
        {"no Wend: no dBm", bitsync, 10, 0.0},
        {"Wend quality good", wendLocked, 11, 1.0},
        {"Wend quality poor", wendUnlocked, 11, 0.0},
    };
    for (const Case& c : cases) {
        // Exact comparison of doubles works because the fractions used, such as 0.25 and 0.5, have
        // exact binary forms.
        EXPECT_EQ(ComputeStatusValues(c.in)[c.index], c.value) << c.what;
    }
}

}  // namespace
}  // namespace core::cards
