#pragma once

// The BERT window (`TBertMmiDlg`, "Orva BERT (Decom 1)"): the bit-error-rate
// test of stream 0. It sets the card's tester up, reads it once a second,
// averages, judges against two thresholds, draws the strip chart, keeps the
// history log, drives the pattern's source (the simulator, the bit
// synchronizer or the Wend demodulator) and keeps its settings in
// "OrvaBert.Cfg" and named BERT files.
//
// Threads: the window's state lives on the GUI thread. Every card call runs
// on the window's card link (BertCardLink.h) with a copy of the setup it
// needs; its results come back to the GUI thread. While a setup change is
// on its way the timers skip their work (the busy count).

#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/monitor/bert/BertCardLink.h"
#include "screens/monitor/bert/BertRules.h"
#include "screens/monitor/bert/BertSettingsFile.h"
#include "screens/monitor/bert/BertStrip.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/WendRecords.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTimer;

namespace core::cards {
class progcardclass;
struct StreamBlock;
}  // namespace core::cards

namespace screens {
class StatusLamp;
}

namespace screens::bert {

class TBertLargeDisplayForm;
class TBertStripPanel;

// The names the options give the inputs.
struct BertInputNames {
    std::array<std::string, kInputSourceCount> decom;  // BERT input sources 0-5
    std::array<std::string, 12> bitsync;               // bit-synchronizer inputs 0-11
};

// The window's setup as a card call takes it into the stream.
struct BertCardSetup {
    setup::BertSettings bert{};
    std::int32_t premodFilter = 0;
    std::int32_t deviation = 0;
    setup::BitsyncSetupRecord bitsync{};
    setup::WendSetupRecord wend{};
};

// A card call's outcome, for the GUI thread.
struct BertCardResult {
    setup::BertSettings stats{};  // the block's settings after the call
    bool simulatorHeld = true;
    bool readingTaken = false;  // the one-second read gave a new reading
    bool bitsyncRead = false;   // `bitsync` holds what the card has
    setup::BitsyncSetupRecord bitsync{};
    bool bitsyncFailed = false;
    bool wendFailed = false;
    std::int32_t bitsyncStatus = 0;
    setup::WendStatusRecord wendStatus{};
};

class TBertMmiDlg : public QWidget {
    Q_OBJECT

  public:
    TBertMmiDlg(QWidget* owner, core::cards::progcardclass& cards, BertInputNames names);
    ~TBertMmiDlg() override;

    // Reads the settings, applies the whole setup and shows the window.
    void InitBertDialog();
    // Writes the settings file (and the current named file, when one is set)
    // and frees the large display. The main window calls it before the
    // window goes, at every close.
    void FormCloseQuery();
    // Runs when the operator closes the window.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }
    // The program is closing: the timers do nothing more.
    void SetShuttingDown() { shuttingDown_ = true; }
    // The main window ends the window (after FormCloseQuery): its timers and
    // card calls stop at once, and it is freed now or, while one of its boxes
    // is up (whose nested loop ran this), once that box has returned.
    void EndAndFree();
    bool Ended() const { return ended_; }
    bool ShowsABox() const { return boxDepth_ != 0; }

    // Operator actions (menus, labels, buttons).
    void InputSourceClick(int item);
    void OutputCodeClick(int item);
    void DataPolarityClick(int item);
    void ClockPolarityClick(int item);
    void PatternClick(int item);
    void CheckBoxForcedErrorClick();
    void BitRateClick();
    void PremodFilterClick(int item);
    void ThresholdClick(bool green);
    void StripLimitClick(bool maximum);
    void StripScaleClick(bool doLog);
    void StripOrientationClick(bool minTop);
    void AveragePeriodClick(int seconds);
    void ButtonResetCounterClick();
    void MaxHistoryClick(int item);
    void ButtonPauseClick();
    void ButtonClearHistoryClick();
    void ButtonSaveHistoryClick();
    void ButtonAddTextClick();
    void ButtonLargeDisplayClick();
    void ButtonSimStartClick();
    void DeviationScrollChange(int position);
    void FileSaveClick();
    void FileSaveAsClick();
    void FileRecallClick();
    // The bit synchronizer's panel.
    void BitsyncChoiceClick(int field, int item);
    void BitsyncBitRateClick();
    void CheckBoxFilterClick();
    // The Wend demodulator's panel.
    void WendChoiceClick(int field, int item);
    void WendToggleClick(int field);
    void WendBitRateClick();
    void WendResetClick();

