#include "core/dataready/RawArchive.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/ProgramLog.h"
#include "platform/Paths.h"

namespace core::dataready {

std::string RawArchivePath(int stream) {
    return platform::ResolveExistingPath("\\USER\\SERVERFILES\\MISCUSER\\ORVANE_RAWDATA_STREAM_" +
                                         std::to_string(stream + 1) + ".BIN");
}

bool RawArchive::Open(int stream, ArchiveOpen how) {
    Close();
    writeFailed_.store(false, std::memory_order_release);
    const std::string path = RawArchivePath(stream);
    std::FILE* file = std::fopen(path.c_str(), how == ArchiveOpen::Empty ? "wb" : "ab");
    if (file == nullptr) {
        common::LogError("FAILED OPENING FILE OpenRawArcFile " + path, 0, true);
        return false;
    }
    // Blocks go to the file whole, one write each: a buffered stream would
    // split every block into a buffer's worth and the rest.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::error_code noSize;
    const std::uintmax_t size = std::filesystem::file_size(path, noSize);
    std::lock_guard<std::mutex> hold(lock_);
    file_ = file;
    path_ = path;
    wholeBytes_ = noSize ? 0 : size;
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
    if (file_ == nullptr) return;
    errno = 0;
    if (std::fwrite(data, 1, bytes, file_) == bytes) {
        wholeBytes_ += bytes;
        return;
    }
    StopOnWriteFailure(errno);
}

// Under the lock. Once per failure: the file is closed, so the blocks that
// follow are not offered to it.
void RawArchive::StopOnWriteFailure(int error) {
    std::fclose(file_);
    // A block cut short would shift every block after it: the file keeps
    // whole blocks only (a device, which is no regular file, has nothing to
    // cut).
    std::error_code notCut;
    if (std::filesystem::is_regular_file(path_, notCut))
        std::filesystem::resize_file(path_, wholeBytes_, notCut);
    file_ = nullptr;
    open_.store(false, std::memory_order_release);
    writeFailed_.store(true, std::memory_order_release);
    // A line without the error beep, which would hold the data-ready thread
    // for 220 ms while blocks land; the menu's lamp shows the stop.
    common::WriteLogText("FAILED WRITING FILE RawArchive " + path_ + ": " +
                             (error != 0 ? std::strerror(error) : "the block was not written whole") +
                             ". Raw archiving of this stream stopped.",
                         0);
}

}  // namespace core::dataready
