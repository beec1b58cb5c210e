#pragma once

// The subframe-ID bit picture drawn into an image: black, a white line across
// its middle, one tick per bit of the word (bit 0 at the right), red for the
// bits the counter uses and grey for the others, "0" under the rightmost
// cell and the highest bit's number under the leftmost.

#include <QImage>
#include <QPainter>

#include "screens/setup/panels/SetupPanelRoutines.h"

namespace screens::panels {

// The picture's size on both pages that show it.
inline constexpr int kSfidPictureWidth = 230;
inline constexpr int kSfidPictureHeight = 44;

// The colour of a 0x00BBGGRR value.
QColor ColourOf(std::uint32_t bgr);

// Where the tick of a bit stands in a picture of that width.
int SfidTickX(int width, int wordLength, int bit);

void DrawSfidBitTick(QPainter& painter, int x, int top, int bottom, bool used);
void ShowSfidBitPicture(QImage& image, const SfidBits& bits);

}  // namespace screens::panels
