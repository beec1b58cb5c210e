#include "platform/SharedSegment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/SegmentHolds.h"

namespace platform {

namespace {

using segment::HoldShared;
using segment::NobodyElseHolds;

// Serialises create, open and close of named segments across threads (the
// mutex) and processes (the flock, released by the kernel if a holder dies).
// The first time a process takes it, the leftovers of dead processes go.
class NamespaceLock {
public:
    NamespaceLock() : threadLock_(Mutex()) {
        fd_ = Descriptor();
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) == -1 && errno == EINTR) {
            }
        }
        static bool reclaimed = false;
        if (!reclaimed && fd_ >= 0) {
            reclaimed = true;
            segment::ReclaimLeftovers();
        }
    }
    ~NamespaceLock() {
        if (fd_ >= 0) flock(fd_, LOCK_UN);
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    // A lock that another user made under our name is not used: its maker
    // could hold it for ever.
    static int Descriptor() {
        static const int fd = [] {
            return segment::OpenOwnerOnly(NamespaceLockName(), O_RDWR | O_CLOEXEC);
        }();
        return fd;
    }

    std::lock_guard<std::mutex> threadLock_;
    int fd_;
};

std::size_t ObjectSize(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

bool Resize(int fd, std::size_t size) {
    // Truncating to zero first makes the bytes of a stale segment fresh zeros.
    return ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// Made by this library: its own format, or a mapping marked as ours.
bool Ours(const std::string& posixName, SegmentMakers makers, int fd) {
    return makers == SegmentMakers::ThisLibrary || segment::MarkedAsOurs(posixName, fd);
}

// Removes the name when nobody else holds a segment of ours, then drops our hold.
void ReleaseHold(const std::string& posixName, SegmentMakers makers, int fd) {
    if (NobodyElseHolds(fd) && Ours(posixName, makers, fd)) segment::RemoveNames(posixName);
    close(fd);
}

const std::string& ObjectPrefix() {
    static const std::string prefix = [] {
        const char* value = std::getenv(kObjectPrefixVariable);
        return std::string(value != nullptr ? value : "");
    }();
    return prefix;
}

}  // namespace

std::string NamespaceLockName() {
    return "/orvane.namespace.lock." + std::to_string(geteuid());
}

std::string PosixObjectName(const std::string& name, const char* suffix) {
    std::string result = "/" + ObjectPrefix() + name + suffix;
    for (std::size_t i = 1; i < result.size(); ++i) {
        if (result[i] == '/') result[i] = '_';
    }
    return result;
}

void ReclaimLeftoverSegments() {
    NamespaceLock lock;
    segment::ReclaimLeftovers();
}

std::shared_ptr<SharedSegment> SharedSegment::MapHeld(const std::string& posixName,
                                                      SegmentMakers makers, int fd) {
    const std::size_t size = ObjectSize(fd);
    void* data = size ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (data == MAP_FAILED) {
        const int error = size ? errno : EINVAL;
        close(fd);
        errno = error;
        return nullptr;
    }
    return std::shared_ptr<SharedSegment>(new SharedSegment(posixName, makers, fd, data, size));
}

SharedSegment::CreateResult SharedSegment::CreateOrOpen(const std::string& posixName,
                                                        std::size_t size, SegmentMakers makers,
                                                        const Initialiser& initialise) {
    if (size == 0) {
        errno = EINVAL;
        return {};
    }
    NamespaceLock lock;
    int fd = segment::OpenOwnerOnly(posixName, O_RDWR | O_EXCL | O_CLOEXEC);
    bool fresh = fd >= 0;
    if (!fresh && errno == EEXIST) {
        fd = segment::OpenOwn(posixName, O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) return {};

    // Nobody holds it: new, left by processes of ours that are all gone, or a
    // mapping another program made, which keeps its bytes unless it has none.
    if (NobodyElseHolds(fd) && (fresh || Ours(posixName, makers, fd) || ObjectSize(fd) == 0)) {
        const bool marked =
            makers == SegmentMakers::ThisLibrary || segment::MarkAsOurs(posixName, fd);
        if (!marked || !Resize(fd, size)) {
            const int error = errno;
            close(fd);
            if (fresh) segment::RemoveNames(posixName);
            errno = error;
            return {};
        }
        fresh = true;
    }
    HoldShared(fd);
    auto segment = MapHeld(posixName, makers, fd);
    if (!segment) return {};
    if (fresh && initialise) initialise(segment->data_, segment->size_);
    return {segment, !fresh};
}

std::shared_ptr<SharedSegment> SharedSegment::Open(const std::string& posixName,
                                                   SegmentMakers makers) {
    NamespaceLock lock;
    const int fd = segment::OpenOwn(posixName, O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (NobodyElseHolds(fd) && Ours(posixName, makers, fd)) {
        segment::RemoveNames(posixName);
        close(fd);
        errno = ENOENT;
        return nullptr;
    }
    HoldShared(fd);
    return MapHeld(posixName, makers, fd);
}

std::shared_ptr<SharedSegment> SharedSegment::CreateAnonymous(std::size_t size) {
    if (size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    return std::shared_ptr<SharedSegment>(
        new SharedSegment({}, SegmentMakers::ThisLibrary, -1, data, size));
}

void SharedSegment::ReleaseNameKeepBytes() {
    if (fd_ < 0) return;
    NamespaceLock lock;
    ReleaseHold(posixName_, makers_, fd_);
    fd_ = -1;
}

SharedSegment::~SharedSegment() {
    munmap(data_, size_);
    if (fd_ < 0) return;
    NamespaceLock lock;
    ReleaseHold(posixName_, makers_, fd_);
}

}  // namespace platform
