// The stream status panels without a display: what a panel shows and where
// the panels go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/monitor/status/StatusLayout.h"
#include "screens/monitor/status/StatusPanelView.h"

namespace screens::status {
namespace {

// Checks the plain functions behind the status window without making a widget. ConfidenceGaugeOf
// reduces a word to its largest byte and a colour, the state tables turn codes into texts and
// colours, ComputeStatusPanelView combines these with the counters, rates and times of its inputs
// into a view, and LayoutPanels places panels by their sizes. The view is written in place, so one
// view can be computed into again with other inputs.
TEST(StatusGauge, TheLargestByteWinsAndTiesGoToTheLowest) {
    struct Case {
        std::uint32_t word;
        int progress;
        std::uint32_t colour;
    };
    // The colour tells which byte won: lime for the lowest, then blue, yellow, and red for the
    // highest. In 0x00005A50 the two low bytes are 80 and 90, so the second wins with 90 and blue;
    // in 0x50505000 the three upper bytes tie at 80 and the lowest of them gives blue.
    const Case cases[] = {
        {0x00000000, 0, kLime},     {0x00000050, 80, kLime},   {0x00005A50, 90, kBlue},
        {0x00640000, 100, kYellow}, {0x40000000, 64, kRed},    {0x50505050, 80, kLime},
        {0x50505000, 80, kBlue},    {0x50500000, 80, kYellow}, {0xFF000000, 255, kRed},
        {0x1E1E0A14, 30, kYellow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfidenceGaugeOf(c.word), (ConfidenceGauge{c.progress, c.colour}))
            << std::hex << c.word;
    }
}

TEST(StatusPanelView, TheLockDisplayFollowsTheClock) {
    struct Case {
        std::int64_t minorPerMajor;
        bool clockValid;
        bool majorVisible;
        std::uint32_t minorLamp, majorLamp;
        const char* clockText;
    };
    // With a valid clock the lamps show the lock states, 2 as lime and 1 as red. Without one the
    // major lamp goes black, and the minor lamp black or, with a single minor frame per major
    // frame, silver. That single frame also hides the major display, while both lock texts stay
    // the same in every case.
    const Case cases[] = {
        {16, true, true, kLime, kRed, "VALID CLOCK"},
        {16, false, true, kBlack, kBlack, "INVALID CLOCK"},
        {1, true, false, kLime, kRed, "VALID CLOCK"},
        {1, false, false, kSilver, kBlack, "INVALID CLOCK"},
    };
    for (const Case& c : cases) {
        StatusPanelInputs in;
        in.minorPerMajor = c.minorPerMajor;
        in.minorLock = 2;
        in.majorLock = 1;
        in.clockValid = c.clockValid;
        in.clockRate = 2'000'000;
        StatusPanelView view;
        ComputeStatusPanelView(in, view);
        EXPECT_EQ(view.majorVisible, c.majorVisible) << c.minorPerMajor << c.clockValid;
        EXPECT_EQ(view.minorLamp, c.minorLamp) << c.minorPerMajor << c.clockValid;
        EXPECT_EQ(view.majorLamp, c.majorLamp) << c.minorPerMajor << c.clockValid;
        EXPECT_STREQ(view.clockText, c.clockText);
        EXPECT_STREQ(view.minorText, "LOCK");
        EXPECT_STREQ(view.majorText, "SEARCH");
    }
    EXPECT_STREQ(LockStateText(0), "VERIFY");
    EXPECT_EQ(LockStateColour(0), kYellow);
    // Codes outside the table, above or below it, give an empty text and black.
    EXPECT_STREQ(LockStateText(3), "");
    EXPECT_EQ(LockStateColour(-1), kBlack);
}

TEST(StatusPanelView, CountersRatesAndDevices) {
    StatusPanelInputs in;
    // 12 days, 1 hour, 2 minutes and 3.25 seconds, expected as 012:01:02:03.250: the day field
    // counts whole days from 0.
    in.frameTime = 12 * 86400.0 + 3600 + 120 + 3.25;
    in.clockRate = 1'024'000;
    in.clockValid = true;
    in.framesTransferred = 123456;
    in.majorFrameRate = 15.625;
    in.minorFrameRate = 250.0;
    in.hasDataReady = true;
    in.interruptsWithLosses = 3;
    in.overflowCount = 3;
    in.lostFrames = 45;
    in.hasBitsync = true;
    in.bitsyncStatus = 4;
    in.hasConfidence = true;
    in.confidenceWord = 0x00005A50;
    in.hasIrig = true;
    in.irigStatus = 3;
    in.irigTime = 86400.0 + 1.5;
    StatusPanelView view;
    ComputeStatusPanelView(in, view);
    EXPECT_STREQ(view.decomTime, "012:01:02:03.250");
    EXPECT_STREQ(view.frameCounter, "  123456");
    EXPECT_STREQ(view.overflowKernel, "     3");
    EXPECT_STREQ(view.missedFrames, "       45");
    EXPECT_STREQ(view.majorFrameRate, "  15.6");
    EXPECT_STREQ(view.minorFrameRate, " 250.0");
    EXPECT_STREQ(view.bitsyncText, "ERROR");
    EXPECT_EQ(view.bitsyncColour, kRed);
    EXPECT_TRUE(view.confidenceVisible);
    EXPECT_EQ(view.confidence.colour, kBlue);
    EXPECT_STREQ(view.irigText, "FLYWHEEL");
    EXPECT_EQ(view.irigColour, kYellow);
    EXPECT_STREQ(view.irigTime, "001:00:00:01.500");
    const std::string rate = view.clockRate;
    EXPECT_FALSE(rate.empty());

    // The used view is filled again from nearly default inputs, so the texts for absent devices
    // must replace ERROR, FLYWHEEL and the old IRIG time.
    StatusPanelInputs bare;
    bare.hasConfidence = true;  // no bit synchronizer: no gauge
    ComputeStatusPanelView(bare, view);
    EXPECT_STREQ(view.bitsyncText, "NOT INSTALLED");
    EXPECT_EQ(view.bitsyncColour, kBlack);
    EXPECT_FALSE(view.confidenceVisible);
    EXPECT_STREQ(view.irigText, "NOT INSTALLED");
    EXPECT_STREQ(view.irigTime, "000:00:00:00.000");
    EXPECT_FALSE(view.dataReadyShown);
    EXPECT_STREQ(view.missedFrames, "        0");
    EXPECT_NE(std::string(view.clockRate), rate) << "a new rate writes its text again";
}

TEST(StatusPanelView, StateTablesEndInBlack) {
    EXPECT_STREQ(BitsyncStateText(5), "DOES NOT EXIST");
    EXPECT_EQ(BitsyncStateColour(5), kGrey);
    EXPECT_STREQ(BitsyncStateText(6), "");
    EXPECT_EQ(IrigStateColour(5), kWhite);
    EXPECT_STREQ(IrigStateText(7), "HALF RATE");
    EXPECT_EQ(IrigStateColour(8), kBlack);
    EXPECT_STREQ(IrigStateText(-1), "");
}

TEST(StatusLayout, ThreePanelsARowEachRowBelowItsTallest) {
    // Four streams: three in the first row, one in the second; a stream
    // without a bit synchronizer has a shorter panel.
    const std::vector<PanelSize> panels = {{200, 300}, {200, 240}, {200, 300}, {200, 240}};
    const StatusLayout layout = LayoutPanels(panels);
    // Lefts step by 200 + 2: 0, 202, 404. The tallest of the first row is 300, so the fourth panel
    // starts there and the height is 300 + 240 = 540.
    EXPECT_EQ(layout.places[0].left, 0);
    EXPECT_EQ(layout.places[1].left, 202);
    EXPECT_EQ(layout.places[2].left, 404);
    EXPECT_EQ(layout.places[2].top, 0);
    EXPECT_EQ(layout.places[3].left, 0);
    EXPECT_EQ(layout.places[3].top, 300);
    EXPECT_EQ(layout.width, 606);
    EXPECT_EQ(layout.height, 540);

    const std::vector<PanelSize> one = {{200, 240}};
    EXPECT_EQ(LayoutPanels(one).width, 202);
    EXPECT_EQ(LayoutPanels(one).height, 240);
    const std::vector<PanelSize> nine(9, PanelSize{10, 10});
    EXPECT_EQ(LayoutPanels(nine).height, 30) << "at most 8 panels";
    EXPECT_EQ(LayoutPanels({}).width, 0);
}

}  // namespace
}  // namespace screens::status
