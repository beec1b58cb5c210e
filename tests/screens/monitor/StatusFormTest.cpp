// The stream status window on the offscreen platform over the recording
// fake driver library: its panels, their layout and what they show.
#include <gtest/gtest.h>
#include "support/ClippedTexts.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "CardClientFixture.h"
#include "screens/monitor/status/MfStatusMainUnit.h"
#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::status {
namespace {

// Checks the stream status window built over a set of opened and started cards: where its panels
// lie, which texts, gauge and lamp colours they show, and that no caption is cut off. The fixture
// fills a driver record, opens it and starts the cards, and the window is made from the result.
// Inputs become views through ComputeStatusPanelView and reach the panels through
// RefreshStreamStatuses; labels are then read directly, colours as pixels of a grab.
class StatusFormTest : public ::test::CardClientTest {
  protected:
    // Two cards of two channels: a Pell on card 1's channel A only.
    core::cards::progcardclass& FourStreams() {
        driver::CardOpenRecord record{};
        ::test::SetCard(record, 0, true, 4);
        ::test::SetCard(record, 1, true, 0);
        Open(record);
        return Start();
    }

    // The point is given in the inner widget's own coordinates and mapTo moves it to the window's,
    // so `inside` must be a descendant of `window`. The mapped point is used as an image pixel,
    // which holds at a device pixel ratio of 1.
    static QColor PixelAt(QWidget& window, QWidget& inside, QPoint at) {
        const QImage image = window.grab().toImage();
        return image.pixelColor(inside.mapTo(&window, at));
    }
};

TEST_F(StatusFormTest, FourStreamsLieInTwoRowsAndOnlyABitsyncStreamHasItsSection) {
    core::cards::progcardclass& cards = FourStreams();
    ASSERT_EQ(cards.StreamCount(), 4);
    std::vector<int> resets;
    TMfStatusMainForm window(nullptr, cards, [&](int stream) { resets.push_back(stream); });
    EXPECT_EQ(window.windowTitle(), "Orvane Stream Status(es)");
    TMfStatusForm* first = window.Panel(0);
    TMfStatusForm* second = window.Panel(1);
    TMfStatusForm* fourth = window.Panel(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(window.Panel(4), nullptr);
    EXPECT_FALSE(first->PanelBitsync->isHidden());
    EXPECT_TRUE(second->PanelBitsync->isHidden());
    EXPECT_LT(second->height(), first->height()) << "no bit-synchronizer section";
    // Columns lie a panel plus a gap of 2 apart, so index 2 starts after two of them. The gap is
    // also counted after the last column, which makes the window 3 * (kPanelWidth + 2) wide.
    EXPECT_EQ(window.Panel(2)->x(), 2 * (kPanelWidth + 2));
    EXPECT_EQ(fourth->x(), 0);
    EXPECT_EQ(fourth->y(), first->height()) << "below the tallest of the first row";
    EXPECT_EQ(window.width(), 3 * (kPanelWidth + 2));
    EXPECT_EQ(window.height(), first->height() + fourth->height());
    EXPECT_EQ(first->LabelStream->text(), "(Stream 1)");
    EXPECT_EQ(first->toolTip(), "Multifunction card status");
    EXPECT_EQ(first->PanelResetCtr->toolTip(), "Clear Lost Frame counter");

    // The callback gets the zero-based stream index: the fourth panel reports 3, while the
    // captions count from 1.
    fourth->ButtonResetCtr->click();
    EXPECT_EQ(resets, std::vector<int>{3});
}

TEST_F(StatusFormTest, APanelShowsItsViewInTextAndColour) {
    core::cards::progcardclass& cards = FourStreams();
    TMfStatusMainForm window(nullptr, cards, {});
    window.ApplyStreamStatusColors(StatusColours{0xFF8080, 0x000040, 0x000000, 0xFFFFFF});
    window.show();

    StatusPanelInputs in;
    in.minorPerMajor = 16;
    in.minorLock = 2;
    in.majorLock = 1;
    in.clockValid = true;
    in.clockRate = 2'000'000;
    in.hasBitsync = true;
    in.bitsyncStatus = 2;
    in.hasConfidence = true;
    // From the lowest byte up the word holds 0x14, 0x0A, 0x50 and 0x00, that is 20, 10, 80 and 0,
    // so the gauge stands at 0x50.
    in.confidenceWord = 0x00500A14;  // the third byte is largest: yellow
    in.hasIrig = true;
    in.irigStatus = 4;
    in.hasDataReady = true;
    in.lostFrames = 12;
    StatusViews views{};
    for (StatusPanelView& view : views) ComputeStatusPanelView(in, view);
    window.RefreshStreamStatuses(views);

    TMfStatusForm& panel = *window.Panel(0);
    EXPECT_EQ(panel.LabelMinorFrameStatus->text(), "LOCK");
    EXPECT_EQ(panel.LabelMajorFrameStatus->text(), "SEARCH");
    EXPECT_EQ(panel.LabelDecomClock->text(), "VALID CLOCK");
    EXPECT_EQ(panel.LabelMissedFramesCount->text().trimmed(), "12");
    EXPECT_EQ(panel.LabelBitsyncStatus->text(), "LOCK");
    EXPECT_EQ(panel.LabelIrigStatusMother->text(), "ERROR");
    // isVisible is true only once the window itself is shown, hence the show() above; the layout
    // test reads isHidden, which needs no shown window.
    EXPECT_TRUE(panel.GaugeBsConfidence->isVisible());
    EXPECT_EQ(panel.GaugeBsConfidence->value(), 0x50);

    // Lamp centres in the grab: minor frame lime, major red, IRIG red, bit sync lime.
    const QPoint centre(6, 6);
    EXPECT_EQ(PixelAt(window, *panel.ShapeMinorFrame, centre), QColor(0, 255, 0));
    EXPECT_EQ(PixelAt(window, *panel.ShapeMajorFrame, centre), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(window, *panel.ShapeIrigStatusMother, centre), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(window, *panel.ShapeBitsyncStatus, centre), QColor(0, 255, 0));
    // The panel's background is the options' status colour (0x00BBGGRR).
    EXPECT_EQ(PixelAt(window, *panel.PanelDecom, QPoint(panel.PanelDecom->width() - 3, 3)),
              QColor(0x80, 0x80, 0xFF));
}

TEST_F(StatusFormTest, EveryCaptionShowsWholeAtTheWindowsSize) {
    TMfStatusMainForm window(nullptr, FourStreams(), [](int) {});
    window.show();
    EXPECT_EQ(::test::ClippedTexts(window), std::vector<std::string>{});
}

}  // namespace
}  // namespace screens::status
