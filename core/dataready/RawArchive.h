#pragma once

// One stream's raw archive file: the plain concatenation of its blocks as
// the driver delivered them, no header. The data-ready thread writes; the
// main thread opens and closes. A close waits for a write in progress, so a
// block is never cut in two.

#include <atomic>
#include <cstddef>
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

    // Closes an open file first. On failure the error is logged with a box
    // and the archive stays closed.
    bool Open(int stream, ArchiveOpen how);
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    // Appends the block when the file is open; nothing otherwise.
    void Write(const void* data, std::size_t bytes);

  private:
    std::mutex lock_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> open_{false};
};

}  // namespace core::dataready
