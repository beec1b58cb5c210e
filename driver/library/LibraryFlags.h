#pragma once

#include <atomic>

namespace driver {

// Library-wide modes that the attach and detach code owns; the debug log's
// open clears the detaching and simulation flags. Read from any thread.
inline std::atomic<bool> gDebugLogging{false};
inline std::atomic<bool> gSimulateMode{false};
inline std::atomic<bool> gDetaching{false};
// A card was found in DOS mode: the attach makes no card objects.
inline std::atomic<bool> gNeedsReboot{false};
// Frame blocks are also published to other processes through shared memory.
inline std::atomic<bool> gSharedMemOutput{false};
// Every card moves its blocks by copy, never by DMA.
inline std::atomic<bool> gForceDmaOff{false};
// Set by OrvaneOpen, cleared at detach; guarded exports answer 2 without it.
inline std::atomic<bool> gApiOpened{false};

}  // namespace driver
