// The strip chart's ring and scale: where a value is drawn and what a row
// stands for.
#include <gtest/gtest.h>

#include <cmath>

#include "screens/monitor/bert/BertStrip.h"

namespace screens::bert {
namespace {

// A 110-row panel: plot rows 5 (top) to 105 (bottom), 100 rows high.
StripScale Scale(bool doLog, bool yMinTop, double minValue = 0.0, double maxValue = 1.0) {
    StripScale scale;
    scale.doLog = doLog;
    scale.yMinTop = yMinTop;
    scale.minValue = minValue;
    scale.maxValue = maxValue;
    scale.panelHeight = 110;
    return scale;
}

TEST(BertStripScale, ValuesMapToRowsInsideThePlotOnEveryScale) {
    struct Case {
        bool doLog, yMinTop;
        double minValue, maxValue, value;
        int row;
    };
    // A log row follows from the share of the decades: 1e-5 is half way between 1e-10 and 1, so it
    // lies 50 rows below row 5, at 55. With the minimum on top the rows are mirrored, so 5 and 105
    // change places and 55 stays.
    const Case cases[] = {
        // Log, 1e-10 .. 1: ten decades over 100 rows.
        {true, false, 0.0, 1.0, 1.0, 5},
        {true, false, 0.0, 1.0, 1e-5, 55},
        {true, false, 0.0, 1.0, 1e-10, 105},
        {true, true, 0.0, 1.0, 1e-5, 55},
        {true, true, 0.0, 1.0, 1.0, 105},
        // No errors has no logarithm: it is drawn at the low limit, inside.
        {true, false, 0.0, 1.0, 0.0, 105},
        {true, true, 0.0, 1.0, 0.0, 5},
        {true, false, 0.0, 1.0, -1.0, 105},  // no bits counted
        {true, false, 1e-6, 1e-2, 0.0, 105},
        {true, false, 1e-6, 1e-2, 1e-8, 105},  // below the minimum: at its edge
        {true, false, 1e-6, 1e-2, 0.5, 5},     // above the maximum: at its edge
        {true, false, 1e-6, 1e-2, 1e-4, 55},
        // Linear, 0 .. 0.5.
        {false, false, 0.0, 0.5, 0.0, 105},
        {false, false, 0.0, 0.5, 0.25, 55},
        {false, true, 0.0, 0.5, 0.25, 55},
        {false, true, 0.0, 0.5, 0.5, 105},
        {false, true, 0.0, 0.5, 0.0, 5},
        {false, false, 0.1, 0.5, 0.0, 105},
        {false, false, 0.0, 0.5, 0.9, 5},
        // An empty range draws everything at the minimum.
        {false, false, 0.1, 0.1, 0.3, 105},
    };
    for (const Case& c : cases) {
        const StripScale scale = Scale(c.doLog, c.yMinTop, c.minValue, c.maxValue);
        const int row = scale.Row(c.value);
        EXPECT_EQ(row, c.row) << c.doLog << c.yMinTop << " " << c.minValue << ".." << c.maxValue
                              << " value " << c.value;
        // These bounds hold for every case, as a row outside them would be drawn over the panel's
        // margin.
        EXPECT_GE(row, kStripMargin);
        EXPECT_LE(row, scale.BottomRow());
    }
}

TEST(BertStripScale, ARowMapsBackToTheValueDrawnThere) {
    for (bool doLog : {true, false}) {
        for (bool yMinTop : {true, false}) {
            // The log range covers eight decades over 100 rows, or 0.08 of a decade per row. A
            // value is at most half of that from its row, which the tolerance of 0.05 allows. The
            // linear range gives 0.005 per row.
            const StripScale scale = Scale(doLog, yMinTop, doLog ? 1e-9 : 0.0, doLog ? 1e-1 : 0.5);
            for (double value : {1e-8, 1e-5, 3e-3, 0.05}) {
                const int row = scale.Row(value);
                const double back = scale.ValueAt(row);
                // Within one row's worth of the scale.
                if (doLog) {
                    EXPECT_NEAR(std::log10(back), std::log10(value), 0.05) << row;
                } else {
                    EXPECT_NEAR(back, value, 0.005) << row;
                }
                // Mapping back loses the exact value but must not lose the row, or the value shown
                // for a row would belong to its neighbour.
                EXPECT_EQ(scale.Row(back), row) << doLog << yMinTop << " " << value;
            }
        }
    }
    EXPECT_DOUBLE_EQ(Scale(true, false).ValueAt(105), 1e-10) << "a minimum of 0 stands for 1e-10";
    EXPECT_DOUBLE_EQ(Scale(true, false).ValueAt(5), 1.0);
    EXPECT_EQ(PointerText(Scale(true, false).ValueAt(55)), "1.0000E-0005");
}

TEST(BertStripScale, GridRowsAndLabels) {
    const StripScale log = Scale(true, false, 0.0, 1.0);
    // In log mode entry 0 stands for 1e-9 and entry 9 for 1. Ten decades over 100 rows give 10
    // rows each, so 1e-9 lies 10 rows above the bottom, at 95.
    const std::array<int, 10> logRows = log.GridRows();
    EXPECT_EQ(logRows[0], 95) << "1e-9";
    EXPECT_EQ(logRows[9], 5) << "1e0";
    // Four decades give 25 rows each. The entries keep their decades, and one outside the chart is
    // -1, so the caller has to skip it.
    const StripScale narrow = Scale(true, false, 1e-6, 1e-2);
    EXPECT_EQ(narrow.GridRows()[0], -1) << "1e-9 lies below the chart";
    EXPECT_EQ(narrow.GridRows()[3], 105) << "1e-6";
    const StripScale linear = Scale(false, false, 0.0, 0.5);
    EXPECT_EQ(linear.GridRows()[0], 10);
    EXPECT_EQ(linear.GridRows()[9], 100);

    EXPECT_EQ(Scale(true, false, 0.0, 0.5).TopLabel(), "5.00E-01");
    // The label shows the minimum as it was set, although the log scale itself begins at 1e-10.
    EXPECT_EQ(Scale(true, false, 0.0, 0.5).BottomLabel(), "0.00E+00");
    EXPECT_EQ(Scale(true, true, 0.0, 0.5).TopLabel(), "0.00E+00");
}

TEST(BertStripRing, KeepsTheLast500AndCountsTo32767) {
    StripRing ring;
    // Samples are addressed from the oldest at 0 to the newest at 499. With only three added they
    // take the last three places, and StripX moves them to columns 498 to 500.
    for (int i = 0; i < 3; ++i) ring.Add(i + 1.0);
    EXPECT_EQ(ring.Shown(), 3);
    EXPECT_EQ(StripX(0, ring.Shown()), 498) << "a short run covers the right-hand end";
    EXPECT_EQ(StripX(2, ring.Shown()), 500);
    EXPECT_EQ(ring.Sample(kStripSamples - 3), 1.0);
    EXPECT_EQ(ring.Sample(kStripSamples - 1), 3.0);

    // This passes both the 500 samples and the count limit. The count stops at 32767 instead of
    // overflowing, but the ring must go on storing: the last 500 of the values 0 to 39999 are
    // 39500 to 39999.
    for (int i = 0; i < 40000; ++i) ring.Add(i);
    EXPECT_EQ(ring.Count(), kStripCountLimit);
    EXPECT_EQ(ring.Shown(), kStripSamples);
    EXPECT_EQ(StripX(0, ring.Shown()), 1);
    EXPECT_EQ(ring.Sample(kStripSamples - 1), 39999.0);
    EXPECT_EQ(ring.Sample(0), 39500.0);

    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.WriteIndex(), 0);
    // Sample can be asked for a place that was never filled, so Clear has to zero the old values
    // as well as the count and index.
    EXPECT_EQ(ring.Sample(3), 0.0);
}

}  // namespace
}  // namespace screens::bert
