/*
 * Offers memory mappings as handles and hands out counted views of them. A mapping wraps one
 * segment, and creating or opening one puts it in the process's handle table. Mapping a view
 * resolves the handle and stores a second owner in the view table, keyed by address. The memory
 * therefore outlives its handle for as long as a view is counted.
 */
#include "platform/Mapping.h"

#include <map>
#include <mutex>

#include "platform/SharedSegment.h"

namespace platform {

namespace {

// Views by address. A mapping object is mapped once, when it is made; every
// view of it returns that address and counts, and the last unmap lets it go.
class ViewTable {
public:
    void* Add(const std::shared_ptr<Mapping>& mapping) {
        std::lock_guard lock(mutex_);
        // The first view makes the entry with count 0. Two views of one mapping give count 2, so
        // the first unmap leaves 1 and the second erases the entry.
        auto& entry = views_[mapping->Data()];
        entry.mapping = mapping;
        ++entry.count;
        return mapping->Data();
    }

    bool Remove(const void* view) {
        // Declared before the lock because locals are destroyed in reverse order: the mutex is
        // released first, then the mapping.
        std::shared_ptr<Mapping> released;  // may unmap: destroyed outside the lock
        std::lock_guard lock(mutex_);
        auto found = views_.find(view);
        if (found == views_.end()) return false;
        if (--found->second.count == 0) {
            released = std::move(found->second.mapping);
            views_.erase(found);
        }
        return true;
    }

private:
    struct Entry {
        std::shared_ptr<Mapping> mapping;
        int count = 0;
    };
    std::mutex mutex_;
    std::map<const void*, Entry> views_;
};

ViewTable& Views() {
    // Never deleted, so views can still be unmapped while static objects are being destroyed.
    static auto* views = new ViewTable;
    return *views;
}

}  // namespace

Mapping::CreateResult Mapping::Create(const std::string& name, std::size_t size) {
    if (name.empty()) {
        auto segment = SharedSegment::CreateAnonymous(size);
        if (!segment) return {};
        return {std::shared_ptr<Mapping>(new Mapping(segment)), false};
    }
    auto created = SharedSegment::CreateOrOpen(PosixObjectName(name, ""), size,
                                               SegmentMakers::AnyProgram, nullptr);
    if (!created.segment) return {};
    return {std::shared_ptr<Mapping>(new Mapping(created.segment)), created.alreadyExisted};
}

std::shared_ptr<Mapping> Mapping::Open(const std::string& name) {
    auto segment = SharedSegment::Open(PosixObjectName(name, ""), SegmentMakers::AnyProgram);
    return segment ? std::shared_ptr<Mapping>(new Mapping(segment)) : nullptr;
}

void* Mapping::Data() const { return segment_->Data(); }

std::size_t Mapping::Size() const { return segment_->Size(); }

Handle CreateFileMapping(const std::string& name, std::size_t size, bool* alreadyExisted) {
    auto created = Mapping::Create(name, size);
    // Written on failure too, where it becomes false if no mapping was made.
    if (alreadyExisted) *alreadyExisted = created.alreadyExisted;
    return created.mapping ? AddHandle(created.mapping) : kInvalidHandle;
}

Handle OpenFileMapping(const std::string& name) {
    auto mapping = Mapping::Open(name);
    return mapping ? AddHandle(mapping) : kInvalidHandle;
}

std::size_t MappingSize(Handle handle) {
    auto mapping = ResolveHandleAs<Mapping>(handle);
    return mapping ? mapping->Size() : 0;
}

void* MapViewOfFile(Handle handle) {
    auto mapping = ResolveHandleAs<Mapping>(handle);
    return mapping ? Views().Add(mapping) : nullptr;
}

// Takes only the exact address MapViewOfFile returned; one inside the view is not found and gives
// false.
bool UnmapViewOfFile(const void* view) { return Views().Remove(view); }

}  // namespace platform
