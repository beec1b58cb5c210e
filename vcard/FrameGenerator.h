#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "vcard/DriverLock.h"
#include "vcard/FramePlan.h"
#include "vcard/VirtualCard.h"

namespace vcard {

// What the frame generator needs of the stand-in. Every call comes under the
// stand-in's lock, held alone or shared together with the card's lock.
class FrameHost {
  public:
    virtual int CardTotal() const = 0;
    virtual VirtualCard& CardNumbered(int card) = 0;
    virtual std::mutex& CardMutex(int card) = 0;
    // Registered, decommutator running (register 8 bit 7) and the channel's interrupt enabled.
    virtual bool ChannelStarted(int card, int channel) const = 0;
    // New blocks lie in these channels' windows (bit c for channel c): one
    // card interrupt. False when no enabled interrupt of the card took it.
    virtual bool AnnounceBlocks(int card, unsigned channels) = 0;
    // Interrupts of blocks that were overwritten before their consumer came for them.
    virtual void LoseInterrupts(int card, std::uint64_t count) = 0;

  protected:
    ~FrameHost() = default;
};

// Started channels make frame blocks on their own. A paced channel makes one
// block every bits per frame x frames per block / bit rate seconds, on one
// thread for the whole module that sleeps to the next deadline and runs only
// while a paced channel is started; a late wake-up makes every block that
// fell due meanwhile, each with its own time. A free-running channel makes
// its next block whenever a wait on its card's interrupt finds nothing to
// deliver, so blocks come as fast as the consumer takes them.
//
// Each channel has one frame window, which the consumer reads without the
// stand-in's lock. A block is written into it only when the consumer has
// finished with the channel's last block: it was announced, a wait returned
// it and the consumer came back to wait. Until then blocks that fall due are
// held, in order, and go out one a wait; beyond kMostHeldBlocks the oldest
// is lost and counted as a lost interrupt, so the stream shows a gap the
// lost count accounts for, never a block twice.
//
// Locking: the caller holds the stand-in's lock alone for every call but
// ConsumerWaits and ConsumerTook, which come with it shared and the card's
// lock held, from the card's interrupt wait; the thread holds it shared and
// takes each card's lock in turn, passing over a card whose lock a request
// holds and coming back to it kBusyCardRetry later. So a card's channels
// change under its own lock (or the stand-in's held alone), cards run side
// by side, and no card's requests hold up another card's blocks.
class FrameGenerator {
  public:
    using Lock = std::unique_lock<DriverLock>;
    using Clock = std::chrono::steady_clock;

    // Blocks of one paced channel come at most this often.
    static constexpr Clock::duration kShortestPeriod = std::chrono::microseconds(10);
    // Blocks a channel holds for a consumer that has not come back yet.
    static constexpr std::uint64_t kMostHeldBlocks = 64;
    // The thread's real-time priority where permitted.
    static constexpr int kClockPriority = 20;
    // How soon the thread comes back to a card whose lock a request held.
    static constexpr Clock::duration kBusyCardRetry = std::chrono::microseconds(100);

    FrameGenerator(DriverLock& mutex, FrameHost& host) : mutex_(mutex), host_(host) {}
    ~FrameGenerator();  // after Stop
    FrameGenerator(const FrameGenerator&) = delete;
    FrameGenerator& operator=(const FrameGenerator&) = delete;

    // The cards were replaced: every channel stopped, bit rates as the cards
    // describe them, none free-running.
    void ResetCards();
    bool SetFreeRunning(int card, int channel, bool on);
    bool SetBitRate(int card, int channel, std::uint32_t bitsPerSecond);
    // Blocks the channel made since its card was loaded; -1 for a bad card or channel.
    std::int64_t BlockCount(int card, int channel) const;
    bool ThreadRunning() const { return thread_.joinable(); }

    // After anything that may start or stop a channel: a channel that
    // started takes up its format, bit rate and frames per block. Starts the
    // thread when a paced channel runs; ends it when none does (the lock is
    // released while the thread is joined).
    // `changed`: a card's channels were taken up by UpdateCard since.
    void Reschedule(Lock& lock, bool changed = false);
    // The part of a reschedule that is the card's alone, so a register
    // write and its effect are one step (the card's lock held): a channel
    // that started takes up its format, bit rate and frames per block, one
    // that stopped holds nothing. True when one did; the thread then needs
    // a Reschedule.
    bool UpdateCard(int card);
    // The consumer of the card's interrupt is back to wait: it has done with
    // the blocks its last wait returned, and held blocks go out. `idle`: the
    // wait would block, so free-running channels make their next block.
    void ConsumerWaits(int card, bool idle);
    // A wait returned the card's interrupt: its consumer takes the blocks announced.
    void ConsumerTook(int card);
    // The card's interrupt was enabled or disabled: no consumer has a block
    // in hand or is about to take one; held blocks wait for the next wait.
    void ConsumerChanged(int card);
    // Moves the clock that paces and tags the blocks ahead, as if the thread
    // had been held up that long (tests).
    void AdvanceClock(Clock::duration by);
    // Ends the thread for good (the module detaches).
    void Stop(Lock& lock);

  private:
    struct Channel {
        bool started = false;
        bool planned = false;
        bool freeRunning = false;
        std::uint32_t bitRate = 0;
        FramePlan plan;
        std::uint16_t counter = 0;
        double framePeriod = 0;    // seconds
        Clock::duration period{};  // between blocks; zero when not paced
        Clock::time_point deadline{};
        std::int64_t blocks = 0;
        bool announced = false;       // the window's block awaits a wait that returns it
        bool taken = false;           // a wait returned it; its consumer may be reading it
        std::uint64_t held = 0;       // blocks due that the window could not take yet
        Clock::time_point heldEnd{};  // when the oldest held block fell due
    };
    using CardChannels = std::array<Channel, kMaxChannels>;

    bool Has(int card, int channel) const;
    Channel* Find(int card, int channel);
    void Start(int card, int channel, Channel& state, Clock::time_point now);
    bool Paced(const Channel& state) const {
        return state.started && state.planned && !state.freeRunning && state.period.count() > 0;
    }
    Clock::time_point Now() const { return Clock::now() + skew_; }
    // Writes the channel's next block into its window; its last frame is complete at `end`.
    void WriteBlock(int card, int channel, Channel& state, Clock::time_point end);
    // A block falls due at `end`: written (bit in `made`) when the window is
    // free, else held; a held block pushed out counts in `lost`.
    void Due(int card, int channel, Channel& state, Clock::time_point end, unsigned& made,
             std::uint64_t& lost);
    // Every block of a paced channel due by `now`.
    void CatchUp(int card, int channel, Channel& state, Clock::time_point now, unsigned& made,
                 std::uint64_t& lost);
    void Deliver(int card, unsigned made, std::uint64_t lost);
    double SecondsOfYear(Clock::time_point at) const;
    void EndThread(Lock& lock);
    void Run(std::uint64_t generation);

    DriverLock& mutex_;
    FrameHost& host_;
    std::vector<CardChannels> cards_;
    std::condition_variable_any wakeUp_;
    std::thread thread_;
    std::uint64_t generation_ = 0;  // bumped to end the running thread
    bool stopped_ = false;
    Clock::duration skew_{};  // added to the steady clock (AdvanceClock)
    // Seconds of the year at the steady clock's zero, taken when a channel starts.
    std::atomic<double> yearOffset_{0};
};

}  // namespace vcard
