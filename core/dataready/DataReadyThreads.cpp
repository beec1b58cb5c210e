/*
 * Keeps one data-ready thread object per stream and routes calls to it by stream number, and is
 * itself the port through which those threads reach the card client. The objects outlive their
 * runs, so counts and attached sinks survive a stop. A run ends with RequestStop, Join, then
 * RunPosition or EndRun. The archive state kept here lets a restart decide whether to open the
 * stream's file, and whether to empty it or append.
 */
#include "core/dataready/DataReadyThreads.h"

#include <cstring>

#include "core/cards/CardClient.h"

namespace core::dataready {
namespace {

bool ValidStream(int stream) { return stream >= 0 && stream < cards::kMaxStreams; }

}  // namespace

DataReadyThreads::DataReadyThreads() {
    // Made once: the update thread's poll hands rates to them while the main
    // thread starts and stops streams.
    for (auto& thread : threads_) thread = std::make_unique<dlldrdyclass>(*this, flags_);
}

DataReadyThreads::~DataReadyThreads() {
    // Each reset stops and joins its thread while the flags and port it uses still exist.
    for (auto& thread : threads_) thread.reset();
}

void DataReadyThreads::Start(int stream, cards::StreamBlock& block,
                             std::optional<std::uint32_t> runFrom) {
    if (!ValidStream(stream)) return;
    dlldrdyclass& thread = *threads_[stream];
    // InitStream rewrites fields a running thread reads, so the old run must have ended; the
    // archive is opened after it, because it takes its stream number from there.
    thread.Join();
    thread.InitStream(stream, block, runFrom);
    // A stream whose archive a failed write stopped stays stopped.
    if (archivesOpen_ && !thread.RawArchiveWriteFailed()) OpenRawArchive(stream);
    thread.Start();
    everStarted_[stream] = true;
}

void DataReadyThreads::RequestStop(int stream) {
    if (ValidStream(stream)) threads_[stream]->RequestStop();
}

void DataReadyThreads::Join(int stream) {
    // The ended thread stays until the next start: its counts remain readable.
    if (ValidStream(stream)) threads_[stream]->Join();
}

std::optional<std::uint32_t> DataReadyThreads::RunPosition(int stream) {
    // Without a position, the next run takes its first block as the reference and counts no gap
    // before it.
    if (!ValidStream(stream) || !everStarted_[stream]) return std::nullopt;
    return threads_[stream]->RunPosition();
}

void DataReadyThreads::EndRun(int stream) {
    // Does nothing until Join has released the thread.
    if (ValidStream(stream) && everStarted_[stream]) threads_[stream]->EndRun();
}

void DataReadyThreads::SetMinorFrameRate(int stream, double rate) {
    // InitStream sets the rate back to 0, so a rate given before a start is lost; until a new one
    // comes, no loss is counted from time tags.
    if (ValidStream(stream)) threads_[stream]->SetFrameRate(rate);
}

void DataReadyThreads::ClearLostFrames(int stream) {
    if (ValidStream(stream)) threads_[stream]->ResetLostFrames();
}

bool DataReadyThreads::AttachBlockSink(int stream, BlockSink* sink) {
    return ValidStream(stream) && threads_[stream]->AttachSink(sink);
}

void DataReadyThreads::DetachBlockSink(int stream, BlockSink* sink) {
    if (ValidStream(stream)) threads_[stream]->DetachSink(sink);
}

void DataReadyThreads::OpenRawArchive(int stream) {
    dlldrdyclass& thread = *threads_[stream];
    // A restart goes on with the file the stream began since the open: an
    // empty one would lose every block archived before the restart.
    thread.OpenRawArchive(archiveBegun_[stream] ? ArchiveOpen::Append : ArchiveOpen::Empty);
    archiveBegun_[stream] = true;
}

void DataReadyThreads::OpenRawArchives() {
    // Makes each stream's next open empty its file.
    archiveBegun_.fill(false);
    for (int stream = 0; stream < cards::kMaxStreams; ++stream) {
        threads_[stream]->ForgetRawArchiveWriteFailure();
        if (threads_[stream]->Running()) OpenRawArchive(stream);
    }
    archivesOpen_ = true;
    flags_.archivingOn.store(false);
}

void DataReadyThreads::CloseRawArchives() {
    for (auto& thread : threads_) thread->CloseRawArchive();
    archivesOpen_ = false;
    flags_.archivingOn.store(false);
}

void DataReadyThreads::SetArchiving(bool on) {
    if (on && archivesOpen_) {
        for (int stream = 0; stream < cards::kMaxStreams; ++stream) {
            dlldrdyclass& thread = *threads_[stream];
            if (!thread.RawArchiveWriteFailed()) continue;
            // Forgotten for stopped streams too, or their next Start would skip the open. A
            // running stream reopens here, appending because its file was already begun.
            thread.ForgetRawArchiveWriteFailure();
            if (thread.Running()) OpenRawArchive(stream);
        }
    }
    flags_.archivingOn.store(on);
}

bool DataReadyThreads::ArchiveStopped() const {
    if (!archivesOpen_) return false;
    for (const auto& thread : threads_) {
        if (thread->RawArchiveWriteFailed()) return true;
    }
    return false;
}

const dlldrdyclass* DataReadyThreads::Thread(int stream) const {
    return ValidStream(stream) && everStarted_[stream] ? threads_[stream].get() : nullptr;
}

bool DataReadyThreads::FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) {
    // On false `stats` keeps the values of the previous fetch.
    if (cards_ == nullptr || !cards_->GetThreadStats(stream)) return false;
    stats = cards_->Stream(stream)->live.threadStats;
    return true;
}

void DataReadyThreads::PublishIrigTime(int stream) {
    double seconds = 0.0;
    if (cards_ == nullptr || !cards_->GetIrigNowTime(stream, seconds)) return;
    cards::StatusArea* area = cards_->Area();
    if (area == nullptr) return;
    for (std::size_t offset : cards::kBlockTimeOffsets) {
        // Copied bytewise, since the packed area need not align a double.
        std::memcpy(area->Streams[stream].Head + offset, &seconds, sizeof seconds);
    }
}

}  // namespace core::dataready
