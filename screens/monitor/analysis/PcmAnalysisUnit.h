#pragma once

// `TPcmAnalysisForm`: the PCM analysis window of a stream, opened from its
// serial dump window. A skin over the engine (PcmAnalysis), which the dump
// window's capture owns and feeds on the data-ready thread: this window
// only sets it up, acts on it and shows what it publishes. The dump window
// makes it once and opens and closes it over the engine; it is never
// destroyed under one of its own handlers (a prompt's or a box's nested
// event loop can run a grid reset that closes it). GUI thread only.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "screens/monitor/analysis/PcmAnalysis.h"

namespace screens::analysis {

// The window message the window sends its owner when it is reset: the
// owner resets the stream's lost-frame count.
inline constexpr int kAnalysisResetMessage = 40000;

class TPcmAnalysisForm : public QWidget {
    Q_OBJECT
  public:
    // `owner` gets message 40000 (a posted event of that type); `stream`
    // counts from 1 in the caption. `commandRuns` is told when a handler
    // starts (true) and ends (false) a nested event loop (a prompt, a
    // dialog, a box), so that the program's close waits for it.
    TPcmAnalysisForm(QWidget* owner, PcmAnalysis& engine, int stream,
                     std::function<void(bool)> commandRuns = {});
    ~TPcmAnalysisForm() override;

    // The window's constructor of the system: the engine set up with the
    // frame format and the CRC settings; it becomes active at the show.
    void Open(const FrameFormat& format, const CrcSettings& settings);
    // Closed: the engine stops (once a frame in progress has ended), the
    // window hides. Its settings stay readable.
    void Close();
    bool IsOpen() const { return open_; }

    // The displays, from what the engine publishes; log entries into the memo.
    void Refresh();
    CrcSettings Settings() const { return engine_.Settings(); }
    const AnalysisMemo& Memo() const { return memo_; }

    // The operator's actions, under the names the system knows them by.
    void RadioButtonNoneClick();
    void RadioButtonCrc16Click();
    void RadioButtonCrc32Click();
    void CheckBoxCharStrClick();
    void CheckBoxPcmCrcWordsClick();
    void ButtonCrcWordStartClick();
    void ButtonCrcFillValueClick();
    void ButtonCrcResetClick();
    void ButtonAnalysisResetClick();
    void ButtonClearLogClick();
    void ButtonSaveToFileClick();
    void SpeedButtonLoggingClick();

    QRadioButton *RadioButtonNone, *RadioButtonCrc16, *RadioButtonCrc32;
    QCheckBox *CheckBoxCharStr, *CheckBoxPcmCrcWords;
    QPushButton *ButtonCrcWordStart, *ButtonCrcFillValue, *ButtonCrcReset, *ButtonAnalysisReset,
        *ButtonClearLog, *ButtonSaveToFile, *SpeedButtonLogging;
    QWidget *PanelCrcResult, *PanelCrcProperties;
    QLabel *LabelWpf, *LabelCwl, *LabelFpi, *LabelNumSf, *LabelProcessed, *LabelMinorFrameRate,
        *LabelFrameTime, *LabelDensity, *LabelFramesLost, *LabelCrcErrors, *LabelCrcBer,
        *LabelPeakBer, *LabelElapsed, *LabelCrcType, *LabelWordStart, *LabelWordStop,
        *LabelFillValue;
    QPlainTextEdit* MemoLog;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // An action runs only while open, active and not refreshing.
    bool ActionAllowed() const;
    // Counts a handler's nested event loop for the program's close.
    class NestedLoop;
    void DrainLog();
    // A change of the CRC check when an action may run; the boxes and the
    // displays follow whether it ran or not.
    template <class Change>
    void ChangeCrc(Change change);
    void ShowSettings();

    QWidget* owner_;
    PcmAnalysis& engine_;
    AnalysisMemo memo_;
    std::string lastSavedName_;
    std::function<void(bool)> commandRuns_;
    bool open_ = false;
    bool activated_ = false;
    bool refreshing_ = false;
    bool showingFullBox_ = false;
};

}  // namespace screens::analysis
