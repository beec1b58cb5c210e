#include "core/dataready/BlockSink.h"

#include <thread>

namespace core::dataready {

bool BlockSinkSlots::Attach(BlockSink* sink) {
    for (auto& slot : sinks_) {
        if (slot.load() == sink) return true;
    }
    for (auto& slot : sinks_) {
        BlockSink* empty = nullptr;
        if (slot.compare_exchange_strong(empty, sink)) return true;
    }
    return false;
}

// Either the thread's load of the slot comes after the clear in the single
// order of these sequentially consistent operations (it sees no sink), or
// the detach's read of the pass comes after the thread's start of a pass
// (the detach waits for that pass to end).
void BlockSinkSlots::Detach(BlockSink* sink) {
    if (sink == nullptr) return;
    for (auto& slot : sinks_) {
        BlockSink* expected = sink;
        slot.compare_exchange_strong(expected, nullptr);
    }
    const std::uint32_t pass = pass_.load();
    if ((pass & 1u) == 0) return;
    while (pass_.load(std::memory_order_acquire) == pass) std::this_thread::yield();
}

void BlockSinkSlots::Feed(const TakenBlock& block) noexcept {
    pass_.fetch_add(1);
    for (auto& slot : sinks_) {
        if (BlockSink* sink = slot.load()) sink->TakeBlock(block);
    }
    pass_.fetch_add(1, std::memory_order_release);
}

}  // namespace core::dataready
