#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "vcard/FramePlan.h"
#include "vcard/VirtualCard.h"

namespace vcard {

// What the frame generator needs of the stand-in. Every call comes under the
// stand-in's lock.
class FrameHost {
  public:
    virtual int CardTotal() const = 0;
    virtual VirtualCard& CardNumbered(int card) = 0;
    // Registered, decommutator running (register 8 bit 7) and the channel's interrupt enabled.
    virtual bool ChannelStarted(int card, int channel) const = 0;
    // A wait of the card's interrupt returned a block that its consumer may still be reading.
    virtual bool ConsumerBusy(int card) const = 0;
    // New blocks lie in these channels' windows (bit c for channel c): one card interrupt.
    virtual void AnnounceBlocks(int card, unsigned channels) = 0;

  protected:
    ~FrameHost() = default;
};

// Started channels make frame blocks on their own. A paced channel makes one
// block every bits per frame x frames per block / bit rate seconds, on one
// thread for the whole module that sleeps to the next deadline and runs only
// while a paced channel is started. A free-running channel makes its next
// block whenever a wait on its card's interrupt finds nothing to deliver, so
// blocks come as fast as the consumer takes them. Guarded by the stand-in's
// lock, which the caller holds for every call.
class FrameGenerator {
  public:
    using Lock = std::unique_lock<std::mutex>;
    using Clock = std::chrono::steady_clock;

    // Blocks of one paced channel come at most this often.
    static constexpr Clock::duration kShortestPeriod = std::chrono::microseconds(10);

    FrameGenerator(std::mutex& mutex, FrameHost& host) : mutex_(mutex), host_(host) {}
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
    void Reschedule(Lock& lock);
    // A wait is about to block on the card's interrupt with nothing to deliver.
    void ServeWait(int card);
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
    };
    using CardChannels = std::array<Channel, kMaxChannels>;

    bool Has(int card, int channel) const;
    Channel* Find(int card, int channel);
    void Start(int card, int channel, Channel& state, Clock::time_point now);
    bool Paced(const Channel& state) const {
        return state.started && state.planned && !state.freeRunning && state.period.count() > 0;
    }
    // Writes the channel's next block (unless its consumer is still reading
    // the last one); the block's last frame is complete at `end`.
    void MakeBlock(int card, int channel, Channel& state, Clock::time_point end, bool writeWindow);
    double SecondsOfYear(Clock::time_point at) const;
    void EndThread(Lock& lock);
    void Run(std::uint64_t generation);

    std::mutex& mutex_;
    FrameHost& host_;
    std::vector<CardChannels> cards_;
    std::condition_variable wakeUp_;
    std::thread thread_;
    std::uint64_t generation_ = 0;  // bumped to end the running thread
    bool stopped_ = false;
    // Seconds of the year at the steady clock's zero, taken when a channel starts.
    double yearOffset_ = 0;
};

}  // namespace vcard