    // For tests: delivers finished card calls and runs the timers' work.
    void DeliverCardResults();
    void TimerDataTimer();
    void Timer100Timer();
    int Busy() const { return busy_; }
    bool CardCallsOutstanding() const { return link_ && link_->Outstanding() > 0; }
    const setup::BertSettings& Settings() const { return content_.bert; }
    const BertFileContent& Content() const { return content_; }
    const HistoryLog& History() const { return history_; }
    const StripRing& Strip() const { return strip_; }
    bool Edited() const { return edited_; }
    bool SimulatorRunning() const { return simRunning_; }
    TBertLargeDisplayForm* LargeDisplay() const { return largeDisplay_; }
    const std::string& SettingsPath() const { return settingsPath_; }

    QMenuBar* MenuBar = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* LabelInputSource = nullptr;
    QLabel* LabelOutputCode = nullptr;
    QLabel* LabelDataPolarity = nullptr;
    QLabel* LabelClockPolarity = nullptr;
    QLabel* LabelPattern = nullptr;
    QLabel* LabelBitRate = nullptr;
    QCheckBox* CheckBoxForcedError = nullptr;
    QLabel* LabelPremodFilter = nullptr;
    QLabel* LabelDeviation = nullptr;
    QScrollBar* ScrollBarDeviation = nullptr;
    QPushButton* ButtonSimStart = nullptr;
    QLabel* LabelSimRunning = nullptr;
    QLabel* LabelAvgBer = nullptr;
    QLabel* LabelAvgErrors = nullptr;
    QLabel* LabelAvgClock = nullptr;
    QLabel* LabelCurBer = nullptr;
    QLabel* LabelCurErrors = nullptr;
    QLabel* LabelCurClock = nullptr;
    QLabel* LabelAccumulated = nullptr;
    QLabel* LabelPeakBer = nullptr;
    QLabel* LabelSyncValid = nullptr;
    QLabel* LabelClockOverflow = nullptr;
    QLabel* LabelWasOutOfSync = nullptr;
    StatusLamp* ShapeBertStatus = nullptr;
    StatusLamp* ShapeSyncValid = nullptr;
    StatusLamp* ShapeClockOverflow = nullptr;
    StatusLamp* ShapeWasOutOfSync = nullptr;
    QPushButton* ButtonResetCounter = nullptr;
    QPushButton* ButtonLargeDisplay = nullptr;
    QLabel* LabelAvgPeriod = nullptr;
    TBertStripPanel* PanelStrip = nullptr;
    QPlainTextEdit* MemoHistory = nullptr;
    QPushButton* ButtonPause = nullptr;
    QPushButton* ButtonClearHistory = nullptr;
    QPushButton* ButtonSaveHistory = nullptr;
    QPushButton* ButtonAddText = nullptr;
    QLineEdit* EditAddText = nullptr;
    QWidget* PanelBitsync = nullptr;
    StatusLamp* ShapeBitsyncStatus = nullptr;
    QLabel* LabelBitsyncStatus = nullptr;
    QLabel* LabelBitsyncSetup = nullptr;
    QCheckBox* CheckBoxFilter = nullptr;
    QWidget* PanelWend = nullptr;
    std::array<StatusLamp*, 4> ShapeWend{};  // quality good, locked, present, saturation
    QLabel* LabelWendSetup = nullptr;
    QMenu* MenuFile = nullptr;
    QMenu* MenuBitsync = nullptr;
    QMenu* MenuWend = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Choice {
        QMenu* menu = nullptr;
        QActionGroup* group = nullptr;
    };

    void BuildForm();
    void BuildMenus();
    // The daughter card's panels and menus (BertSourcePanels.cpp).
    QWidget* BuildBitsyncPanel();
    QWidget* BuildWendPanel();
    void BuildBitsyncMenus(QMenu* menu);
    void BuildWendMenus(QMenu* menu);
    // "Enter Bit Rate" for the daughter card's `rate`, which the tester's follows.
    void DaughterBitRateClick(std::uint32_t& rate, std::uint32_t highest, std::uint32_t lowest);
    Choice AddChoice(QMenu* parent, const QString& title, const std::vector<std::string>& names,
                     std::function<void(int)> click);
    void CheckChoice(const Choice& choice, std::int64_t item);

    // Setup changed: history cleared, displays refreshed, edited, caption.
    void SetupChanged();
    // A change of what the window shows and saves, the history kept.
    void DisplayChanged();
    void RefreshSetupDisplay();
    void RefreshResults();
    void RefreshStrip();
    void RefreshBitsyncPanel();
    void RefreshWendPanel();
    void UpdateCaption();
    void AddHistoryLine(const std::string& line);
    void ClearHistory();
    void RebuildLegend();
    // The daughter card's last status on the large display.
    void ShowDeviceOnLargeDisplay();

