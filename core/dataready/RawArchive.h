#pragma once

// One stream's raw archive file: the plain concatenation of its blocks as
// the driver delivered them, no header. The data-ready thread writes; the
// main thread opens and closes. A close waits for a write in progress, so a
// block is never cut in two.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace core::dataready {

// "<root>\USER\SERVERFILES\MISCUSER\ORVANE_RAWDATA_STREAM_<stream + 1>.BIN"
std::string RawArchivePath(int stream);

// How an open treats what the file holds: "Open Raw Archive" empties it; a
// stream restarted while the archives stay open goes on where it stopped.
enum class ArchiveOpen { Empty, Append };

class RawArchive {
  public:
    RawArchive() = default;
    ~RawArchive() { Close(); }
    RawArchive(const RawArchive&) = delete;
    RawArchive& operator=(const RawArchive&) = delete;

    // Closes an open file first and forgets an earlier write failure. On
    // failure the error is logged with a box and the archive stays closed.
    bool Open(int stream, ArchiveOpen how);
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    // Appends the block when the file is open; nothing otherwise. A write
    // that fails is logged once (file and reason), the part of the block
    // that went out is taken back, and the file is closed: archiving of this
    // stream has stopped until the next open.
    void Write(const void* data, std::size_t bytes);
    // A write failed since the last open; kept over a close.
    bool WriteFailed() const { return writeFailed_.load(std::memory_order_acquire); }
    void ForgetWriteFailure() { writeFailed_.store(false, std::memory_order_release); }

  private:
    void StopOnWriteFailure(int error);

    std::mutex lock_;
    std::FILE* file_ = nullptr;
    std::string path_;
    // Bytes in the file after the last whole block: where a failed write is
    // cut back to.
    std::uintmax_t wholeBytes_ = 0;
    std::atomic<bool> open_{false};
    std::atomic<bool> writeFailed_{false};
};

}  // namespace core::dataready
