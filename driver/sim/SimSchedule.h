#pragma once

// When the simulator data thread builds its next block. The blocks keep to
// a grid of one period each on the monotonic clock, so slow builds and late
// wake-ups do not add up; a thread that fell behind (the host did not run
// it when a block was due) catches up, but never builds two blocks less than
// half a period apart. A card's clock never bunches its blocks, and the
// channel's buffer holds one block: blocks built back to back overwrite each
// other before a consumer woken with the thread can copy them.

#include <cstdint>

namespace driver {

class SimSchedule {
  public:
    // Behind by more than this (a stalled machine), the grid starts afresh
    // rather than catching up on the missed blocks.
    static constexpr std::int64_t kMaxCatchUpNs = 1'000'000'000;

    // The time to build the next block at, asked after each block; the first
    // ask after Restart lays the grid one period after `now`.
    std::int64_t Next(std::int64_t now, std::int64_t periodNs);
    // The thread woke at `now` to build a block.
    void Woke(std::int64_t now) { lastWake_ = now; }
    // The thread was held or idle: its next block starts a new grid.
    void Restart() { started_ = false; }

  private:
    std::int64_t slot_ = 0;
    std::int64_t lastWake_ = 0;
    bool started_ = false;
};

}  // namespace driver
