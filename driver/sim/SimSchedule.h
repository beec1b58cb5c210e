#pragma once

// When the simulator data thread builds its next block, and what time its
// frames carry. The blocks keep to a grid of one block's time each on the
// monotonic clock, so slow builds and late wake-ups do not add up, and each
// block's frames carry the time of its place on the grid, not the time the
// thread got round to building it: a late wake-up neither loses frames nor
// leaves a gap between one block's time tags and the next. A thread that
// fell behind (the host did not run it when a block was due) catches up,
// but never builds two blocks less than half a block's time apart: a card's
// clock never bunches its blocks, and the channel's buffer holds one block,
// so blocks built back to back overwrite each other before a consumer
// woken by the same stall can copy them.

#include <cstdint>

namespace driver {

class SimSchedule {
  public:
    // Behind by more than this (a stalled machine), the grid starts afresh
    // rather than catching up on the missed blocks.
    static constexpr std::int64_t kMaxCatchUpNs = 1'000'000'000;

    // The time to build the next block at. Its place on the grid is Due():
    // one block's time after the last block built, or, on a fresh grid, one
    // block's time after `now`.
    std::int64_t BuildAt(std::int64_t now, std::int64_t periodNs);
    std::int64_t Due() const { return due_; }
    // The block due at Due() was built at `now`. A block not built (cut
    // short, refused) keeps its place: the next BuildAt asks for it again.
    void Built(std::int64_t now);
    // The stream stopped: its next block starts a new grid.
    void Restart() { haveLast_ = false; }

  private:
    std::int64_t due_ = 0;
    std::int64_t lastDue_ = 0;
    std::int64_t lastBuilt_ = 0;
    bool haveLast_ = false;
};

// The library clock's time (seconds of the year) of a monotonic instant.
// The pair is taken once and kept, so frame times step exactly with the
// grid, and taken again when the library clock has left the monotonic one
// by more than kMaxDriftSeconds: a step of the host's clock, or the year's end.
class SimTimeBase {
  public:
    static constexpr double kMaxDriftSeconds = 0.5;

    // `nowNs` and `secondsNow` are read together; `atNs` is the instant wanted.
    double SecondsOfYear(std::int64_t atNs, std::int64_t nowNs, double secondsNow);

  private:
    std::int64_t baseNs_ = 0;
    double baseSeconds_ = 0.0;
    bool set_ = false;
};

}  // namespace driver
