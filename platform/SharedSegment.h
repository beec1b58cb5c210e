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

// One process's hold on a shared-memory segment, mapped whole.
//
// Every holder keeps a shared flock on its own descriptor; a segment that
// nobody holds any more (all holders closed it, or died) is removed by the
// last closer, or found stale and started afresh by the next creator. Create,
// open and close run under one namespace lock, so a segment is never removed
// between another process's open and its hold.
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
    // existing segment keeps its size and contents; a stale one is started afresh.
    static CreateResult CreateOrOpen(const std::string& posixName, std::size_t size,
                                     const Initialiser& initialise);

    // Opens a live segment; null (errno ENOENT) when none exists. With
    // staleMeansMissing a segment that nobody holds is removed and reported
    // missing: right for objects only this layer creates, wrong for mappings
    // that other programs may create without holding them.
    static std::shared_ptr<SharedSegment> Open(const std::string& posixName, bool staleMeansMissing);

    // A private segment with no name (an unnamed mapping).
    static std::shared_ptr<SharedSegment> CreateAnonymous(std::size_t size);

    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& PosixName() const { return posixName_; }

private:
    SharedSegment(std::string posixName, int fd, void* data, std::size_t size)
        : posixName_(std::move(posixName)), fd_(fd), data_(data), size_(size) {}

    static std::shared_ptr<SharedSegment> MapHeld(const std::string& posixName, int fd);

    std::string posixName_;
    int fd_;
    void* data_;
    std::size_t size_;
};

}  // namespace platform
