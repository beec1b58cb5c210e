/*
 * Checks the capture naming rule and the two picture encoders, then the writer that puts their
 * output on disk. Bitmaps are compared byte for byte at fixed header offsets, while JPEG output is
 * decoded first and compared within a tolerance because its compression loses exact values. The
 * last test sends the same small picture through WriteCaptureFile into a scratch folder, so it
 * depends on the naming rule and on both encodings together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchRoot.h"
#include "common/picture/BitmapFile.h"
#include "common/picture/CaptureFile.h"
#include "common/picture/JpegFile.h"
#include "support/PictureReading.h"

namespace common {
namespace {

// Three by two pixels, each of its own colour.
RgbImage SmallPicture() {
    RgbImage image(3, 2);
    const std::uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                        {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
    // Pixels lie row by row from the top with no padding: pixel 4, cyan, is x 1, y 1 and takes
    // bytes 12 to 14.
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) image.pixels[std::size_t(i) * 3 + c] = colours[i][c];
    return image;
}

TEST(PictureFilesTest, OnlyTheFileNamesOwnExtensionIsReplaced) {
    const struct {
        const char* name;
        const char* jpeg;
        const char* bitmap;
    } cases[] = {
        {"dump7", "dump7.jpg", "dump7.bmp"},
        {"dump7.bmp", "dump7.jpg", "dump7.bmp"},
        {"dump.v2.bmp", "dump.v2.jpg", "dump.v2.bmp"},
        {"C:\\data.v2\\dump7.bmp", "C:\\data.v2\\dump7.jpg", "C:\\data.v2\\dump7.bmp"},
        {"run.2\\dump1", "run.2\\dump1.jpg", "run.2\\dump1.bmp"},
        {"/tmp/run.2/SERIAL_FPI_FRAMEDUMP_3", "/tmp/run.2/SERIAL_FPI_FRAMEDUMP_3.jpg",
         "/tmp/run.2/SERIAL_FPI_FRAMEDUMP_3.bmp"},
        {"C:.hidden", "C:.hidden.jpg", "C:.hidden.bmp"},
        {"\\dumps\\.hidden", "\\dumps\\.hidden.jpg", "\\dumps\\.hidden.bmp"},
        {"", ".jpg", ".bmp"},
    };
    // A dot counts as an extension only after the last slash, backslash or drive colon, and not as
    // the first character there. So "run.2\dump1" keeps its folder's dot, and ".hidden" gains an
    // extension instead of losing its whole name.
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureFileName(c.name, true), c.jpeg) << c.name;
        EXPECT_EQ(CaptureFileName(c.name, false), c.bitmap) << c.name;
    }
}

TEST(PictureFilesTest, BitmapIsBottomUpBlueGreenRedWithPaddedRows) {
    const std::vector<std::uint8_t> file = EncodeBitmap(SmallPicture());
    // Bitmap rows are rounded up to a multiple of four bytes: 3 pixels of 3 bytes make 9, stored
    // as 12, so the file has 54 + 24 = 78 bytes.
    const std::size_t rowBytes = 12;  // 9 bytes of pixels, padded
    ASSERT_EQ(file.size(), 54 + 2 * rowBytes);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(test::FieldAt<std::uint32_t>(file, 2), file.size());
    EXPECT_EQ(test::FieldAt<std::uint32_t>(file, 10), 54u);
    EXPECT_EQ(test::FieldAt<std::uint32_t>(file, 14), 40u);
    EXPECT_EQ(test::FieldAt<std::int32_t>(file, 18), 3);
    EXPECT_EQ(test::FieldAt<std::int32_t>(file, 22), 2);  // positive: bottom-up
    EXPECT_EQ(test::FieldAt<std::uint16_t>(file, 26), 1);
    EXPECT_EQ(test::FieldAt<std::uint16_t>(file, 28), 24);
    EXPECT_EQ(test::FieldAt<std::uint32_t>(file, 30), 0u);
    // The image size field counts the padding too: 24, not 18.
    EXPECT_EQ(test::FieldAt<std::uint32_t>(file, 34), 2 * rowBytes);
    // The first stored row is the picture's bottom row: yellow, cyan, white.
    const std::vector<std::uint8_t> bottom(file.begin() + 54, file.begin() + 54 + 12);
    // Each pixel is stored blue first, so yellow (255, 255, 0) becomes 0, 255, 255; the last three
    // zeros are padding.
    EXPECT_EQ(bottom,
              (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0}));
    // BitmapPixel counts y from the top and gives red first, so (0, 0) is red although its row is
    // stored second.
    EXPECT_EQ(test::BitmapPixel(file, 0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(test::BitmapPixel(file, 2, 0), (std::vector<int>{0, 0, 255}));
}

TEST(PictureFilesTest, JpegIsBaselineColourAtQuality90) {
    RgbImage image(16, 8);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = 200;
        image.pixels[i + 1] = 40;
        image.pixels[i + 2] = 90;
    }
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(image, file, error)) << error;
    const test::JpegPicture picture = test::DecodeJpeg(file);
    EXPECT_EQ(picture.image.width, 16);
    EXPECT_EQ(picture.image.height, 8);
    EXPECT_EQ(picture.components, 3);
    EXPECT_FALSE(picture.progressive);
    // Quality 90 gives a scale of 200 - 2 * 90 = 20, and (16 * 20 + 50) / 100 is 3 in integer
    // division. Another quality setting would show up here.
    EXPECT_EQ(picture.firstLuminanceStep, 3);  // 16 scaled to 20 %
    const std::uint8_t* pixel = picture.image.Pixel(5, 5);
    EXPECT_NEAR(pixel[0], 200, 4);
    EXPECT_NEAR(pixel[1], 40, 4);
    EXPECT_NEAR(pixel[2], 90, 4);

    // A picture without width must be refused with a message, not encoded as an empty file.
    EXPECT_FALSE(EncodeJpeg(RgbImage(0, 4), file, error));
    EXPECT_FALSE(error.empty());
}

class CaptureFileTest : public test::ScratchRoot {};

TEST_F(CaptureFileTest, WritesUnderTheRootAndReportsWhatItCannotWrite) {
    MakeFolder("data.v2");
    std::string error;
    // The drive and the backslashes are mapped to the scratch root, so this name ends up as
    // data.v2/dump7.bmp below it.
    ASSERT_TRUE(WriteCaptureFile("C:\\data.v2\\dump7.bmp", false, SmallPicture(), &error)) << error;
    EXPECT_EQ(test::BitmapPixel(test::ReadBytes(Path("data.v2/dump7.bmp")), 1, 1),
              (std::vector<int>{0, 255, 255}));
    ASSERT_TRUE(WriteCaptureFile("C:\\data.v2\\dump7.bmp", true, SmallPicture(), &error)) << error;
    EXPECT_EQ(test::DecodeJpeg(test::ReadBytes(Path("data.v2/dump7.jpg"))).image.width, 3);

    // A second picture under the same name replaces the first.
    ASSERT_TRUE(WriteCaptureFile("\\data.v2\\dump7", false, RgbImage(5, 1), &error));
    // Offset 18 holds the width: 5 instead of 3 shows that the new picture is in the file.
    EXPECT_EQ(test::FieldAt<std::int32_t>(test::ReadBytes(Path("data.v2/dump7.bmp")), 18), 5);

    // Emptied so that the text found below can only come from this failing call.
    error.clear();
    EXPECT_FALSE(WriteCaptureFile("\\missing\\dump8", false, SmallPicture(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(WriteCaptureFile("\\missing\\dump8", true, SmallPicture()));
}

}  // namespace
}  // namespace common
