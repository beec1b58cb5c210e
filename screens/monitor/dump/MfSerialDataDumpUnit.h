#pragma once

// `TMfSerialDataDumpForm`: a stream's serial dump window, one whole major
// frame, each captured minor frame in the row of its minor-frame counter.
// It opens the stream's PCM analysis window, whose engine its capture
// feeds, and takes window message 40000 (the analysis window's reset).

#include <QPushButton>
#include <memory>

#include "screens/monitor/dump/FrameDumpFormBase.h"

namespace screens::analysis {
class TPcmAnalysisForm;
}

namespace screens::dump {

class TMfSerialDataDumpForm final : public FrameDumpFormBase {
    Q_OBJECT
  public:
    TMfSerialDataDumpForm(DumpProgram& program, int stream);
    ~TMfSerialDataDumpForm() override;

    void RefreshDump() override;       // RefreshSerialDump
    void ResetDumpGrids() override;    // ResetSerialDumpGrids
    // Its place, visibility and CRC settings into the main window's slots.
    void StorePcmAnalysisSettings();
    void SpeedButtonAnalClick();
    // The reset panel's work, as message 40000 asks it.
    void ResetLostFrameCount() { PanelResetClick(); }

    // The analysis window while it is open, else null.
    analysis::TPcmAnalysisForm* AnalysisForm() const;
    QPushButton* SpeedButtonAnal;

  protected:
    bool event(QEvent* event) override;
    // Closed or hidden by the program: its analysis window closes too (it
    // would get no more frames). A minimised window keeps it.
    void hideEvent(QHideEvent* event) override;

  private:
    void OpenAnalysis();
    // Its settings back to the main window (not its visibility), then gone.
    void CloseAnalysis();

    // Made at the first open and kept: closing it never destroys it under
    // one of its handlers.
    std::unique_ptr<analysis::TPcmAnalysisForm> analysisForm_;
};

}  // namespace screens::dump
