#include "platform/Handles.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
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

// Every request to a device resolves its handles, from every card's threads
// at once, so a lookup shares nothing with lookups of other handles: slots
// live in chunks that never move or go, each on a cache line of its own, and
// a slot's object is copied under that slot's own mutex. Adding and closing
// stay under one mutex for the table.
constexpr std::uint32_t kChunkSlots = 256;
constexpr std::uint32_t kChunks = (kMaxSlots + kChunkSlots - 1) / kChunkSlots;

struct alignas(64) Slot {
    std::shared_ptr<KernelObject> Object() const {
        std::lock_guard lock(mutex);
        return object;
    }
    std::shared_ptr<KernelObject> Exchange(std::shared_ptr<KernelObject> next) {
        std::lock_guard lock(mutex);
        object.swap(next);
        return next;
    }

    mutable std::mutex mutex;  // guards object
    std::shared_ptr<KernelObject> object;
    std::atomic<std::uint32_t> generation{1};
};

using Chunk = std::array<Slot, kChunkSlots>;

class HandleTable {
public:
    Handle Add(std::shared_ptr<KernelObject> object) {
        if (!object) return kInvalidHandle;
        std::lock_guard lock(mutex_);
        std::uint32_t index;
        if (!freeSlots_.empty()) {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            if (used_ >= kMaxSlots) return kInvalidHandle;
            index = used_;
            auto& chunk = chunks_[index / kChunkSlots];
            if (!chunk.load(std::memory_order_relaxed)) {
                chunk.store(new (std::nothrow) Chunk, std::memory_order_release);
                if (!chunk.load(std::memory_order_relaxed)) return kInvalidHandle;
            }
            ++used_;
        }
        Slot& slot = *SlotAt(index);
        slot.Exchange(std::move(object));
        count_.fetch_add(1, std::memory_order_relaxed);
        return (slot.generation.load(std::memory_order_relaxed) << kGenerationShift) |
               ((index + 1) << 2);
    }

    // Without the table's mutex. The generation is read again after the
    // object: a close moves it on before the slot can take another object,
    // so an object stored for a later handle is never returned for this one.
    std::shared_ptr<KernelObject> Resolve(Handle handle) const {
        const Slot* slot = Find(handle);
        if (!slot) return nullptr;
        auto object = slot->Object();
        if (slot->generation.load(std::memory_order_acquire) != (handle >> kGenerationShift))
            return nullptr;
        return object;
    }

    bool Close(Handle handle) {
        std::shared_ptr<KernelObject> released;  // destroyed outside the lock
        {
            std::lock_guard lock(mutex_);
            Slot* slot = const_cast<Slot*>(Find(handle));
            if (!slot || !slot->Object()) return false;
            const std::uint32_t generation = slot->generation.load(std::memory_order_relaxed);
            slot->generation.store((generation % kGenerationMask) + 1, std::memory_order_release);
            released = slot->Exchange(nullptr);
            freeSlots_.push_back(((handle >> 2) & kMaxSlots) - 1);
            count_.fetch_sub(1, std::memory_order_relaxed);
        }
        return true;
    }

    std::size_t Count() const { return count_.load(std::memory_order_relaxed); }

private:
    Slot* SlotAt(std::uint32_t index) const {
        Chunk* chunk = chunks_[index / kChunkSlots].load(std::memory_order_acquire);
        return chunk ? &(*chunk)[index % kChunkSlots] : nullptr;
    }

    // The slot a well-formed value of the current generation names.
    const Slot* Find(Handle handle) const {
        if (handle == kInvalidHandle || (handle & 3u) != 0) return nullptr;
        const std::uint32_t slotNumber = (handle >> 2) & kMaxSlots;
        if (slotNumber == 0) return nullptr;
        const Slot* slot = SlotAt(slotNumber - 1);
        if (!slot ||
            slot->generation.load(std::memory_order_acquire) != (handle >> kGenerationShift))
            return nullptr;
        return slot;
    }

    std::mutex mutex_;
    std::array<std::atomic<Chunk*>, kChunks> chunks_{};
    std::uint32_t used_ = 0;
    std::vector<std::uint32_t> freeSlots_;
    std::atomic<std::size_t> count_{0};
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
