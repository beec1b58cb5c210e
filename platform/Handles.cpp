#include "platform/Handles.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace platform {

KernelObject::~KernelObject() = default;

WaitResult KernelObject::Wait(std::uint32_t) { return WaitResult::Failed; }

namespace {

// Handle layout: generation in the top 12 bits, slot number + 1 in the next
// 18, two low zero bits. A closed slot's generation moves on, so an old value
// of a reused slot does not resolve.
constexpr unsigned kSlotBits = 18;
constexpr unsigned kGenerationShift = kSlotBits + 2;
constexpr std::uint32_t kMaxSlots = (1u << kSlotBits) - 1;
constexpr std::uint32_t kGenerationMask = 0xFFFu;

struct Slot {
    std::shared_ptr<KernelObject> object;
    std::uint32_t generation = 1;
};

class HandleTable {
public:
    Handle Add(std::shared_ptr<KernelObject> object) {
        if (!object) return kInvalidHandle;
        std::unique_lock lock(mutex_);
        std::uint32_t index;
        if (!freeSlots_.empty()) {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return kInvalidHandle;
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        ++count_;
        return (slot.generation << kGenerationShift) | ((index + 1) << 2);
    }

    std::shared_ptr<KernelObject> Resolve(Handle handle) const {
        std::shared_lock lock(mutex_);
        const Slot* slot = Find(handle);
        return slot ? slot->object : nullptr;
    }

    bool Close(Handle handle) {
        std::shared_ptr<KernelObject> released;  // destroyed outside the lock
        {
            std::unique_lock lock(mutex_);
            Slot* slot = const_cast<Slot*>(Find(handle));
            if (!slot) return false;
            released = std::move(slot->object);
            slot->generation = (slot->generation % kGenerationMask) + 1;
            freeSlots_.push_back(((handle >> 2) & kMaxSlots) - 1);
            --count_;
        }
        return true;
    }

    std::size_t Count() const {
        std::shared_lock lock(mutex_);
        return count_;
    }

private:
    const Slot* Find(Handle handle) const {
        if (handle == kInvalidHandle || (handle & 3u) != 0) return nullptr;
        const std::uint32_t slotNumber = (handle >> 2) & kMaxSlots;
        if (slotNumber == 0 || slotNumber > slots_.size()) return nullptr;
        const Slot& slot = slots_[slotNumber - 1];
        if (!slot.object || slot.generation != (handle >> kGenerationShift)) return nullptr;
        return &slot;
    }

    mutable std::shared_mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t count_ = 0;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // lives until the process ends
    return *table;
}

class AddressObject final : public KernelObject {
public:
    explicit AddressObject(void* address) : address_(address) {}
    ObjectKind Kind() const override { return ObjectKind::Address; }
    void* Address() const { return address_; }

private:
    void* address_;
};

}  // namespace

Handle AddHandle(std::shared_ptr<KernelObject> object) { return Table().Add(std::move(object)); }

std::shared_ptr<KernelObject> ResolveHandle(Handle handle) { return Table().Resolve(handle); }

bool CloseHandle(Handle handle) { return Table().Close(handle); }

std::size_t OpenHandleCount() { return Table().Count(); }

Handle RegisterAddress(void* address) { return AddHandle(std::make_shared<AddressObject>(address)); }

void* ResolveAddress(Handle handle) {
    auto object = ResolveHandleAs<AddressObject>(handle);
    return object ? object->Address() : nullptr;
}

WaitResult WaitForObject(Handle handle, std::uint32_t timeoutMs) {
    auto object = ResolveHandle(handle);
    return object ? object->Wait(timeoutMs) : WaitResult::Failed;
}

}  // namespace platform
