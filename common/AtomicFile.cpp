/*
 * Builds the new contents in a temporary file and renames it over the target at the end. The
 * constructor opens that file and copies the target's owner and mode, Write appends to it, and
 * Commit closes and renames. A failure at any of these steps is remembered in fd_ or failed_, so
 * callers may write without checking and look at Commit's result alone.
 */
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace common {

namespace {

// Stays in the target's folder because rename cannot cross file systems. Process 120 turns
// "/data/a.cfg" into "/data/.a.cfg.tmp-120-0", and the counter separates writers within the
// process.
std::string TempPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == target.npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == target.npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : targetPath_(std::move(targetPath)) {
    // O_EXCL refuses a name that already exists; only that error is worth another name, up to
    // eight in all.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        tempPath_ = TempPathFor(targetPath_);
        // 0666 under the umask, as a plainly created file would get.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return;
    struct stat existing {};
    if (::stat(targetPath_.c_str(), &existing) == 0) {
        // Owner before mode, since changing the owner can clear the set-user-ID and set-group-ID
        // bits.
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Not our file to give away: it stays ours, with the old permissions.
        }
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) failed_ = true;
    }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Write(const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (Ok() && length > 0) {
        const ssize_t written = ::write(fd_, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            return;
        }
        // A write may take fewer bytes than asked, so the loop goes on with the rest.
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

bool AtomicFileWriter::Commit() {
    if (!Ok()) {
        Abandon();
        return false;
    }
    const int fd = fd_;
    // Given up before the close, so the destructor's Abandon neither closes the descriptor again
    // nor unlinks anything.
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        ::unlink(tempPath_.c_str());
        return false;
    }
    return true;
}

void AtomicFileWriter::Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    return writer.Commit();
}

}  // namespace common
