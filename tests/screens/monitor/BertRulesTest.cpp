// The BERT window's rules without a display: averaging, limits, lamps,
// texts and the history log.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "screens/monitor/bert/BertRules.h"
#include "setup/BertSettings.h"

namespace screens::bert {
namespace {

// Every test starts from these defaults, so a field it leaves alone holds what
// SetBertSettingsDefaults gives. The status lamp test relies on this: its green and yellow limits
// come from here.
setup::BertSettings Defaults() {
    setup::BertSettings settings;
    setup::SetBertSettingsDefaults(settings);
    return settings;
}

// Feeds one reading through the ring. The Cur fields are set first because Add takes its input
// from the record, and the averages are read back from the Avg fields of the same record.
void Read(AveragingRing& ring, setup::BertSettings& s, double ber, std::uint32_t clocks,
          std::uint32_t errors) {
    s.CurBer = ber;
    s.CurClockCount = clocks;
    s.CurErrorCount = errors;
    ring.Add(s);
}

TEST(BertAveraging, APeriodAveragesItsLastReadingsAndCountsUnwrittenSlotsAsZero) {
    struct Case {
        int period;
        std::vector<double> readings;  // BER; clocks = 1000 x BER x 1e6, errors = index + 1
        double avgBer;
        std::uint32_t avgClock;
        std::uint32_t avgErrors;
    };
    // The integer averages drop their fraction. Ten readings carry errors 1 to 10, and 55 / 10
    // gives 5. With 61 readings and a period of 60 the first one has dropped out, so errors 2 to
    // 61 add up to 1890 and give 31.
    const Case cases[] = {
        {1, {1e-3, 4e-3}, 4e-3, 4000, 2},
        {2, {1e-3, 3e-3}, 2e-3, 2000, 1},  // (1 + 2) / 2 in integers
        {2, {1e-3, 3e-3, 5e-3}, 4e-3, 4000, 2},
        // After a clear, the first nine averages of ten seconds include zero slots.
        {10, {1e-3}, 1e-4, 100, 0},
        {10, {1e-3, 1e-3, 1e-3}, 3e-4, 300, 0},
        {10, std::vector<double>(10, 1e-3), 1e-3, 1000, 5},
        {60, std::vector<double>(61, 2e-3), 2e-3, 2000, 31},
    };
    for (const Case& c : cases) {
        // Each case needs a new ring, since readings left over from the case before would enter
        // its averages.
        AveragingRing ring;
        setup::BertSettings s = Defaults();
        s.AvgPeriodSecs = c.period;
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            Read(ring, s, c.readings[i], static_cast<std::uint32_t>(c.readings[i] * 1e6),
                 static_cast<std::uint32_t>(i + 1));
        }
        EXPECT_DOUBLE_EQ(s.AvgBer, c.avgBer) << c.period << " x " << c.readings.size();
        EXPECT_EQ(s.AvgClockCount, c.avgClock) << c.period << " x " << c.readings.size();
        EXPECT_EQ(s.AvgErrorCount, c.avgErrors) << c.period << " x " << c.readings.size();
    }
}

// The write index must stay inside the slots whatever period the settings hold, because the next
// Add stores at that index. ASSERT ends the test at the first bad index instead of letting 200
// readings run on with it.
TEST(BertAveraging, APeriodOfZeroOrOutOfRangeNeverLeavesTheRing) {
    for (int period : {0, -5, 61, 100000}) {
        AveragingRing ring;
        setup::BertSettings s = Defaults();
        s.AvgPeriodSecs = period;
        for (int i = 0; i < 200; ++i) {
            Read(ring, s, 1e-6, 1000, 1);
            ASSERT_GE(ring.WriteIndex(), 0) << period;
            ASSERT_LT(ring.WriteIndex(), kAverageSlots) << period << " after " << i + 1;
        }
        // A period of zero or less has nothing to divide by, so the averages become the "no
        // average" markers. A period above 60 still has to average properly: dividing 200 readings
        // of 1e-6 by 100000 would give 2e-9 and fail the check.
        if (period <= 0) {
            EXPECT_EQ(s.AvgBer, kNoAverageBer);
            EXPECT_EQ(s.AvgErrorCount, kNoAverageCount);
            EXPECT_EQ(s.AvgClockCount, kNoAverageCount);
        } else {
            EXPECT_NEAR(s.AvgBer, 1e-6, 1e-15) << period;
        }
    }
}

TEST(BertLimits, EqualLimitsSpreadAndReversedLimitsSwap) {
    struct Case {
        double low, high, whenZero;
        double wantLow, wantHigh;
    };
    // Equal limits above zero are spread by doubling the upper one: 1e-6 becomes 2e-6. For 0.3 the
    // double would be 0.6, so it stops at 0.5. At 0.5 there is no room above, and the lower limit
    // is halved to 0.25 instead.
    const Case cases[] = {
        {0.0, 0.0, kStripRangeWhenZero, 0.0, 1e-5}, {0.0, 0.0, kYellowWhenZero, 0.0, 1e-4},
        {1e-6, 1e-6, kYellowWhenZero, 1e-6, 2e-6},  {1e-3, 1e-6, kYellowWhenZero, 1e-6, 1e-3},
        {1e-6, 1e-3, kYellowWhenZero, 1e-6, 1e-3},
        // Never past the highest limit a file or a prompt takes (0.5).
        {0.3, 0.3, kYellowWhenZero, 0.3, 0.5},      {0.5, 0.5, kStripRangeWhenZero, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        // NormaliseLimits changes its arguments in place, so it works on copies and the failure
        // message can still show the limits the case started from.
        double low = c.low;
        double high = c.high;
        NormaliseLimits(low, high, c.whenZero);
        EXPECT_EQ(low, c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(high, c.wantHigh) << c.low << " " << c.high;
    }
    // The threshold pair uses the yellow rule: two zeros give 0 and 1e-4, not the 1e-5 of the
    // strip range.
    setup::BertSettings s = Defaults();
    s.GreenThreshold = 0.0;
    s.YellowThreshold = 0.0;
    NormaliseThresholds(s);
    EXPECT_EQ(s.GreenThreshold, 0.0);
    EXPECT_EQ(s.YellowThreshold, 1e-4);
}

TEST(BertLimits, AValuePromptTakesAChangedNumberAndRefusesAChangedText) {
    const double current = 1e-6;
    EXPECT_EQ(ValuePromptText(current), "1.00000E-0006");
    struct Case {
        const char* typed;  // null: Cancel
        ValueAnswer answer;
        double value;
    };
    // Text identical to what the prompt showed counts as unchanged. A number followed by other
    // characters is refused as a whole, not read up to the bad character. "nan" needs its own care
    // because it compares false with any limit, and 1e999 is too large for a double.
    const Case cases[] = {
        {nullptr, ValueAnswer::Unchanged, 7.0}, {"1.00000E-0006", ValueAnswer::Unchanged, 7.0},
        {"2e-5", ValueAnswer::Taken, 2e-5},     {"0.25", ValueAnswer::Taken, 0.25},
        {"", ValueAnswer::Refused, 7.0},        {"abc", ValueAnswer::Refused, 7.0},
        {"1e-5x", ValueAnswer::Refused, 7.0},   {"nan", ValueAnswer::Refused, 7.0},
        {"1e999", ValueAnswer::Refused, 7.0},
    };
    for (const Case& c : cases) {
        // 7.0 lies above the highest limit of 0.5, so finding it afterwards proves that an
        // unchanged or refused answer did not write to the output.
        double value = 7.0;
        const std::string typed = c.typed ? c.typed : "";
        EXPECT_EQ(ReadValueAnswer(current, c.typed ? &typed : nullptr, value), c.answer)
            << (c.typed ? c.typed : "(cancel)");
        EXPECT_EQ(value, c.value) << (c.typed ? c.typed : "(cancel)");
    }
}

TEST(BertLamps, TheStatusLampJudgesTheAveragedBerAsItsLegendSays) {
    struct Case {
        double avgBer, curBer;
        bool noSync, overflow;
        std::uint32_t colour;
    };
    // Both limits are inclusive: an average of exactly 1e-6 is still green and exactly 1e-4 still
    // yellow. No sync or a clock overflow gives red even when the average is zero.
    const Case cases[] = {
        {0.0, 0.0, false, false, kLime},
        {1e-6, 1e-6, false, false, kLime},    // not above green
        {2e-6, 2e-6, false, false, kYellow},  // above green, not above yellow
        {1e-4, 1e-4, false, false, kYellow},
        {2e-4, 2e-4, false, false, kRed},
        {0.0, 0.0, true, false, kRed},
        {0.0, 0.0, false, true, kRed},
        // One bad second inside a clean average stays green, as "Avg BER" says.
        {1e-7, 1e-3, false, false, kLime},
        {1e-3, 0.0, false, false, kRed},
    };
    for (const Case& c : cases) {
        setup::BertSettings s = Defaults();
        s.AvgBer = c.avgBer;
        s.CurBer = c.curBer;
        s.NoSync = c.noSync;
        s.ClockOverflow = c.overflow;
        EXPECT_EQ(StatusLampColour(s), c.colour) << c.avgBer << " / " << c.curBer;
    }
    EXPECT_EQ(ThresholdLegend(1e-6, 1e-4),
              "Red    = No Sync or Overflow\r\nYellow = Avg BER <= 1.00E-04\r\nGreen  = Avg BER <= "
              "1.00E-06");
}

TEST(BertLamps, AlarmLampsBlinkRedAndYellowWhileBad) {
    // The blink has no timer or state of its own. The caller passes in the colour last shown: red
    // turns to yellow, any other colour seen here turns to red, and a good reading gives lime at
    // once.
    std::uint32_t colour = kLime;
    std::vector<std::uint32_t> seen;
    for (bool good : {false, false, false, true, false}) {
        colour = AlarmLampColour(good, colour);
        seen.push_back(colour);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{kRed, kYellow, kRed, kLime, kRed}));
}

TEST(BertLamps, WasOutOfSyncShowsInitThenLatchesALoss) {
    SyncLossLatch latch;
    std::vector<std::string> texts;
    // The first three refreshes show "Init" and their losses are not latched, so the fourth,
    // without a loss, reads "NO". The loss in the fifth then stays "YES" although the sixth has
    // none.
    for (bool loss : {true, true, true, false, true, false}) {
        latch.Refresh(loss);
        texts.push_back(latch.Text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Init", "Init", "Init", "NO", "YES", "YES"}));
    EXPECT_EQ(latch.Colour(), kRed);
    // After Clear and Restart a single refresh is back in the starting phase, which shows yellow
    // instead of the latched red.
    latch.Clear();
    latch.Restart();
    latch.Refresh(false);
    EXPECT_EQ(latch.Colour(), kYellow);
}

// States outside the known ones must not index past a table: 6 gives black and -1 gives an empty
// text.
TEST(BertLamps, BitsyncStatesHaveTheirColoursAndTexts) {
    EXPECT_EQ(BitsyncLampColour(0), kBlack);
    EXPECT_EQ(BitsyncLampColour(2), kLime);
    EXPECT_EQ(BitsyncLampColour(3), kYellow);
    EXPECT_EQ(BitsyncLampColour(4), kPurple);
    EXPECT_EQ(BitsyncLampColour(5), kSilver);
    EXPECT_EQ(BitsyncLampColour(6), kBlack);
    EXPECT_STREQ(BitsyncLampText(1), "SEARCH");
    EXPECT_STREQ(BitsyncLampText(5), "DOES NOT EXIST");
    EXPECT_STREQ(BitsyncLampText(-1), "");
}

TEST(BertCounters, AResetLeavesThePeakAtTheNoneYetMarker) {
    setup::BertSettings s = Defaults();
    // The fields get values no reset would leave, so a field that ResetCounters skipped shows up.
    s.AccumulatedErrors = 12;
    s.PeakBer = 3e-3;
    s.MinBer = 1e-9;
    s.SyncLossSeen = 1;
    ResetCounters(s);
    EXPECT_EQ(s.AccumulatedErrors, 0u);
    EXPECT_EQ(s.PeakBer, 1.0) << "1.0 or more is the marker of no peak yet";
    // The minimum starts at the largest double, so any ordinary reading that follows is lower and
    // replaces it.
    EXPECT_EQ(s.MinBer, std::numeric_limits<double>::max());
    EXPECT_EQ(s.SyncLossSeen, 0);
}

TEST(BertTexts, ResultsCaptionAndHistoryLine) {
    setup::BertSettings s = Defaults();
    s.AvgBer = 1.23456e-5;
    s.AvgErrorCount = 25;
    s.AvgClockCount = 2'000'000;
    s.CurBer = 0.0;
    s.CurErrorCount = 0;
    s.CurClockCount = 1'024'000;
    // This total is above the largest signed 32-bit number, so formatting it as signed would print
    // a negative count.
    s.AccumulatedErrors = 4'000'000'000u;
    s.PeakBer = 2e-5;
    // NoSync is shown the other way round: a set flag makes the "sync valid" text "NO". The clock
    // counts are shown in millions, so 2000000 reads "2.000000".
    s.NoSync = 1;
    const ResultTexts texts = MakeResultTexts(s);
    EXPECT_EQ(texts.avgBer, "1.23E-05");
    EXPECT_EQ(texts.avgErrors, "25");
    EXPECT_EQ(texts.avgClock, "2.000000");
    EXPECT_EQ(texts.curBer, "0.00E+00");
    EXPECT_EQ(texts.curClock, "1.024000");
    EXPECT_EQ(texts.accumulated, "4000000000");
    EXPECT_EQ(texts.peakBer, "2.00E-05");
    EXPECT_EQ(texts.syncValid, "NO");
    EXPECT_EQ(texts.clockOverflow, "NO");

    // The flag adds the asterisk, and of the path only the name without folder and extension is
    // shown.
    EXPECT_EQ(CaptionText(false, ""), "Orva BERT (Decom 1)");
    EXPECT_EQ(CaptionText(true, "/root/USER/SERVERFILES/DDBASE/LINK_A.OrvaBert"),
              "Orva BERT (Decom 1)* : LINK_A");

    s.CurBer = 1.5e-5;
    s.CurErrorCount = 30;
    s.CurClockCount = 2'000'000;
    s.NoSync = 0;
    // Day 12, 03:04:05.678.
    const double when = 12 * 86400.0 + 3 * 3600 + 4 * 60 + 5.678;
    // The line takes the current reading, not the averages set above, and the day is the number of
    // whole days in the time, with no 1 added.
    EXPECT_EQ(HistoryLine(when, s),
              "012:03:04:05.678  1.5000E-0005       30      2000000    YES      NO      ");
}

TEST(BertHistory, TheLogFillsThenOverwritesFromTheFirstLine) {
    HistoryLog log(60);
    // Add returns -1 while the log is still growing and the index of the overwritten line once it
    // is full, so a caller can tell an appended line from a replaced one.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(log.Add("line " + std::to_string(i)), -1);
    EXPECT_EQ(log.WriteIndex(), 0);
    EXPECT_EQ(log.Add("line 60"), 0) << "the 61st line overwrites line 0";
    EXPECT_EQ(log.Lines().size(), 60u);
    EXPECT_EQ(log.Lines()[0], "line 60");
    EXPECT_EQ(log.Add("line 61"), 1);

    // Changing the length empties the log, so no line stays behind at an index the new length does
    // not have. An item outside the list falls back to 120 lines.
    log.SetMaxLines(HistoryLengthOfItem(0));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(HistoryLengthOfItem(9), 86400);
    EXPECT_EQ(HistoryLengthOfItem(10), 120);
    EXPECT_EQ(HistoryLengthOfItem(-1), 120);

    // The button names what the next press does, not the present state.
    EXPECT_STREQ(log.PauseButtonText(), "Pause History");
    log.TogglePause();
    EXPECT_STREQ(log.PauseButtonText(), "Resume History");
}

}  // namespace
}  // namespace screens::bert
