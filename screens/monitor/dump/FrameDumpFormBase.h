#pragma once

// What the serial and the frames-per-interrupt dump windows share (they are
// one design): the panels, grids, menus and handlers, the frame buffer and
// its capture, the watch list and its file, the snapshot and the hard copy.
// The capture is attached to the stream's data-ready thread while the
// window is shown (docs/screens/frame-dump.md). GUI thread only.

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <array>
#include <memory>
#include <string>

#include "screens/monitor/dump/DumpProgram.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/FrameGridModels.h"
#include "screens/monitor/dump/WatchList.h"

namespace screens::dump {

class FrameDumpFormBase : public QMainWindow {
    Q_OBJECT
  public:
    ~FrameDumpFormBase() override;

    int Stream() const { return stream_; }
    bool Fpi() const { return fpi_; }
    const DumpFrameBuffer& Buffer() const { return buffer_; }
    const WatchList& Watches() const { return watches_; }
    const GridSource& Source() const { return source_; }
    FrameGridModel* FrameModel() const { return frameModel_; }
    QuickListModel* QuickModel() const { return quickModel_; }

    // `RefreshSerialDump` / `RefreshFpiDump`: the 50 ms dump timer's refresh.
    virtual void RefreshDump();
    // `ResetSerialDumpGrids` / `ResetFpiDumpGrids`.
    virtual void ResetDumpGrids();
    // "Flush Buffer", and the card client's flush of the stream's buffers:
    // the grids show the zeroed buffer at once.
    void ZeroFrameBuffer();
    // `ApplySerialDumpColors` / `ApplyFpiDumpColors`.
    void ApplyDumpColors();
    // The live values the update thread computed, for the status labels.
    void SetLiveStatus(const DumpLiveStatus& status) { live_ = status; }

    // Handlers, under the names the system knows them by.
    void ButtonPauseFrameClick() {}
    void ButtonPauseQuickClick() {}
    void ButtonFlushBufferClick();
    void PanelResetClick();
    void GridFrameDataDblClick(const QModelIndex& cell);
    void GridFrameDataTitleDblClick(int section);
    // A typed entry of the quick-look list for a row; true when taken.
    bool GridQuickDataTyped(int row, const std::string& text);
    void GridQuickDataDelete();
    void MenuSaveClick();
    void MenuSaveAsClick();
    void MenuRecallClick();
    void MenuFrameRadixClick(std::uint32_t radix);
    void MenuQuickRadixClick(std::uint32_t radix);
    void MenuEraseClick();
    void MenuHardcopyClick();
    void MenuSnapFileClick();

    QWidget *PanelSerialData, *PanelQuickData, *PanelHwSetup, *PanelStatusInfo;
    QPushButton *ButtonPauseFrame, *ButtonFlushBuffer, *ButtonPauseQuick, *PanelReset;
    QTableView *GridFrameData, *GridQuickData;
    QLabel *LabelQuickFilename, *LabelCwl, *LabelWpf, *LabelNumSf, *LabelSfidWordNum, *LabelSfidMsb,
        *LabelSfidCountsFrom, *LabelMinorFrameRateHz, *LabelFpi, *LabelCardMode, *LabelDataValid,
        *LabelDrdyCounter, *LabelStreamTime, *LabelFramesMissed;
    std::array<QAction*, 4> MenuFrameRadix{};
    std::array<QAction*, 4> MenuQuickRadix{};

  protected:
    // `stream` from 0. The serial window's capture feeds an analysis engine
    // that lives as long as the window (its analysis window comes and goes).
    FrameDumpFormBase(DumpProgram& program, int stream, bool fpi);
    analysis::PcmAnalysis* Engine() const { return engine_.get(); }
    // The status panel's layout, for the serial window's analysis button.
    void AddStatusWidget(QWidget* widget);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The quick-look grid's keys: Delete erases the selected row's item.
    // The frame grid's double clicks outside its cells: the click.
    bool eventFilter(QObject* watched, QEvent* event) override;

    DumpProgram& program_;

  private:
    void BuildPanels();
    void BuildMenus();
    void RefreshLabels();
    void RefreshGrids();
    bool ShapeChanged() const;
    bool OutsideFrameCells(const QObject* area, QPoint at) const;
    void ReportCaptureOverflow();
    void ShowRadixChecks();
    void Detach();
    std::string DumpFolder() const;

    const int stream_;
    const bool fpi_;
    DumpFrameBuffer buffer_;
    std::unique_ptr<analysis::PcmAnalysis> engine_;
    std::unique_ptr<FrameCaptureBase> capture_;
    bool attached_ = false;
    GridSource source_;
    WatchList watches_;
    FrameGridModel* frameModel_ = nullptr;
    QuickListModel* quickModel_ = nullptr;
    DumpLiveStatus live_;
    std::string watchFileName_;
    int hardcopyNumber_ = 0;
    std::int32_t firstFrameSeen_ = 0;
    int lastKey_ = 0;  // of the last key pressed on the quick-look grid
};

}  // namespace screens::dump
