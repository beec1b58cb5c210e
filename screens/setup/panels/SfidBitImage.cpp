/*
 * Paints the picture over whatever the caller's image held: background and middle line first, then
 * the ticks across them, then the two labels in a strip kept free at the bottom. Tick positions
 * come from SfidTickX, so a tick redrawn on its own lands on the same column.
 */
#include "screens/setup/panels/SfidBitImage.h"

#include <algorithm>

#include "screens/setup/panels/PanelColours.h"

namespace screens::panels {
namespace {

constexpr int kTextHeight = 12;

}  // namespace

QColor ColourOf(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Cells are counted from the right edge and a tick stands in the middle of its cell: width 230
// with 10 bits gives cells of 23, so bit 0 is at 230 - 11.5, cut to 218, and bit 9 at 230 - 218.5,
// cut to 11.
int SfidTickX(int width, int wordLength, int bit) {
    const double cell = static_cast<double>(width) / std::max(wordLength, 1);
    return static_cast<int>(width - (bit + 0.5) * cell);
}

void DrawSfidBitTick(QPainter& painter, int x, int top, int bottom, bool used) {
    painter.setPen(QPen(ColourOf(used ? kRed : kGrey), 2));
    painter.drawLine(x, top, x, bottom);
}

void ShowSfidBitPicture(QImage& image, const SfidBits& bits) {
    image.fill(Qt::black);
    QPainter painter(&image);
    const int width = image.width();
    const int height = image.height();
    const int drawn = height - kTextHeight;
    painter.setPen(Qt::white);
    painter.drawLine(0, drawn / 2, width - 1, drawn / 2);
    const double cell = static_cast<double>(width) / bits.wordLength;
    for (int bit = 0; bit < bits.wordLength; ++bit) {
        DrawSfidBitTick(painter, SfidTickX(width, bits.wordLength, bit), 2, drawn - 2,
                        bits.Used(bit));
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(kTextHeight - 2);
    painter.setFont(font);
    const int cellWidth = static_cast<int>(cell);
    painter.drawText(QRect(width - cellWidth, drawn, cellWidth, kTextHeight), Qt::AlignCenter, "0");
    // With 16 bits a cell is 14 pixels wide; the minimum of 16 leaves more room for a two-digit
    // number.
    painter.drawText(QRect(0, drawn, std::max(cellWidth, 16), kTextHeight), Qt::AlignCenter,
                     QString::number(bits.wordLength - 1));
}

}  // namespace screens::panels
