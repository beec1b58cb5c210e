/*
 * Connects the main form and the dump windows in both directions. Questions from the windows are
 * answered straight from the form's members, while the card client's reset and zero calls are
 * passed on to the window set. Live status moves in two steps: ComputeLiveStatus fills live_ from
 * the stream blocks, then ApplyLiveStatus hands it to the windows. The form is held by plain
 * reference and must outlive this object.
 */
#include "core/mainwindow/DumpWindowHooks.h"

#include "common/options/ServerOptions.h"
#include "core/cards/CardClient.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/dump/DumpWindowSet.h"

namespace {

bool ValidStream(int stream) { return stream >= 0 && stream < core::cards::kMaxStreams; }

}  // namespace

DumpWindowHooks::DumpWindowHooks(TOrvaneMainForm& form)
    : form_(form), windows_(std::make_unique<screens::dump::DumpWindowSet>(*this)) {}

// The windows go first (each detached from its thread); the card client
// no longer reaches them.
DumpWindowHooks::~DumpWindowHooks() {
    if (form_.cards_) form_.cards_->SetWindowHooks(nullptr);
    // Reset here and not left to member destruction: the windows were given *this, and live_,
    // declared after windows_, would otherwise be gone before them.
    windows_.reset();
}

// live_ has no lock, so this must not overlap ApplyLiveStatus. A stream without a block keeps its
// previous values.
void DumpWindowHooks::ComputeLiveStatus(core::cards::progcardclass& cards) {
    for (int s = 0; s < cards.StreamCount() && s < core::cards::kMaxStreams; ++s) {
        const core::cards::StreamBlock* block = cards.Stream(s);
        if (block == nullptr) continue;
        live_[s].dataValidValue = block->live.statusValues[core::cards::kStatusDataValid];
        live_[s].streamTime = block->live.frameTime;
        live_[s].minorFrameRate = block->live.minorFrameRate;
    }
}

void DumpWindowHooks::ApplyLiveStatus() {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) windows_->SetLiveStatus(s, live_[s]);
}

int DumpWindowHooks::AppState() const { return form_.appState_.load(); }

bool DumpWindowHooks::ShuttingDown() const { return form_.closing_ || form_.suspended_; }

// The pointer leads into the card client's own block, so it is good only as long as that block.
// Callers must expect null.
const setup::DecomSetupRecord* DumpWindowHooks::Decom(int stream) const {
    if (!form_.cards_ || stream < 0 || stream >= form_.cards_->StreamCount()) return nullptr;
    const core::cards::StreamBlock* block = form_.cards_->Stream(stream);
    return block != nullptr ? &block->decom : nullptr;
}

bool DumpWindowHooks::AttachBlockSink(int stream, core::dataready::BlockSink* sink) {
    return form_.dataReady_.AttachBlockSink(stream, sink);
}

void DumpWindowHooks::DetachBlockSink(int stream, core::dataready::BlockSink* sink) {
    form_.dataReady_.DetachBlockSink(stream, sink);
}

bool DumpWindowHooks::HasDataReadyThread(int stream) const {
    const core::dataready::dlldrdyclass* thread = form_.dataReady_.Thread(stream);
    return thread != nullptr && thread->Running();
}

// Zero also stands for a stream without a thread; HasDataReadyThread tells the two apart.
std::uint32_t DumpWindowHooks::LostFrames(int stream) const {
    const core::dataready::dlldrdyclass* thread = form_.dataReady_.Thread(stream);
    return thread != nullptr ? thread->Counter().LostFrames() : 0;
}

std::uint32_t DumpWindowHooks::DataReadyCount(int stream) const {
    const core::dataready::dlldrdyclass* thread = form_.dataReady_.Thread(stream);
    return thread != nullptr ? thread->Counter().BlocksSeen() : 0;
}

void DumpWindowHooks::ResetLostFrames(int stream) { form_.dataReady_.ClearLostFrames(stream); }

const common::options::OptionsRecord& DumpWindowHooks::Options() const {
    return form_.options_->OptionsRecord;
}

screens::dump::AnalysisPlace DumpWindowHooks::StoredAnalysis(int stream) const {
    screens::dump::AnalysisPlace place;
    if (!ValidStream(stream)) return place;
    const core::app::StreamPlaces& kept = form_.places_.streams[stream];
    place.x = kept.analX;
    place.y = kept.analY;
    place.visible = kept.analVisible;
    // The list is positional: its order must match the fields of the CRC settings.
    place.crc = {kept.wantCrc, kept.doCrc32, kept.crcWordStart, kept.useCharStrCrc,
                 kept.usePcmCrcWords, kept.crcWordFillValue};
    return place;
}

void DumpWindowHooks::StoreAnalysis(int stream, const screens::dump::AnalysisPlace& place) {
    if (!ValidStream(stream)) return;
    core::app::StreamPlaces& kept = form_.places_.streams[stream];
    kept.analX = place.x;
    kept.analY = place.y;
    kept.analVisible = place.visible;
    kept.wantCrc = place.crc.wantCrc;
    kept.doCrc32 = place.crc.doCrc32;
    kept.crcWordStart = place.crc.crcWordStart;
    kept.useCharStrCrc = place.crc.useCharStrCrc;
    kept.usePcmCrcWords = place.crc.usePcmCrcWords;
    kept.crcWordFillValue = place.crc.crcWordFillValue;
}

// Calls must come in pairs. Two starts and one end leave the depth one higher than before.
void DumpWindowHooks::CommandRuns(bool runs) { form_.commandDepth_ += runs ? 1 : -1; }

void DumpWindowHooks::ResetDumpGrids(int stream) { windows_->ResetGrids(stream); }

void DumpWindowHooks::ZeroDumpBuffers(int stream) { windows_->ZeroBuffers(stream); }
