#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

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
    ResetDumpGrids();
}

TMfSerialDataDumpForm::~TMfSerialDataDumpForm() { CloseAnalysis(); }

bool TMfSerialDataDumpForm::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(analysis::kAnalysisResetMessage)) {
        ResetLostFrameCount();
        return true;
    }
    return FrameDumpFormBase::event(event);
}

void TMfSerialDataDumpForm::SpeedButtonAnalClick() {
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
    analysisForm_ = new analysis::TPcmAnalysisForm(this, *Engine(), format, place.crc, Stream() + 1);
    analysisForm_->move(place.x, place.y);
    analysisForm_->show();
}

void TMfSerialDataDumpForm::CloseAnalysis() {
    if (analysisForm_ == nullptr) return;
    AnalysisPlace place = program_.StoredAnalysis(Stream());
    place.x = analysisForm_->x();
    place.y = analysisForm_->y();
    place.crc = analysisForm_->Settings();
    program_.StoreAnalysis(Stream(), place);
    // Its destructor stops the engine once a frame in progress has ended.
    delete analysisForm_;
    analysisForm_ = nullptr;
    const QSignalBlocker blocker(SpeedButtonAnal);
    SpeedButtonAnal->setChecked(false);
}

void TMfSerialDataDumpForm::StorePcmAnalysisSettings() {
    if (analysisForm_ == nullptr) return;
    AnalysisPlace place;
    place.x = analysisForm_->x();
    place.y = analysisForm_->y();
    place.visible = analysisForm_->isVisible();
    place.crc = analysisForm_->Settings();
    program_.StoreAnalysis(Stream(), place);
}

void TMfSerialDataDumpForm::RefreshDump() {
    FrameDumpFormBase::RefreshDump();
    if (analysisForm_ != nullptr && program_.AppState() >= kAppStateRunning && !program_.ShuttingDown()) {
        analysisForm_->Refresh();
    }
}

void TMfSerialDataDumpForm::ResetDumpGrids() {
    if (program_.ShuttingDown()) return;
    CloseAnalysis();
    FrameDumpFormBase::ResetDumpGrids();
}

}  // namespace screens::dump
