#include "core/dataready/RawArchive.h"

#include "common/ProgramLog.h"
#include "platform/Paths.h"

namespace core::dataready {

std::string RawArchivePath(int stream) {
    return platform::ResolveExistingPath("\\USER\\SERVERFILES\\MISCUSER\\ORVANE_RAWDATA_STREAM_" +
                                         std::to_string(stream + 1) + ".BIN");
}

bool RawArchive::Open(int stream, ArchiveOpen how) {
    Close();
    const std::string path = RawArchivePath(stream);
    std::FILE* file = std::fopen(path.c_str(), how == ArchiveOpen::Empty ? "wb" : "ab");
    if (file == nullptr) {
        common::LogError("FAILED OPENING FILE OpenRawArcFile " + path, 0, true);
        return false;
    }
    // Blocks go to the file whole, one write each: a buffered stream would
    // split every block into a buffer's worth and the rest.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::lock_guard<std::mutex> hold(lock_);
    file_ = file;
    open_.store(true, std::memory_order_release);
    return true;
}

void RawArchive::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    open_.store(false, std::memory_order_release);
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
}

void RawArchive::Write(const void* data, std::size_t bytes) {
    // Closed is the common case: no lock for it.
    if (!IsOpen()) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (file_ != nullptr) std::fwrite(data, 1, bytes, file_);
}

}  // namespace core::dataready
