// The quick-status strip drawn on the offscreen platform: its lamps take
// the view's colours, a hidden shape leaves the panel's colour.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "MainFormFixture.h"
#include "core/mainwindow/QuickStatusUnit.h"

namespace {

using namespace core::mainwindow;

class QuickStatusFormTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::StartOffscreenApplication(); }

    // The colour at the centre of a shape, in the strip's image.
    static QColor CentreOf(const QImage& image, const QWidget& shape) {
        const QPoint centre = shape.mapTo(shape.window(), shape.rect().center());
        return image.pixelColor(centre);
    }
};

constexpr std::uint32_t kPanel = 0x808080;

TEST_F(QuickStatusFormTest, GrabShowsTheViewsLampsAndHidesTheMajorShape) {
    TOrvaneQuickStatusForm strip(nullptr, 2, QString());
    strip.resize(quickstatus::kWidth, quickstatus::kHeight);
    strip.ApplyColours(kPanel, 0xA00000);
    StripView view;
    LiveStripInputs in;
    in.hasBitsync = true;
    in.bitsyncStatus = 1;  // red
    in.minorPerMajor = 1;  // no major shape
    in.minorLock = 2;      // green
    in.bitRate = 1'024'000;
    in.hasIrig = true;
    in.irigStatus = 3;  // yellow
    in.irigTime = 12.5;
    LiveStripView(in, view);
    strip.Refresh(view);
    strip.show();

    const QImage image = strip.grab().toImage();
    EXPECT_EQ(CentreOf(image, *strip.ShapeMinorFrame), QColor(0, 255, 0));
    EXPECT_EQ(CentreOf(image, *strip.ShapeBitsync), QColor(255, 0, 0));
    EXPECT_EQ(CentreOf(image, *strip.ShapeIrig), QColor(255, 255, 0));
    EXPECT_FALSE(strip.ShapeMajorFrame->isVisible());
    EXPECT_EQ(CentreOf(image, *strip.ShapeMajorFrame), ColourFromBgr(kPanel));
    EXPECT_EQ(strip.LabelCard->text(), "3");
    EXPECT_EQ(strip.LabelClockCount->text(), "1.024 Mbps");
    EXPECT_EQ(strip.LabelTime->text(), "000:00:00:12.500");

    // Locked on 16 minor frames a major frame: the major shape comes back green.
    in.minorPerMajor = 16;
    in.majorLock = 2;
    LiveStripView(in, view);
    strip.Refresh(view);
    EXPECT_EQ(CentreOf(strip.grab().toImage(), *strip.ShapeMajorFrame), QColor(0, 255, 0));
}

}  // namespace
