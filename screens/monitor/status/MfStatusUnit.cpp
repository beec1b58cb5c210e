/*
 * Builds a stream's panel from stacked sections and copies finished view values into its widgets.
 * The constructor runs a y cursor down the sections, and Caption and Value both create a label and
 * record it, so that ApplyColours can later recolour captions and values differently.
 * UpdateMfStatus depends on the constructor having created the widgets, because it dereferences
 * them without null tests. Visibility and gauge changes are compared with the current state first,
 * which spares needless repaints on repeated refreshes.
 */
#include "screens/monitor/status/MfStatusUnit.h"

#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QPushButton>

#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::status {
namespace {

constexpr int kRow = 18;
// Columns inside the 232-pixel panel: captions start at 4, lamps span 92 to 105, and text beside a
// lamp starts at 110, where a width of 118 ends at 228.
constexpr int kLampLeft = 92;
constexpr int kValueLeft = 110;
constexpr int kLampSize = 13;
constexpr int kBitsyncHeight = 2 * kRow + 8;
constexpr int kIrigHeight = 2 * kRow + 8;
constexpr int kDecomHeight = 12 * kRow + 6;
constexpr int kResetHeight = 28;
constexpr std::uint32_t kGreyPanel = 0x808080;

QWidget* Section(QWidget* parent, const char* name, int top, int height) {
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    section->setGeometry(0, top, kPanelWidth, height);
    section->setAutoFillBackground(true);
    return section;
}

StatusLamp* Lamp(QWidget* section, int top) {
    auto* lamp = new StatusLamp(section, kLampSize);
    lamp->move(kLampLeft, top + 2);
    return lamp;
}

// isVisibleTo asks whether the widget would show if its parent did, so the comparison also holds
// while the window is hidden, when isVisible would report false.
void SetVisible(QWidget& widget, bool visible) {
    if (widget.isVisibleTo(widget.parentWidget()) != visible) widget.setVisible(visible);
}

void SetColours(QWidget& widget, std::uint32_t background, std::uint32_t text) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, BgrColour(background));
    palette.setColor(QPalette::WindowText, BgrColour(text));
    widget.setPalette(palette);
}

}  // namespace

// A label made outside this helper is not in captions_ and needs its own call in ApplyColours, as
// LabelStream has.
QLabel* TMfStatusForm::Caption(QWidget* section, const char* text, int top) {
    auto* label = new QLabel(QString::fromLatin1(text), section);
    label->setGeometry(4, top, kLampLeft - 6, kRow);
    captions_.push_back(label);
    return label;
}

QLabel* TMfStatusForm::Value(QWidget* section, int left, int top, int width) {
    auto* label = new QLabel(section);
    label->setGeometry(left, top, width, kRow);
    values_.push_back(label);
    return label;
}

