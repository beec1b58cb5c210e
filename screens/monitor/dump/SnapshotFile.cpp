/*
 * Writes the frames of a dump buffer as text and appends such text to a file. SnapshotText ends
 * each dump with kSnapshotFooter, and AppendSnapshot looks for that same footer at the end of a
 * non-empty file before it adds more, so the two must keep agreeing on it. The checks come before
 * the write, and a failed write is cut back to the size measured at the start.
 */
#include "screens/monitor/dump/SnapshotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/TimeText.h"
#include "setup/TimeTag.h"

namespace screens::dump {
namespace {

constexpr char kLineEnd[] = "\r\n";

std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string Cut(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

// Owns one descriptor and closes it on every return path; a copy would close the same number
// twice, so copying is deleted.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Whether the file's last bytes are the footer of a dump.
bool EndsWithFooter(int fd, off_t size) {
    // The array's size counts its terminating null, which the file does not hold.
    const std::size_t length = sizeof kSnapshotFooter - 1;
    if (size < static_cast<off_t>(length)) return false;
    char tail[sizeof kSnapshotFooter] = {};
    // An error or a short read differs from the expected length and counts as no footer.
    return ::pread(fd, tail, length, size - static_cast<off_t>(length)) == static_cast<ssize_t>(length) &&
           std::memcmp(tail, kSnapshotFooter, length) == 0;
}

}  // namespace

std::string SnapshotFileName(int stream, bool fpi) {
    return std::string(fpi ? "SerialFpiStream_" : "SerialStream_") + std::to_string(stream) +
           "_SnapShot." + kSnapshotExtension;
}

std::string HardcopyFileName(int stream, bool fpi, int number) {
    // Cut keeps the leading characters and nothing is padded or separated: stream 3 with number 12
    // ends in "312".
    return std::string(fpi ? "SERIAL_FPI_FRAMEDUMP_" : "SERIAL_FRAMEDUMP_") +
           Cut(std::to_string(stream), 2) + Cut(std::to_string(number), 4);
}

std::string SnapshotText(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                         const DumpShape& shape, std::uint32_t radix, int stream) {
    std::string text = "---------------- Frame Dump Start For Serial Stream Card " +
                       std::to_string(stream) + "  -----------------" + kLineEnd;
    text += PadRight("TIMESTAMP", 19) + "  " + "  T1    T2    T3    T4    STAT  ";
    for (std::int32_t w = 1; w <= shape.wordsPerFrame; ++w) text += PadLeft(std::to_string(w), 6);
    text += kLineEnd;
    const std::int32_t words = shape.RecordWords();
    std::uint16_t header[kTitleColumns];
    for (std::int32_t row = 0; row < shape.FrameRows(); ++row) {
        // The time tag is decoded from all the header words together, so they are collected before
        // the row is printed; the word loop below starts again at 0.
        for (std::int32_t k = 0; k < kTitleColumns; ++k) header[k] = buffer.RecordWord(row, words, k);
        double time = -1.0;
        std::uint32_t counter = 0;
        std::uint8_t flag13 = 0, flag14 = 0;
        // The call also fills the counter and the two flags, but the line uses the time alone.
        setup::DecodeDumpTimeTag(header, time, counter, flag13, flag14);
        text += common::SecondsToTimeTextMicro(time) + "  ";
        for (std::int32_t k = 0; k < words; ++k) {
            text += "  " + RecordWordText(buffer, decom, shape, radix, row, k);
        }
        text += kLineEnd;
    }
    text += kSnapshotFooter;
    return text;
}

bool AppendSnapshot(const std::string& path, const std::string& text, std::string& reason) {
    const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Asking the open descriptor, not the path, makes type and size those of the very file that
    // will be written.
    struct stat info{};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "it is not a regular file";
        return false;
    }
    // This size serves the limit, the place of the footer and the length to cut back to after a
    // failed write.
    const off_t size = info.st_size;
    // A file that would reach exactly the limit is still accepted; the shift by 20 turns the 2^30
    // bytes into 1024 for the message.
    if (static_cast<std::uintmax_t>(size) + text.size() > kMaxSnapshotFileBytes) {
        reason = "it has grown past " + std::to_string(kMaxSnapshotFileBytes >> 20) +
                 " MB; move it away to take more snapshots";
        return false;
    }
    // The file was opened for writing only: the tail is read through a
    // second descriptor.
    if (size > 0) {
        const Fd reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (reader.get() < 0 || !EndsWithFooter(reader.get(), size)) {
            reason = "it does not end as a snapshot file does (cut short, or not a snapshot file); "
                     "move it away to take more snapshots";
            return false;
        }
    }
    const ssize_t written = ::write(file.get(), text.data(), text.size());
    if (written == static_cast<ssize_t>(text.size())) return true;
    // errno has to be read before ftruncate, which may overwrite it.
    reason = written < 0 ? std::strerror(errno) : "the disk took only part of it";
    // A dump goes in whole or not at all.
    if (::ftruncate(file.get(), size) != 0) reason += " (and the part written could not be taken back)";
    return false;
}

}  // namespace screens::dump
