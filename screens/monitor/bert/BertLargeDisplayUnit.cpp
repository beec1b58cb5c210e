/*
 * Builds a separate window that shows texts and lamp colours worked out by its caller and keeps no
 * measurement state of its own. The constructor creates the labels and lamps once; ShowResults,
 * ShowBitsync and SetLegend then write into them, so a value stays on view until the next call.
 * The reset button only runs the callback handed in, which leaves the counters with the owner.
 */
#include "screens/monitor/bert/BertLargeDisplayUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::bert {
namespace {

constexpr int kLargePoints = 20;
constexpr int kLargeLamp = 28;

// The parent owns the label, so callers keep a plain pointer. The minimum width keeps a column
// from shrinking below 180 pixels when a text is short.
QLabel* LargeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(kLargePoints);
    font.setBold(true);
    label->setFont(font);
    label->setMinimumWidth(180);
    return label;
}

}  // namespace

TBertLargeDisplayForm::TBertLargeDisplayForm(QWidget* owner, bool wendPanel,
                                             std::function<void()> resetCounter)
    : QWidget(owner, Qt::Window) {
    setObjectName("BertLargeDisplayForm");
    setWindowTitle(kLargeDisplayCaption);
    auto* grid = new QGridLayout;
    // Pairs a caption with pointers to the two members that receive its labels, so the loop below
    // can both create a label and store it in the right field.
    struct Row {
        const char* caption;
        QLabel* TBertLargeDisplayForm::*average;
        QLabel* TBertLargeDisplayForm::*current;
    };
    static constexpr Row kRows[] = {
        {"BER", &TBertLargeDisplayForm::LabelAvgBer, &TBertLargeDisplayForm::LabelCurBer},
        {"Errors", &TBertLargeDisplayForm::LabelAvgErrors, &TBertLargeDisplayForm::LabelCurErrors},
        {"Mbps", &TBertLargeDisplayForm::LabelAvgClock, &TBertLargeDisplayForm::LabelCurClock},
    };
    grid->addWidget(new QLabel("Average", this), 0, 1);
    grid->addWidget(new QLabel("Current", this), 0, 2);
    int row = 1;
    for (const Row& r : kRows) {
        grid->addWidget(new QLabel(r.caption, this), row, 0);
        this->*r.average = LargeLabel(this, "LargeAverage");
        this->*r.current = LargeLabel(this, "LargeCurrent");
        grid->addWidget(this->*r.average, row, 1);
        grid->addWidget(this->*r.current, row, 2);
        // Starts at 1 below the column titles and is 4 after the three table rows, so Accumulated
        // Errors lands in row 4 and Peak BER in row 5.
        ++row;
    }
    grid->addWidget(new QLabel("Accumulated Errors", this), row, 0);
    LabelAccumulated = LargeLabel(this, "LabelAccumulated");
    grid->addWidget(LabelAccumulated, row++, 1);
    grid->addWidget(new QLabel("Peak BER", this), row, 0);
    LabelPeakBer = LargeLabel(this, "LabelPeakBer");
    grid->addWidget(LabelPeakBer, row++, 1);

    auto* lamps = new QHBoxLayout;
    ShapeBertStatus = new StatusLamp(this, kLargeLamp);
    // This is the starting tooltip; SetLegend replaces it.
    ShapeBertStatus->setToolTip(kLargeDisplayLegend);
    lamps->addWidget(new QLabel("Status", this));
    lamps->addWidget(ShapeBertStatus);
    ShapeSyncValid = new StatusLamp(this, kLargeLamp);
    LabelSyncValid = LargeLabel(this, "LabelSyncValid");
    lamps->addWidget(new QLabel("Sync Valid", this));
    lamps->addWidget(ShapeSyncValid);
    lamps->addWidget(LabelSyncValid);
    ShapeClockOverflow = new StatusLamp(this, kLargeLamp);
    LabelClockOverflow = LargeLabel(this, "LabelClockOverflow");
    lamps->addWidget(new QLabel("Clock Overflow", this));
    lamps->addWidget(ShapeClockOverflow);
    lamps->addWidget(LabelClockOverflow);

    // wendPanel changes only the title here: the same lamp and label serve either device through
    // ShowBitsync. Both are children of the group box, so hiding PanelBitsync hides them as well.
    auto* device = new QGroupBox(wendPanel ? "Wend Status" : "Bitsync Status", this);
    PanelBitsync = device;
    auto* deviceRow = new QHBoxLayout(device);
    ShapeBitsyncStatus = new StatusLamp(device, kLargeLamp);
    ShapeBitsyncStatus->setToolTip(kBitsyncLampHint);
    LabelBitsyncStatus = LargeLabel(device, "LabelBitsyncStatus");
    deviceRow->addWidget(ShapeBitsyncStatus);
    deviceRow->addWidget(LabelBitsyncStatus);

    ButtonResetCounter = new QPushButton("Reset Counter", this);
    // With this form as the context object, Qt drops the connection when the form is destroyed.
    connect(ButtonResetCounter, &QPushButton::clicked, this, std::move(resetCounter));

    // The grid and the lamp row were made without a parent; adding them here hands them to the
    // form's layout, which then owns them.
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(lamps);
    column->addWidget(device);
    column->addWidget(ButtonResetCounter);
}

// The colours come in ready made, separate from the texts, so the caller must pass values that
// belong to the same reading.
void TBertLargeDisplayForm::ShowResults(const ResultTexts& t, std::uint32_t status,
                                        std::uint32_t sync, std::uint32_t overflow) {
    ShowText(*LabelAvgBer, t.avgBer);
    ShowText(*LabelCurBer, t.curBer);
    ShowText(*LabelAvgErrors, t.avgErrors);
    ShowText(*LabelCurErrors, t.curErrors);
    ShowText(*LabelAvgClock, t.avgClock);
    ShowText(*LabelCurClock, t.curClock);
    ShowText(*LabelAccumulated, t.accumulated);
    ShowText(*LabelPeakBer, t.peakBer);
    ShowText(*LabelSyncValid, t.syncValid);
    ShowText(*LabelClockOverflow, t.clockOverflow);
    ShapeBertStatus->SetColour(status);
    ShapeSyncValid->SetColour(sync);
    ShapeClockOverflow->SetColour(overflow);
}

void TBertLargeDisplayForm::ShowBitsync(std::uint32_t colour, const char* text) {
    ShapeBitsyncStatus->SetColour(colour);
    ShowText(*LabelBitsyncStatus, text);
}

void TBertLargeDisplayForm::SetLegend(const QString& legend) {
    ShapeBertStatus->setToolTip(legend);
}

}  // namespace screens::bert
