/*
 * Draws the lamps and lays out the caption and value rows of the setup panels, and puts the option
 * colours on them. Each added row extends two parallel lists, captions_ and values_, and then all
 * rows are arranged again, because a wider caption moves the whole value column. Colouring walks
 * the same lists, so it reaches only the rows added before it.
 */
#include "screens/setup/panels/PanelWidgets.h"

#include <QPainter>
#include <algorithm>

#include "common/options/ServerOptions.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::panels {
namespace {

constexpr int kFirstRowTop = 20;
constexpr int kRowHeight = 18;
constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 8;
constexpr int kShortCaption = 64;

}  // namespace

PanelLamp::PanelLamp(QWidget* parent, int diameter) : QWidget(parent) {
    setFixedSize(diameter, diameter);
}

void PanelLamp::SetColour(std::uint32_t bgr) {
    if (bgr == colour_) return;
    colour_ = bgr;
    update();
}

void PanelLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(ColourOf(colour_));
    // One pixel smaller than the widget, so the outline at the right and bottom edges is not
    // clipped.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

ValuePanel::ValuePanel(QWidget* parent, const QString& title, const QRect& place)
    : QGroupBox(title, parent) {
    setGeometry(place);
    setAutoFillBackground(true);
    // A right click then emits customContextMenuRequested instead of going to the default
    // handling.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QLabel* ValuePanel::AddRow(const QString& caption, const char* name) {
    const int top = NextRowTop();
    auto* label = new QLabel(caption, this);
    label->move(kCaptionLeft, top);
    captions_.push_back(label);
    auto* value = new QLabel(this);
    value->setObjectName(name);
    values_.push_back(value);
    ++rows_;
    ArrangeValues();
    return value;
}

// With a widest caption of 100 pixels the values start at 8 + 8 + 100 = 116, and those without a
// caption at 8 + 8 + 64 = 80. In a panel 200 wide the first kind is 200 - 116 - 8 = 76 wide.
void ValuePanel::ArrangeValues() {
    // Values start after the widest caption; a row without a caption (a
    // radio button stands there) starts its value after the button.
    int widest = kShortCaption;
    for (QLabel* caption : captions_) {
        widest = std::max(widest, caption->fontMetrics().horizontalAdvance(caption->text()));
    }
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const int left =
            kCaptionLeft + kCaptionGap + (captions_[i]->text().isEmpty() ? kShortCaption : widest);
        // The height comes from the caption and not from i, since skipped rows have no entry in
        // the lists.
        values_[i]->setGeometry(left, captions_[i]->y(), width() - left - kCaptionLeft,
                                kRowHeight - 2);
    }
}

int ValuePanel::NextRowTop() const { return kFirstRowTop + rows_ * kRowHeight; }

void ValuePanel::ApplyColours(const common::options::ColourSet& colours) {
    PaintWidget(this, static_cast<std::uint32_t>(colours.Background),
                static_cast<std::uint32_t>(colours.Label));
    for (QLabel* label : captions_) {
        PaintWidget(label, static_cast<std::uint32_t>(colours.Background),
                    static_cast<std::uint32_t>(colours.Label));
    }
    for (QLabel* label : values_) {
        PaintWidget(label, static_cast<std::uint32_t>(colours.Background),
                    static_cast<std::uint32_t>(colours.Data));
    }
}

void PaintWidget(QWidget* widget, std::uint32_t background, std::uint32_t text) {
    // Starts from the widget's own palette, so the colour roles not set here stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColourOf(background));
    palette.setColor(QPalette::WindowText, ColourOf(text));
    palette.setColor(QPalette::Text, ColourOf(text));
    widget->setPalette(palette);
}

const common::options::ColourBlock& SetupColours(const common::options::OptionsRecord* options) {
    // The reference points into the caller's record and is good only as long as that record lives.
    if (options != nullptr) return options->Colours;
    static const common::options::ColourBlock builtIn = [] {
        common::options::ColourBlock colours;
        common::options::serveroptionclass::SetColorScheme(colours);
        return colours;
    }();
    return builtIn;
}

}  // namespace screens::panels
