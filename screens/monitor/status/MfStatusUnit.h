#pragma once

// One stream's status panel (`TMfStatusForm`): its bit synchronizer with
// the confidence gauge, its IRIG reader, its decommutator's lock, clock,
// counters and rates, and "Reset Counter". The panel only shows views
// computed elsewhere (StatusPanelView.h).

#include <QFrame>
#include <cstdint>
#include <functional>
#include <vector>

#include "screens/monitor/status/StatusPanelView.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace screens {
class StatusLamp;
}

namespace screens::status {

// The options' colours of the status windows, 0x00BBGGRR.
struct StatusColours {
    std::uint32_t background = 0xFF8080;
    std::uint32_t caption = 0x000040;
    std::uint32_t value = 0x000000;
    std::uint32_t gauge = 0x000000;
};

inline constexpr int kPanelWidth = 232;

class TMfStatusForm : public QFrame {
    Q_OBJECT

  public:
    // `resetLostFrames` clears the stream's lost-frame count ("Reset Counter").
    TMfStatusForm(QWidget* parent, int top, int left, int stream, bool hasBitsync, bool active,
                  std::function<void(int)> resetLostFrames);

    int Stream() const { return stream_; }
    // UpdateMfStatus: shows the view; a label whose text did not change is not touched.
    void UpdateMfStatus(const StatusPanelView& view);
    void ApplyColours(const StatusColours& colours);
    void PanelResetCtrClick();

    QLabel* LabelStream = nullptr;
    QLabel* LabelDecomTime = nullptr;
    QLabel* LabelDecomClockRate = nullptr;
    QLabel* LabelDecomClock = nullptr;
    QLabel* LabelMinorFrameStatus = nullptr;
    QLabel* LabelMajorFrameStatus = nullptr;
    QLabel* LabelMajorFrameCaption = nullptr;
    StatusLamp* ShapeMinorFrame = nullptr;
    StatusLamp* ShapeMajorFrame = nullptr;
    QLabel* LabelDecomOvrFlowCountKrnl = nullptr;
    QLabel* LabelDecomOvrFlowCountDll = nullptr;
    QLabel* LabelMissedFramesCount = nullptr;
    QLabel* LabelDecomFrameCounter = nullptr;
    QLabel* LabelDecomMajorFrameRate = nullptr;
    QLabel* LabelDecomMinorFrameRate = nullptr;
    QWidget* PanelBitsync = nullptr;
    QLabel* LabelBitsyncStatus = nullptr;
    StatusLamp* ShapeBitsyncStatus = nullptr;
    QLabel* LabelConfidence = nullptr;
    QProgressBar* GaugeBsConfidence = nullptr;
    QWidget* PanelIrig = nullptr;
    QLabel* LabelIrigStatusMother = nullptr;
    StatusLamp* ShapeIrigStatusMother = nullptr;
    QLabel* LabelIrigTimeMother = nullptr;
    QWidget* PanelDecom = nullptr;
    QWidget* PanelResetCtr = nullptr;
    QPushButton* ButtonResetCtr = nullptr;

  private:
    QLabel* Caption(QWidget* section, const char* text, int top);
    QLabel* Value(QWidget* section, int left, int top, int width = 140);

    int stream_;
    bool active_;
    std::function<void(int)> resetLostFrames_;
    std::vector<QLabel*> captions_;
    std::vector<QLabel*> values_;
    std::vector<QWidget*> sections_;
    std::uint32_t gaugeColour_ = 0xFFFFFFFF;
};

}  // namespace screens::status
