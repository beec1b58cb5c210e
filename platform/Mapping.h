#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Handles.h"

namespace platform {

class SharedSegment;

// A Windows file mapping backed by memory. A named mapping is the POSIX
// shared-memory object "/" + name holding exactly its bytes from offset 0, so
// any process can map it, with or without this library.
class ORVANE_PLATFORM_API Mapping final : public KernelObject {
public:
    struct CreateResult {
        std::shared_ptr<Mapping> mapping;  // null on failure
        bool alreadyExisted = false;       // an existing mapping keeps its size and bytes
    };

    static CreateResult Create(const std::string& name, std::size_t size);  // name empty: private
    static std::shared_ptr<Mapping> Open(const std::string& name);          // null when none exists

    void* Data() const;
    std::size_t Size() const;
    ObjectKind Kind() const override { return ObjectKind::Mapping; }

private:
    explicit Mapping(std::shared_ptr<SharedSegment> segment) : segment_(std::move(segment)) {}
    std::shared_ptr<SharedSegment> segment_;
};

ORVANE_PLATFORM_API Handle CreateFileMapping(const std::string& name, std::size_t size,
                                             bool* alreadyExisted = nullptr);
ORVANE_PLATFORM_API Handle OpenFileMapping(const std::string& name);
ORVANE_PLATFORM_API std::size_t MappingSize(Handle mapping);  // 0 for a bad handle

// A view of the whole mapping. The view keeps the mapping alive after its
// handle is closed, until UnmapViewOfFile.
ORVANE_PLATFORM_API void* MapViewOfFile(Handle mapping);
ORVANE_PLATFORM_API bool UnmapViewOfFile(const void* view);

}  // namespace platform
