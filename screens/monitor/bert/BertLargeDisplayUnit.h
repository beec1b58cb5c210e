#pragma once

// The BERT window's large display (`TBertLargeDisplayForm`, "BERT STATUS"):
// the results in large type, the status, sync and overflow lamps, "Reset
// Counter", and the bit synchronizer's lamp or, for a stream with a Wend
// demodulator, the "Wend Status" panel.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "screens/monitor/bert/BertRules.h"

class QLabel;
class QPushButton;

namespace screens {
class StatusLamp;
}

namespace screens::bert {

inline constexpr char kLargeDisplayCaption[] = "BERT STATUS";

class TBertLargeDisplayForm : public QWidget {
    Q_OBJECT

  public:
    TBertLargeDisplayForm(QWidget* owner, bool wendPanel, std::function<void()> resetCounter);

    // The results and the three lamps' colours.
    void ShowResults(const ResultTexts& texts, std::uint32_t status, std::uint32_t sync,
                     std::uint32_t overflow);
    void ShowBitsync(std::uint32_t colour, const char* text);
    void SetLegend(const QString& legend);

    QLabel* LabelAvgBer = nullptr;
    QLabel* LabelCurBer = nullptr;
    QLabel* LabelAvgErrors = nullptr;
    QLabel* LabelCurErrors = nullptr;
    QLabel* LabelAvgClock = nullptr;
    QLabel* LabelCurClock = nullptr;
    QLabel* LabelAccumulated = nullptr;
    QLabel* LabelPeakBer = nullptr;
    QLabel* LabelSyncValid = nullptr;
    QLabel* LabelClockOverflow = nullptr;
    StatusLamp* ShapeBertStatus = nullptr;
    StatusLamp* ShapeSyncValid = nullptr;
    StatusLamp* ShapeClockOverflow = nullptr;
    QWidget* PanelBitsync = nullptr;
    StatusLamp* ShapeBitsyncStatus = nullptr;
    QLabel* LabelBitsyncStatus = nullptr;
    QPushButton* ButtonResetCounter = nullptr;
};

}  // namespace screens::bert