TMfStatusForm::TMfStatusForm(QWidget* parent, int top, int left, int stream, bool hasBitsync,
                             bool active, std::function<void(int)> resetLostFrames)
    : QFrame(parent),
      stream_(stream),
      active_(active),
      resetLostFrames_(std::move(resetLostFrames)) {
    setObjectName("MfStatusForm" + QString::number(stream));
    setFrameShape(QFrame::NoFrame);
    setToolTip("Multifunction card status");
    setAutoFillBackground(true);
    move(left, top);

    // y is the top of the next section: 44 + 44 + 222 + 28 pixels and a 2-pixel margin give a
    // height of 340 with a bit synchronizer, and 296 without one.
    int y = 0;
    PanelBitsync = Section(this, "PanelBitsync", y, kBitsyncHeight);
    Caption(PanelBitsync, "Bit Sync", 2);
    ShapeBitsyncStatus = Lamp(PanelBitsync, 2);
    LabelBitsyncStatus = Value(PanelBitsync, kValueLeft, 2, 118);
    LabelConfidence = Caption(PanelBitsync, "Confidence Lvl", 4 + kRow);
    // The panel's longest caption: as wide as its text, the gauge after it.
    const int gaugeLeft = std::max(
        kLampLeft, 4 + LabelConfidence->fontMetrics().horizontalAdvance(LabelConfidence->text()) + 4);
    LabelConfidence->resize(gaugeLeft - 4, kRow);
    GaugeBsConfidence = new QProgressBar(PanelBitsync);
    // The right edge stays at 226 however long the caption is: a 100-pixel text puts the gauge at
    // 108 with a width of 118.
    GaugeBsConfidence->setGeometry(gaugeLeft, 6 + kRow, kLampLeft + 134 - gaugeLeft, 14);
    GaugeBsConfidence->setRange(0, 100);
    GaugeBsConfidence->setTextVisible(false);
    // The section exists even without a bit synchronizer, so UpdateMfStatus can write to its
    // widgets; it is only hidden, and y stays put so the IRIG section moves up into its place.
    PanelBitsync->setVisible(hasBitsync);
    if (hasBitsync) y += kBitsyncHeight;

    PanelIrig = Section(this, "PanelIrig", y, kIrigHeight);
    Caption(PanelIrig, "IRIG", 2);
    ShapeIrigStatusMother = Lamp(PanelIrig, 2);
    LabelIrigStatusMother = Value(PanelIrig, kValueLeft, 2, 118);
    Caption(PanelIrig, "IRIG Time", 4 + kRow);
    LabelIrigTimeMother = Value(PanelIrig, kLampLeft, 4 + kRow);
    y += kIrigHeight;

    PanelDecom = Section(this, "PanelDecom", y, kDecomHeight);
    LabelStream = new QLabel(PanelDecom);
    LabelStream->setGeometry(4, 2, kLampLeft - 6, kRow);
    LabelStream->setText("(Stream " + QString::number(stream + 1).left(1) + ")");
    QFont bold = LabelStream->font();
    bold.setBold(true);
    LabelStream->setFont(bold);
    LabelDecomTime = Value(PanelDecom, kLampLeft, 2);
    Caption(PanelDecom, "Clock Rate", 2 + kRow);
    LabelDecomClockRate = Value(PanelDecom, kLampLeft, 2 + kRow);
    Caption(PanelDecom, "Clock", 2 + 2 * kRow);
    LabelDecomClock = Value(PanelDecom, kLampLeft, 2 + 2 * kRow);
    Caption(PanelDecom, "Minor Frame", 2 + 3 * kRow);
    ShapeMinorFrame = Lamp(PanelDecom, 2 + 3 * kRow);
    LabelMinorFrameStatus = Value(PanelDecom, kValueLeft, 2 + 3 * kRow, 118);
    LabelMajorFrameCaption = Caption(PanelDecom, "Major Frame ", 2 + 4 * kRow);
    ShapeMajorFrame = Lamp(PanelDecom, 2 + 4 * kRow);
    LabelMajorFrameStatus = Value(PanelDecom, kValueLeft, 2 + 4 * kRow, 118);
    struct Counter {
        const char* caption;
        QLabel* TMfStatusForm::*label;
    };
    // Pointers to members let one loop create the counter rows and still store each value label in
    // its named field, which UpdateMfStatus uses.
    static constexpr Counter kCounters[] = {
        {"Overflows (Krnl)", &TMfStatusForm::LabelDecomOvrFlowCountKrnl},
        {"Overflows (Dll)", &TMfStatusForm::LabelDecomOvrFlowCountDll},
        {"Lost Frames", &TMfStatusForm::LabelMissedFramesCount},
        {"Frame Counter", &TMfStatusForm::LabelDecomFrameCounter},
        {"Major Rate (Hz)", &TMfStatusForm::LabelDecomMajorFrameRate},
        {"Minor Rate (Hz)", &TMfStatusForm::LabelDecomMinorFrameRate},
    };
    // Rows 0 to 4 are taken above, so the counters start at 2 + 5 * 18 = 92 and the sixth sits at
    // 182, inside the section's 222.
    int row = 5;
    for (const Counter& counter : kCounters) {
        // These captions get more than the usual 86 pixels: 120 from left 4 ends at 124, just
        // before the values at 126.
        Caption(PanelDecom, counter.caption, 2 + row * kRow)->setFixedWidth(120);
        this->*counter.label = Value(PanelDecom, 126, 2 + row * kRow, 100);
        (this->*counter.label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ++row;
    }
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    for (QLabel* label :
         {LabelDecomOvrFlowCountKrnl, LabelDecomOvrFlowCountDll, LabelMissedFramesCount,
          LabelDecomFrameCounter, LabelDecomMajorFrameRate, LabelDecomMinorFrameRate}) {
        label->setFont(fixed);
    }
    y += kDecomHeight;

    PanelResetCtr = Section(this, "PanelResetCtr", y, kResetHeight);
    PanelResetCtr->setToolTip("Clear Lost Frame counter");
    ButtonResetCtr = new QPushButton("Reset Counter", PanelResetCtr);
    ButtonResetCtr->setGeometry(4, 2, kPanelWidth - 8, kResetHeight - 4);
    connect(ButtonResetCtr, &QPushButton::clicked, this, [this] { PanelResetCtrClick(); });
    y += kResetHeight;

    sections_ = {PanelBitsync, PanelIrig, PanelDecom, PanelResetCtr};
    setFixedSize(kPanelWidth, y + 2);
    if (!active) {
        // A stream that is not active shows grey.
        for (QWidget* widget : sections_) SetColours(*widget, kGreyPanel, 0);
        SetColours(*this, kGreyPanel, 0);
    }
}

void TMfStatusForm::UpdateMfStatus(const StatusPanelView& view) {
    ShowText(*LabelDecomTime, view.decomTime);
    SetVisible(*LabelMajorFrameStatus, view.majorVisible);
    SetVisible(*ShapeMajorFrame, view.majorVisible);
    SetVisible(*LabelMajorFrameCaption, view.majorVisible);
    ShowText(*LabelMajorFrameStatus, view.majorText);
    ShapeMajorFrame->SetColour(view.majorLamp);
    ShowText(*LabelMinorFrameStatus, view.minorText);
    ShapeMinorFrame->SetColour(view.minorLamp);
    ShowText(*LabelDecomClock, view.clockText);
    ShowText(*LabelDecomClockRate, view.clockRate);
    ShowText(*LabelDecomOvrFlowCountKrnl, view.overflowKernel);
    // Without a data-ready thread these two values disappear but their captions stay.
    SetVisible(*LabelDecomOvrFlowCountDll, view.dataReadyShown);
    SetVisible(*LabelMissedFramesCount, view.dataReadyShown);
    ShowText(*LabelDecomOvrFlowCountDll, view.overflowDll);
    ShowText(*LabelMissedFramesCount, view.missedFrames);
    ShowText(*LabelDecomFrameCounter, view.frameCounter);
    ShowText(*LabelDecomMajorFrameRate, view.majorFrameRate);
    ShowText(*LabelDecomMinorFrameRate, view.minorFrameRate);
    ShowText(*LabelBitsyncStatus, view.bitsyncText);
    ShapeBitsyncStatus->SetColour(view.bitsyncColour);
    SetVisible(*GaugeBsConfidence, view.confidenceVisible);
    SetVisible(*LabelConfidence, view.confidenceVisible);
    // A hidden gauge is left with its old value; the view that shows it again also brings the
    // current value and colour.
    if (view.confidenceVisible) {
        if (GaugeBsConfidence->value() != view.confidence.progress)
            GaugeBsConfidence->setValue(view.confidence.progress);
        // gaugeColour_ starts at 0xFFFFFFFF, which no 0x00BBGGRR colour equals, so the first
        // visible gauge sets its palette.
        if (gaugeColour_ != view.confidence.colour) {
            gaugeColour_ = view.confidence.colour;
            QPalette palette = GaugeBsConfidence->palette();
            palette.setColor(QPalette::Highlight, BgrColour(gaugeColour_));
            GaugeBsConfidence->setPalette(palette);
        }
    }
    ShowText(*LabelIrigStatusMother, view.irigText);
    ShapeIrigStatusMother->SetColour(view.irigColour);
    ShowText(*LabelIrigTimeMother, view.irigTime);
}

// An inactive stream keeps its grey background whatever colours the options give, while its text
// colours still follow them.
void TMfStatusForm::ApplyColours(const StatusColours& given) {
    StatusColours colours = given;
    if (!active_) colours.background = kGreyPanel;
    SetColours(*this, colours.background, colours.caption);
    for (QWidget* section : sections_) SetColours(*section, colours.background, colours.caption);
    for (QLabel* label : captions_) SetColours(*label, colours.background, colours.caption);
    for (QLabel* label : values_) SetColours(*label, colours.background, colours.value);
    // Adding 16 raises the lowest byte, red: the default caption 0x000040 becomes 0x000050,
    // setting the stream's title slightly apart.
    SetColours(*LabelStream, colours.background, colours.caption + 16);
    // Base is changed on the current palette, so the Highlight colour set by UpdateMfStatus
    // survives, and the reverse holds there.
    QPalette palette = GaugeBsConfidence->palette();
    palette.setColor(QPalette::Base, BgrColour(colours.gauge));
    GaugeBsConfidence->setPalette(palette);
}

// With an empty function the click does nothing; the count on screen changes only when a later
// view brings a new one.
void TMfStatusForm::PanelResetCtrClick() {
    if (resetLostFrames_) resetLostFrames_(stream_);
}

}  // namespace screens::status
