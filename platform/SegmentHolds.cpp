#include "platform/SegmentHolds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform::segment {

namespace {

// Where the C library keeps the POSIX shared-memory objects.
constexpr const char* kObjectFolder = "/dev/shm";

constexpr std::string_view kMarkerSuffix = ".mapping";

struct Marker {
    static constexpr std::uint32_t kMagic = 0x4F4D4150;  // "OMAP"
    std::uint32_t magic;
    std::uint32_t reserved;
    std::uint64_t inode;  // of the mapping it names
};
static_assert(sizeof(Marker) == 16);

struct OwnFormat {
    std::string_view suffix;
    std::uint32_t magic;
};
constexpr OwnFormat kOwnFormats[] = {{".event", kEventMagic}, {".mutex", kMutexMagic}};

std::string MarkerName(const std::string& posixName) {
    return posixName + std::string(kMarkerSuffix);
}

// A user's named objects are that user's alone, as Windows gives them:
// another local user can neither command the streams through a mapping, set
// an event, nor take the namespace lock and stall every program.
constexpr mode_t kOwnerOnly = 0600;

std::uint64_t Inode(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
}

bool ReadWhole(int fd, void* bytes, std::size_t size) {
    return pread(fd, bytes, size, 0) == static_cast<ssize_t>(size);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// Closes the descriptor it was given.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// An unheld segment in our own format: its suffix and its first word say so.
bool IsDeadOwnFormat(const std::string& posixName) {
    for (const OwnFormat& format : kOwnFormats) {
        if (!EndsWith(posixName, format.suffix)) continue;
        const Descriptor fd(OpenOwn(posixName, O_RDONLY | O_CLOEXEC));
        std::uint32_t magic = 0;
        return fd.Valid() && ReadWhole(fd.Get(), &magic, sizeof magic) &&
               magic == format.magic && NobodyElseHolds(fd.Get());
    }
    return false;
}

// A companion of a marked mapping that nobody holds any more, or of one that
// is gone; the mapping goes with it.
void ReclaimMarkedMapping(const std::string& markerName) {
    Marker marker{};
    {
        const Descriptor fd(OpenOwn(markerName, O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || status.st_size != sizeof marker ||
            !ReadWhole(fd.Get(), &marker, sizeof marker) || marker.magic != Marker::kMagic) {
            return;  // not a companion of ours: another user's, or a mapping whose name ends alike
        }
    }
    const std::string posixName = markerName.substr(0, markerName.size() - kMarkerSuffix.size());
    const Descriptor fd(OpenOwn(posixName, O_RDWR | O_CLOEXEC));
    if (!fd.Valid() && errno == EACCES) return;  // another user's mapping took the name
    if (!fd.Valid() || Inode(fd.Get()) != marker.inode) {
        shm_unlink(markerName.c_str());  // its mapping is gone; the name may be another's now
    } else if (NobodyElseHolds(fd.Get())) {
        RemoveNames(posixName);
    }
}

}  // namespace

void HoldShared(int fd) {
    while (flock(fd, LOCK_SH) == -1 && errno == EINTR) {
    }
}

bool NobodyElseHolds(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool OwnedByThisUser(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_uid == geteuid();
}

int OpenOwnerOnly(const std::string& posixName, int flags) {
    const int fd = shm_open(posixName.c_str(), O_CREAT | flags, kOwnerOnly);
    if (fd < 0) return -1;
    // The umask may have taken the owner's own bits.
    if (!OwnedByThisUser(fd) || fchmod(fd, kOwnerOnly) != 0) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

int OpenOwn(const std::string& posixName, int flags) {
    const int fd = shm_open(posixName.c_str(), flags, 0);
    if (fd >= 0 && !OwnedByThisUser(fd)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

bool MarkAsOurs(const std::string& posixName, int fd) {
    const Marker marker{Marker::kMagic, 0, Inode(fd)};
    const Descriptor markerFd(OpenOwnerOnly(MarkerName(posixName), O_RDWR | O_CLOEXEC));
    return markerFd.Valid() && marker.inode != 0 &&
           ftruncate(markerFd.Get(), sizeof marker) == 0 &&
           pwrite(markerFd.Get(), &marker, sizeof marker, 0) == sizeof marker;
}

bool MarkedAsOurs(const std::string& posixName, int fd) {
    const Descriptor markerFd(OpenOwn(MarkerName(posixName), O_RDONLY | O_CLOEXEC));
    Marker marker{};
    return markerFd.Valid() && ReadWhole(markerFd.Get(), &marker, sizeof marker) &&
           marker.magic == Marker::kMagic && marker.inode == Inode(fd);
}

void RemoveNames(const std::string& posixName) {
    shm_unlink(posixName.c_str());
    shm_unlink(MarkerName(posixName).c_str());
}

void ReclaimLeftovers() {
    DIR* folder = opendir(kObjectFolder);
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        const std::string posixName = "/" + std::string(entry->d_name);
        if (EndsWith(posixName, kMarkerSuffix)) {
            ReclaimMarkedMapping(posixName);
        } else if (IsDeadOwnFormat(posixName)) {
            shm_unlink(posixName.c_str());
        }
    }
    closedir(folder);
}

}  // namespace platform::segment
