// What a quick-status strip shows, live and in playback, on tables of
// inputs; playback values are another process's and may be anything.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/TimeText.h"
#include "core/mainwindow/QuickStatusView.h"

namespace {

using namespace core::mainwindow;

// The tests fill a StripView by three routes and compare its shapes, colours and texts.
// ShowBitRate takes the lock states and the rate directly, LiveStripView takes typed inputs from
// the program, and PlaybackStripView takes an array of doubles that must be rounded and
// range-checked before use. The playback tests start from one fully locked set of values and
// replace single entries, so that each result can be traced to its input. Several tests reuse one
// view across calls, which also shows that old contents are overwritten.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lock states 0, 1 and 2 give yellow, red and green, and a state outside the table gives black.
// The major shape appears only with more than one minor frame per major.
TEST(QuickStatusViewTest, FrameShapesFollowLocksClockAndSubframes) {
    struct Case {
        const char* name;
        std::int64_t minorPerMajor, minorLock, majorLock;
        std::uint32_t bitRate;
        bool majorVisible;
        std::uint32_t minor, major;
    };
    // Without a clock the lock states no longer count: both shapes go black, but a minor shape
    // standing alone turns silver.
    const Case cases[] = {
        {"both locked", 16, 2, 2, 1'024'000, true, kGreen, kGreen},
        {"minor locked, major searching", 16, 2, 1, 1'024'000, true, kGreen, kRed},
        {"check state", 16, 0, 0, 1'024'000, true, kYellow, kYellow},
        {"one minor frame per major", 1, 2, 2, 1'024'000, false, kGreen, kGreen},
        {"no subframes count", 0, 1, 2, 1'024'000, false, kRed, kGreen},
        {"no clock", 16, 2, 2, 0, true, kBlack, kBlack},
        {"no clock, lone minor shape", 1, 2, 2, 0, false, kSilver, kBlack},
        {"lock state outside the table", 16, 3, -1, 1'024'000, true, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripView view;
        ShowBitRate(view, c.minorPerMajor, c.minorLock, c.majorLock, c.bitRate, c.bitRate > 0);
        EXPECT_TRUE(view.minorFrame.visible);
        EXPECT_EQ(view.majorFrame.visible, c.majorVisible);
        EXPECT_EQ(view.minorFrame.colour, c.minor);
        // The colour of a hidden major shape is left open, so the major column in those rows is
        // not checked.
        if (c.majorVisible) {
            EXPECT_EQ(view.majorFrame.colour, c.major);
        }
    }
}

// The rate is divided by a million and keeps at least one decimal, so 1'024'000 gives 1.024 and
// 5'000'000 gives 5.0.
TEST(QuickStatusViewTest, BitRateTextFollowsTheRate) {
    StripView view;
    ShowBitRate(view, 1, 2, 2, 1'024'000, true);
    EXPECT_STREQ(view.bitRate, "1.024 Mbps");
    ShowBitRate(view, 1, 2, 2, 5'000'000, true);
    EXPECT_STREQ(view.bitRate, "5.0 Mbps");
    ShowBitRate(view, 1, 2, 2, 0, false);
    EXPECT_STREQ(view.bitRate, "0.0 Mbps");
}

TEST(QuickStatusViewTest, LiveViewShowsTheStreamsDevices) {
    LiveStripInputs in;
    in.minorPerMajor = 4;
    in.minorLock = in.majorLock = 2;
    in.bitRate = 1'000'000;
    StripView view;

    LiveStripView(in, view);
    // A stream without these devices hides their shapes, and the time falls back to a placeholder
    // of the same layout as a real time.
    EXPECT_FALSE(view.bitsync.visible);
    EXPECT_FALSE(view.irig.visible);
    EXPECT_STREQ(view.time, "XXX:XX:XX:XX.XXX");

    in.hasBitsync = true;
    in.bitsyncStatus = 5;  // live, "does not exist" shows grey
    LiveStripView(in, view);
    EXPECT_TRUE(view.bitsync.visible);
    EXPECT_EQ(view.bitsync.colour, kGrey);
    EXPECT_STREQ(view.bitsyncHint, "Bit Sync Lock");

    in.bitsyncStatus = 3;
    // A known confidence level replaces the plain lock hint.
    in.hasConfidence = true;
    in.confidence = 87;
    in.hasIrig = true;
    in.irigStatus = 1;
    // The time is in seconds: 100 whole days, one hour, two minutes and 3.25 seconds. The day
    // field shows the 100 unchanged, with no day added.
    in.irigTime = 100 * 86400.0 + 3600 + 2 * 60 + 3.25;
    LiveStripView(in, view);
    EXPECT_EQ(view.bitsync.colour, kYellow);
    EXPECT_STREQ(view.bitsyncHint, "Confidence Level at 87 percent");
    EXPECT_TRUE(view.irig.visible);
    EXPECT_EQ(view.irig.colour, kGreen);
    EXPECT_STREQ(view.time, "100:01:02:03.250");

    // Both statuses lie outside their tables, one above and one below, and must give black instead
    // of reading past an end.
    in.bitsyncStatus = 9;
    in.irigStatus = -3;
    LiveStripView(in, view);
    EXPECT_EQ(view.bitsync.colour, kBlack);
    EXPECT_EQ(view.irig.colour, kBlack);
}

// The 12 published values in their order.
struct Published {
    // Entries that are not set stay 0.0. The index is not checked, so it must be 0 to 11.
    double values[12] = {};
    // Returning the object lets calls be chained on a temporary, which lives until the end of the
    // full expression and so outlasts the view call that reads its array.
    Published& Set(int index, double value) {
        values[index] = value;
        return *this;
    }
};
enum { kMajor = 1, kMinor = 2, kClock = 4, kIrigTime = 6, kBitStatus = 7, kIrigStatus = 9 };

Published Locked() {
    return Published{}
        .Set(kMajor, 2)
        .Set(kMinor, 2)
        .Set(kClock, 1'024'000)
        .Set(kIrigTime, 86400.5)
        .Set(kBitStatus, 2)
        .Set(kIrigStatus, 1);
}

TEST(QuickStatusViewTest, PlaybackViewRoundsThePublishedValues) {
    StripView view;
    // The 8 is the number of minor frames per major; the calls below that pass 1 lose the major
    // shape.
    PlaybackStripView(Locked().values, 8, view);
    EXPECT_TRUE(view.bitsync.visible);
    EXPECT_EQ(view.bitsync.colour, kGreen);
    EXPECT_EQ(view.minorFrame.colour, kGreen);
    EXPECT_TRUE(view.majorFrame.visible);
    EXPECT_EQ(view.majorFrame.colour, kGreen);
    EXPECT_STREQ(view.bitRate, "1.024 Mbps");
    EXPECT_TRUE(view.irig.visible);
    EXPECT_EQ(view.irig.colour, kGreen);
    EXPECT_STREQ(view.time, "001:00:00:00.500");

    // Rounded to the nearest: 1.4 is a search, 2.4 a lock, 4.6 white.
    PlaybackStripView(Locked().Set(kMinor, 1.4).Set(kMajor, 2.4).Set(kIrigStatus, 4.6).values, 8,
                      view);
    EXPECT_EQ(view.minorFrame.colour, kRed);
    EXPECT_EQ(view.majorFrame.colour, kGreen);
    EXPECT_EQ(view.irig.colour, kWhite);

    // In playback, bit sync status 5 hides the shape, whereas the live view shows the same status
    // in grey.
    PlaybackStripView(Locked().Set(kBitStatus, 5).values, 1, view);
    EXPECT_FALSE(view.bitsync.visible);
    EXPECT_FALSE(view.majorFrame.visible);

    // A zero clock counts as no clock, and with one minor frame per major the lone shape is
    // silver.
    PlaybackStripView(Locked().Set(kClock, 0.0).values, 1, view);
    EXPECT_EQ(view.minorFrame.colour, kSilver);
    EXPECT_STREQ(view.bitRate, "0.0 Mbps");
}

TEST(QuickStatusViewTest, PlaybackValuesOutsideTheirRangeShowTheSafeColour) {
    // NaN fails every ordered comparison, and converting a double that does not fit the integer
    // type is undefined in C++, so the range must be settled before the conversion. The 6.0 is the
    // near miss, one past the highest status that has a meaning here.
    const double wild[] = {kNaN, kInf, -kInf, -1.0, 6.0, 1e300, -1e300, 4.0e9};
    for (double value : wild) {
        SCOPED_TRACE(value);
        StripView view;
        PlaybackStripView(Locked()
                              .Set(kMajor, value)
                              .Set(kMinor, value)
                              .Set(kBitStatus, value)
                              .Set(kIrigStatus, value)
                              .Set(kIrigTime, value)
                              .values,
                          8, view);
        // Indices outside every table (4.0e9 rounds far past them).
        EXPECT_EQ(view.minorFrame.colour, kBlack);
        EXPECT_EQ(view.majorFrame.colour, kBlack);
        EXPECT_EQ(view.bitsync.colour, kBlack);
        EXPECT_TRUE(view.bitsync.visible);
        EXPECT_EQ(view.irig.colour, kBlack);
        // The negated form lets NaN in, which a plain test for below or above the limits would
        // miss. The 6.0 is skipped because it is a valid time, six seconds into the year.
        if (!(value >= 0.0 && value <= common::kMaxSecondsOfYear)) {
            EXPECT_STREQ(view.time, "XXX:XX:XX:XX.XXX");
        }
    }
}

TEST(QuickStatusViewTest, PlaybackClockAndCountsOutsideTheirRangeAreHeld) {
    struct Case {
        double clock;
        std::int32_t minorPerMajor;
        const char* text;
        bool majorVisible;
        std::uint32_t minor;
    };
    // A NaN or negative clock is held at 0 and counts as no clock. Too large a clock is held at
    // 4294967295, the 32-bit maximum: that is 4294.967295 Mbps, cut to 4294.9672 and not rounded
    // up. A negative frame count hides the major shape just as 1 does.
    const Case cases[] = {
        {kNaN, 8, "0.0 Mbps", true, kBlack},
        {-5e6, 8, "0.0 Mbps", true, kBlack},
        {kInf, 8, "4294.9672 Mbps", true, kGreen},
        {1e30, -7, "4294.9672 Mbps", false, kGreen},
        {1e6, std::numeric_limits<std::int32_t>::min(), "1.0 Mbps", false, kGreen},
        {1e6, std::numeric_limits<std::int32_t>::max(), "1.0 Mbps", true, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " " << c.minorPerMajor);
        StripView view;
        PlaybackStripView(Locked().Set(kClock, c.clock).values, c.minorPerMajor, view);
        EXPECT_STREQ(view.bitRate, c.text);
        EXPECT_EQ(view.majorFrame.visible, c.majorVisible);
        EXPECT_EQ(view.minorFrame.colour, c.minor);
    }
}

}  // namespace