    // Card calls.
    using CardJob = std::function<void(core::cards::progcardclass&, core::cards::StreamBlock&,
                                       const BertCardSetup&, BertCardResult&)>;
    // What of the window's setup a card call takes into the stream first.
    // The daughter card's records only with the call that loads them, so
    // they never hold what the card was not sent.
    enum class Taken { Nothing, Tester, TesterAndDaughter };
    // A setup change: the tester's setup goes with it; the timers wait.
    void PostSetup(CardJob job, std::function<void(const BertCardResult&)> done = {},
                   Taken taken = Taken::Tester);
    void Post(CardJob job, std::function<void(const BertCardResult&)> done, bool busy, Taken taken);
    BertCardSetup CardSetup() const;
    // The whole setup (ApplyBertSetup); the averages start again. With
    // `bitsyncFromCard` a bit synchronizer that keeps its own setup (the
    // Tarn) first gives the window its setup.
    void ApplyBertSetup(bool bitsyncFromCard = false);
    // Both polarities to the tester.
    void SendPolarity();
    void TakeResult(const BertCardResult& result);
    void ReadingArrived(const BertCardResult& result);
    void StatusArrived(const BertCardResult& result);

    // Settings files.
    BertFileStream FileStream() const;
    void SaveSettings();
    bool WriteFile(const std::string& path);
    // Writes the current file, then the settings naming it; a failed write
    // keeps the edit mark (the writer logs why).
    bool SaveCurrentFile();

    // Shows a box (`show` returns its answer). A box's nested loop can run
    // the main window's end of this window: after it the caller checks
    // ended_ and returns at once, and the window is freed later.
    template <class Show>
    auto InBox(Show show) {
        const BoxScope scope(*this);
        return show();
    }
    struct BoxScope {
        explicit BoxScope(TBertMmiDlg& window) : window_(window) { ++window_.boxDepth_; }
        ~BoxScope() {
            if (--window_.boxDepth_ == 0 && window_.ended_) window_.deleteLater();
        }
        BoxScope(const BoxScope&) = delete;
        BoxScope& operator=(const BoxScope&) = delete;
        TBertMmiDlg& window_;
    };

    // A value prompt for a threshold or strip limit, which takes the answer
    // held to 0..0.5; false when the answer was no number (nothing changes).
    bool PromptLimit(const char* prompt, double& limit);

    core::cards::progcardclass& cards_;
    core::cards::StreamBlock* block_;
    BertInputNames names_;
    bool hasBitsync_ = false;
    bool hasWend_ = false;
    bool extendedPatterns_ = false;
    std::int32_t filterCount_ = 1;
    std::array<double, 16> filterCorners_{};

    // The window's copy of the setup and results (GUI thread).
    BertFileContent content_;
    setup::WendSetupRecord wend_{};
    setup::WendStatusRecord wendStatus_{};
    std::int32_t bitsyncStatus_ = 5;
    bool simRunning_ = false;
    AveragingRing averages_;
    StripRing strip_;
    HistoryLog history_;
    SyncLossLatch syncLatch_;
    std::uint32_t syncLamp_ = kLime;
    std::uint32_t overflowLamp_ = kLime;

    int busy_ = 0;
    bool readingOutstanding_ = false;
    bool statusOutstanding_ = false;
    bool displaying_ = false;  // re-entry guard of the setup display
    bool edited_ = false;
    bool shuttingDown_ = false;
    bool closeQueried_ = false;
    bool ended_ = false;
    int boxDepth_ = 0;
    std::string settingsPath_;
    std::function<void()> closed_;

    std::vector<Choice> choices_;
    Choice inputChoice_, outputChoice_, dataPolarityChoice_, clockPolarityChoice_, patternChoice_,
        premodChoice_, periodChoice_, historyChoice_;
    std::array<Choice, 5> bitsyncChoices_{};
    std::array<Choice, 5> wendChoices_{};
    std::array<QAction*, 3> wendToggles_{};
    QAction* ActionLog10 = nullptr;
    QAction* ActionLinear = nullptr;
    QAction* ActionTop = nullptr;
    QAction* ActionBottom = nullptr;
    TBertLargeDisplayForm* largeDisplay_ = nullptr;
    QTimer* TimerData = nullptr;
    QTimer* Timer100 = nullptr;
    QTimer* TimerDeliver = nullptr;
    // Last: it joins its thread first, before anything a job uses goes.
    std::unique_ptr<BertCardLink> link_;
    // The link's thread only: when the tester was last read.
    std::chrono::steady_clock::time_point lastReading_{};
};

}  // namespace screens::bert
