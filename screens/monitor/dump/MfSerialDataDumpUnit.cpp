/*
 * Adds the PCM analysis window to the serial dump window, opened and closed by a checkable button.
 * Its place and settings are read from the program on opening and stored back on closing. The form
 * is made at the first opening and then reused, so AnalysisForm(), not the pointer, tells whether
 * it is open. Hiding the window, resetting the grids and destruction close it first, while the
 * base's engine still exists.
 */
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

#include <QHideEvent>
#include <QSignalBlocker>

#include "screens/monitor/analysis/PcmAnalysisUnit.h"

namespace screens::dump {

TMfSerialDataDumpForm::TMfSerialDataDumpForm(DumpProgram& program, int stream)
    : FrameDumpFormBase(program, stream, false) {
    SpeedButtonAnal = new QPushButton("PCM Analysis");
    SpeedButtonAnal->setObjectName("SpeedButtonAnal");
    SpeedButtonAnal->setCheckable(true);
    AddStatusWidget(SpeedButtonAnal);
    connect(SpeedButtonAnal, &QPushButton::clicked, this, &TMfSerialDataDumpForm::SpeedButtonAnalClick);
    // Called here because a virtual call in the base constructor would not reach this class's
    // version.
    ResetDumpGrids();
}

TMfSerialDataDumpForm::~TMfSerialDataDumpForm() { CloseAnalysis(); }

analysis::TPcmAnalysisForm* TMfSerialDataDumpForm::AnalysisForm() const {
    return analysisForm_ && analysisForm_->IsOpen() ? analysisForm_.get() : nullptr;
}

bool TMfSerialDataDumpForm::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(analysis::kAnalysisResetMessage)) {
        ResetLostFrameCount();
        return true;
    }
    return FrameDumpFormBase::event(event);
}

void TMfSerialDataDumpForm::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, such as minimising, and leaves the analysis
    // open.
    if (!event->spontaneous()) CloseAnalysis();
    FrameDumpFormBase::hideEvent(event);
}

void TMfSerialDataDumpForm::SpeedButtonAnalClick() {
    // clicked arrives after the button has toggled, so this is the new state.
    if (SpeedButtonAnal->isChecked()) {
        CloseAnalysis();
        OpenAnalysis();
    } else {
        CloseAnalysis();
    }
}

void TMfSerialDataDumpForm::OpenAnalysis() {
    const setup::DecomSetupRecord* decom = Source().decom;
    if (decom == nullptr) return;
    const AnalysisPlace place = program_.StoredAnalysis(Stream());
    const analysis::FrameFormat format{decom->CommonWordLength, decom->WordsPerFrame,
                                       static_cast<std::int32_t>(Source().shape.minorFrames),
                                       decom->FramesPerInterrupt, decom->FirstFrame};
    if (!analysisForm_) {
        // The form counts streams from 1. The callback may hold this, as the form is a member.
        analysisForm_ = std::make_unique<analysis::TPcmAnalysisForm>(
            this, *Engine(), Stream() + 1, [this](bool runs) { program_.CommandRuns(runs); });
    }
    // The format is given at each opening, so a reused form follows a changed setup.
    analysisForm_->Open(format, place.crc);
    analysisForm_->move(place.x, place.y);
    analysisForm_->show();
}

void TMfSerialDataDumpForm::CloseAnalysis() {
    if (AnalysisForm() == nullptr) return;
    // Starts from the stored record so that its visible flag is kept.
    AnalysisPlace place = program_.StoredAnalysis(Stream());
    place.x = analysisForm_->x();
    place.y = analysisForm_->y();
    place.crc = analysisForm_->Settings();
    program_.StoreAnalysis(Stream(), place);
    // The engine stops once a frame in progress has ended.
    analysisForm_->Close();
    // Keeps setChecked from sending toggled; it does not raise clicked.
    const QSignalBlocker blocker(SpeedButtonAnal);
    SpeedButtonAnal->setChecked(false);
}

// Stores without closing, and records visibility as well. With the analysis closed, the stored
// record stays as it is.
void TMfSerialDataDumpForm::StorePcmAnalysisSettings() {
    if (AnalysisForm() == nullptr) return;
    AnalysisPlace place;
    place.x = analysisForm_->x();
    place.y = analysisForm_->y();
    place.visible = analysisForm_->isVisible();
    place.crc = analysisForm_->Settings();
    program_.StoreAnalysis(Stream(), place);
}

void TMfSerialDataDumpForm::RefreshDump() {
    FrameDumpFormBase::RefreshDump();
    if (AnalysisForm() != nullptr && program_.AppState() >= kAppStateRunning && !program_.ShuttingDown()) {
        analysisForm_->Refresh();
    }
}

void TMfSerialDataDumpForm::ResetDumpGrids() {
    if (program_.ShuttingDown()) return;
    // The open analysis holds the format of the old shape, so it is closed before the grids change
    // and not reopened here.
    CloseAnalysis();
    FrameDumpFormBase::ResetDumpGrids();
}

}  // namespace screens::dump
