#pragma once

// What the attach builds once and the interrupt path reads on every block:
// the card table, the cards' information records, the kernel plug-in and the
// two transfer locks (one per channel position, shared by all cards).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "driver/bridge/P9080Bridge.h"
#include "driver/kernel/KernelDriverInterface.h"
#include "platform/SpinThenSleepLock.h"

namespace driver {

class decomcardclass;

inline constexpr int kMaxCards = 8;
inline constexpr int kChannelPositions = 2;  // channel A and channel B of every card

// Cards served: counted at attach, or simulated; never above kMaxCards.
inline std::atomic<std::int32_t> gNumCards{0};

struct LibraryState {
    // Slot i holds card i; the per-card interrupt callbacks find their card here.
    std::array<std::atomic<decomcardclass*>, kMaxCards> cards{};
    // Filled by the count; a card object copies its own record at open.
    std::array<CardInfoRecord, kMaxCards> cardInfo{};
    // The plug-in that handles the card interrupts, open from attach to detach.
    std::unique_ptr<P9080Bridge> plugInBridge;
    PlugInRecord plugIn{};
    bool plugInRegistered = false;
    // A DMA transfer of channel c of any card runs inside transferLocks[c].
    // Held for one transfer only, so a card that meets another there spins
    // rather than sleeps.
    std::array<platform::SpinThenSleepLock, kChannelPositions> transferLocks;
};

// Made on first use and never destroyed, so an interrupt thread still ending
// during process exit never finds it gone; the detach empties it.
LibraryState& Library();

// The card object of an index below gNumCards; null for any other index.
decomcardclass* CardAt(std::int32_t card);

}  // namespace driver
