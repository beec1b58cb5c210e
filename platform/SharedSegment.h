#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/Export.h"

namespace platform {

// The POSIX shared-memory object behind a named kernel object: "/" + name,
// each "/" of the name replaced by "_", + suffix (".event", ".mutex", or
// nothing for a mapping, whose object then holds exactly its bytes).
//
// The value of the environment variable below, when it is set, goes in
// front of every name (read once per process). Processes that set the same
// value share their objects; unset, the names are as given. Test processes
// set it so that parallel test runs, whose libraries make the same fixed
// names, never share an object.
inline constexpr const char* kObjectPrefixVariable = "ORVANE_OBJECT_PREFIX";
ORVANE_PLATFORM_API std::string PosixObjectName(const std::string& name, const char* suffix);

// The POSIX object of the namespace lock: one for each user, since a user's
// objects are that user's alone (created owner-only; one another user owns
// is never opened).
ORVANE_PLATFORM_API std::string NamespaceLockName();

// Who makes a kind of segment. Events and mutexes are in our own format and
// made only through this library, so one that nobody holds was left by a
// process that died. A mapping holds plain bytes that any program may make
// and map without this library: only one made here (it is marked as ours) is
// ever taken for a leftover, started afresh or removed.
enum class SegmentMakers { ThisLibrary, AnyProgram };

// Removes every segment that a process of ours left behind when it died.
// Runs once in each process, when it first creates, opens or closes a named
// segment; tests and tools call it to tidy up after processes they killed.
ORVANE_PLATFORM_API void ReclaimLeftoverSegments();

// One process's hold on a shared-memory segment, mapped whole.
//
// Every holder keeps a shared flock on its own descriptor; a segment of ours
// that nobody holds any more (all holders closed it, or died) is removed by
// the last closer, or found stale and started afresh by the next creator.
// Create, open and close run under one namespace lock, so a segment is never
// removed between another process's open and its hold.
class SharedSegment {
public:
    struct CreateResult {
        std::shared_ptr<SharedSegment> segment;  // null on failure (errno set)
        bool alreadyExisted = false;
    };

    // Runs under the namespace lock on fresh (zeroed) bytes before anyone else
    // can open the segment.
    using Initialiser = std::function<void(void* data, std::size_t size)>;

    // Creates the named segment, or opens the live one that exists. An
    // existing segment keeps its size and contents, and so does a mapping
    // another program made; a leftover of ours (and an empty mapping, which
    // holds nothing) is started afresh.
    static CreateResult CreateOrOpen(const std::string& posixName, std::size_t size,
                                     SegmentMakers makers, const Initialiser& initialise);

    // Opens the segment; null (errno ENOENT) when none exists. A leftover of
    // ours is removed and reported missing.
    static std::shared_ptr<SharedSegment> Open(const std::string& posixName, SegmentMakers makers);

    // A private segment with no name (an unnamed mapping).
    static std::shared_ptr<SharedSegment> CreateAnonymous(std::size_t size);

    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& PosixName() const { return posixName_; }

    // Gives up this process's hold now, removing the name when nobody else
    // holds the segment, but keeps the bytes mapped until the process ends
    // (a mutex closed while one of our threads owns it).
    void ReleaseNameKeepBytes();

  private:
    SharedSegment(std::string posixName, SegmentMakers makers, int fd, void* data, std::size_t size)
        : posixName_(std::move(posixName)), makers_(makers), fd_(fd), data_(data), size_(size) {}

    static std::shared_ptr<SharedSegment> MapHeld(const std::string& posixName,
                                                  SegmentMakers makers, int fd);

    std::string posixName_;
    SegmentMakers makers_;
    int fd_;
    void* data_;
    std::size_t size_;
};

}  // namespace platform
