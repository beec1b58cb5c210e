/*
 * Tests window capture and the canvas text helpers by looking at the pixels they produce. A small
 * red window with a green square is captured to a file, which is read back and sampled at points
 * chosen well inside or outside the square. The recorded clicks are compared after failures as
 * well as successes. The text tests need no window: they draw into images and compare whole images
 * or single pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <vector>

#include "ScratchRoot.h"
#include "common/Speaker.h"
#include "common/qt/Kelvolibgraf.h"
#include "platform/Speaker.h"
#include "support/PictureReading.h"

namespace {

const std::vector<platform::BeepRecord> kTwoClicks = {{37, 1}, {37, 1}};

// Without autofill a child widget leaves its background to its parent, and the square would come
// out red. The widget is returned so that the call can be chained.
QWidget* Coloured(QWidget* widget, Qt::GlobalColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

// A red window of 40 by 30 with a green square at (10, 10).
class CaptureTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        common::Speaker();
        platform::ClearRecordedBeeps();
        Coloured(&window_, Qt::red)->setFixedSize(40, 30);
        // The window is the parent and deletes the square, so the fixture keeps no pointer to it.
        auto* square = Coloured(new QFrame(&window_), Qt::green);
        square->setGeometry(10, 10, 10, 10);
        window_.show();
        // Painted once, as a window on the screen is.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        MakeFolder("shots.v1");
    }
    void TearDown() override {
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    QWidget window_;
};

// ASSERT leaves only the function it stands in, which here keeps the loop from indexing a vector
// that is too short.
void ExpectNear(const std::vector<int>& rgb, std::vector<int> expected, const char* where) {
    ASSERT_EQ(rgb.size(), 3u) << where;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], expected[c], 40) << where;  // JPEG's loss
}

// Widened to int so that a failure prints numbers instead of characters.
std::vector<int> PixelOf(const common::RgbImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

TEST_F(CaptureTest, JpegOfTheWindowAtTheGivenSize) {
    std::string error;
    // Height comes before width in this call: 30, 40 gives a picture 40 wide and 30 high. The name
    // ends in .bmp, but the JPEG flag decides the extension written.
    ASSERT_TRUE(CaptureWindowToFile(&window_, 30, 40, true, "\\shots.v1\\dump1.bmp", &error))
        << error;
    const test::JpegPicture picture = test::DecodeJpeg(test::ReadBytes(Path("shots.v1/dump1.jpg")));
    ASSERT_EQ(picture.image.width, 40);
    ASSERT_EQ(picture.image.height, 30);
    EXPECT_EQ(picture.components, 3);
    // The square covers 10 to 19 in both directions, so (15, 15) lies in its middle and (6, 26) in
    // plain red.
    ExpectNear(PixelOf(picture.image, 6, 26), {255, 0, 0}, "red");
    ExpectNear(PixelOf(picture.image, 15, 15), {0, 255, 0}, "green");
    EXPECT_EQ(platform::RecordedBeeps(), kTwoClicks);
}

TEST_F(CaptureTest, BitmapOfTheWindowWithWhatItDoesNotCoverBlack) {
    // Asks for 50 by 35 from a window of 40 by 30, so (45, 32) lies beyond it both ways. Bitmaps
    // lose nothing, so the colours are compared exactly.
    ASSERT_TRUE(CaptureWindowToFile(&window_, 35, 50, false, "\\shots.v1\\dump2"));
    const std::vector<std::uint8_t> file = test::ReadBytes(Path("shots.v1/dump2.bmp"));
    EXPECT_EQ(test::FieldAt<std::int32_t>(file, 18), 50);
    EXPECT_EQ(test::FieldAt<std::int32_t>(file, 22), 35);
    EXPECT_EQ(test::FieldAt<std::uint16_t>(file, 28), 24);
    EXPECT_EQ(test::BitmapPixel(file, 3, 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(test::BitmapPixel(file, 15, 15), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(test::BitmapPixel(file, 45, 32), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(platform::RecordedBeeps(), kTwoClicks);
}

TEST_F(CaptureTest, AFileThatCannotBeWrittenIsReportedAfterTheClicks) {
    std::string error;
    EXPECT_FALSE(CaptureWindowToFile(&window_, 30, 40, true, "\\no such folder\\dump3", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::RecordedBeeps(), kTwoClicks);
    // Cleared so that the two clicks of the second failure are counted alone. That call fails on
    // its height of 0, although the folder exists.
    platform::ClearRecordedBeeps();
    EXPECT_FALSE(CaptureWindowToFile(&window_, 0, 40, false, "\\shots.v1\\dump4"));
    EXPECT_EQ(platform::RecordedBeeps(), kTwoClicks);
}

// Text drawn on a white picture with a fixed font, black pen, white brush.
class CanvasTest : public testing::Test {
  protected:
    static QImage Blank() {
        QImage image(160, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    static void Prepare(QPainter& painter) {
        painter.setFont(QFont("monospace", 10));
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
    }
};

// The width is counted in characters: eight letters cut to 3 must give the same image as "ABC".
// Each painter has a block of its own, so that it has finished with its image before the images
// are compared.
TEST_F(CanvasTest, PaddedTextIsCutToItsWidthAndCoversLongerText) {
    QImage cut = Blank(), exact = Blank(), covered = Blank();
    {
        QPainter painter(&cut);
        Prepare(painter);
        CanvasTextOutPadded(painter, 5, 5, 3, "ABCDEFGH");
    }
    {
        QPainter painter(&exact);
        Prepare(painter);
        CanvasTextOutPadded(painter, 5, 5, 3, "ABC");
    }
    EXPECT_EQ(cut, exact);
    {
        QPainter painter(&covered);
        Prepare(painter);
        CanvasTextOutPadded(painter, 5, 5, 8, "WWWWWWWW");
        // Padded to eight characters, the short text must paint over the wide letters beneath it;
        // any trace of them would make the image differ from a fresh drawing.
        CanvasTextOutPadded(painter, 5, 5, 8, "ABC");
    }
    QImage fresh = Blank();
    {
        QPainter painter(&fresh);
        Prepare(painter);
        CanvasTextOutPadded(painter, 5, 5, 8, "ABC");
    }
    EXPECT_EQ(covered, fresh);
    // Without this the comparisons above would also hold if nothing were drawn at all.
    EXPECT_NE(fresh, Blank());
}

TEST_F(CanvasTest, ColouredTextSetsTheColoursUnlessEmpty) {
    QImage image = Blank();
    QPainter painter(&image);
    Prepare(painter);
    // An empty text leaves the painter as it was: no pixel changes, and pen and brush keep their
    // colours.
    CanvasTextOutColored(painter, 5, 5, Qt::yellow, Qt::blue, "");
    EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::white));
    EXPECT_EQ(image, Blank());

    // With text, the new colours stay set on the painter afterwards, so later drawing uses them
    // too.
    CanvasTextOutColored(painter, 5, 5, Qt::yellow, Qt::blue, "Lock");
    EXPECT_EQ(painter.pen().color(), QColor(Qt::yellow));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
    painter.end();
    // (5, 5) is the corner of the text's background, filled with the brush colour; (4, 4) lies
    // just outside it and must stay white.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
}

}  // namespace
