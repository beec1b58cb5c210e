#pragma once

// The simulator data thread: in simulation it plays the card's channel A,
// building one frame block per block time from the simulator's format (or
// copying one from the external frame source) and moving it into the
// channel's frame buffer and announcing it exactly as the interrupt path
// does.
//
// Threads: the exported calls change the channel's setup and the
// simulator's format only while the thread is held (Hold returns once the
// thread has stopped touching them); everything shared without a hold is
// atomic. Nothing is allocated or locked per block.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/Thread.h"
#include "driver/card/BufferFrameCounts.h"
#include "setup/DecomSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace driver {

class decomchannelclass;
class extsharedmeminclass;
class SimSchedule;
struct ExternalSourceHeader;

inline constexpr std::uint32_t kInputSourceExternal = 3;
inline constexpr std::uint32_t kInputSourceSimulatorOnly = 5;
inline constexpr int kWaveTables = 8;
inline constexpr int kWaveTableEntries = 1024;
inline constexpr std::uint32_t kMinSimPeriodMs = 1;
inline constexpr std::uint32_t kMaxSimPeriodMs = 2999;

// The period of a block of `framesPerInterrupt` frames at `frameRate`
// frames per second (a rate of 0 counts one second per frame): 1 to 2,999 ms.
std::uint32_t SimPeriodMs(double frameRate, std::int32_t framesPerInterrupt);
// The same block's time as it is, in nanoseconds, kept to the same bounds:
// the blocks come at this pace, so that the stream runs at its bit rate
// (at the whole milliseconds above a block of 9.6 ms came every 9 ms, 7 %
// more frames than the rate, and one of 1.9 ms every 1 ms).
std::int64_t SimBlockNs(double frameRate, std::int32_t framesPerInterrupt);

// The frame-sync pattern as the words of the frame it occupies.
struct SyncWords {
    int first = 0;  // 0-based word index
    int count = 0;
    std::array<std::uint16_t, 64> values{};
};
SyncWords PlaceSyncPattern(const setup::DecomSetupRecord& setup);

// The eight wave tables for a major frame of `subframes` minor frames of
// `wordLength`-bit words (both limited to their ranges first).
using WaveTables = std::array<std::array<std::int16_t, kWaveTableEntries>, kWaveTables>;
void BuildWaveTables(WaveTables& tables, std::uint32_t subframes, std::uint32_t wordLength);

// The frame-lock state the thread reports for its channel.
struct SimLockState {
    std::int32_t majorFrame = 0;
    std::int32_t minorFrame = 0;
    bool flag = false;
};

class simdatathread final : public common::Thread {
  public:
    // stream: the card index (the loop runs only below 8); channel: the
    // card's channel A, which must outlive the thread.
    simdatathread(int stream, decomchannelclass& channel);
    ~simdatathread() override;

    // Keeps the thread from building; returns once it has let go of the
    // setup, the format and the buffer. Holds nest.
    void Hold();
    void ReleaseHold();

    // With the thread held: the sync pattern, subframe count, bit rate
    // (the Pell bit synchronizer's unless the input source is the simulator
    // alone or there is none), frame rate and period from the channel's setup.
    void UpdateTiming();
    // Takes a new simulator format and, when given, the five user waves,
    // then rebuilds the timing, wave tables and slots. Holds the thread itself.
    void Reload(const setup::SimSetupRecord* format, const setup::UserDefWaveRecord* waves);

    void SetRunning(bool running) { running_.store(running, std::memory_order_release); }
    bool Running() const { return running_.load(std::memory_order_acquire); }

    std::uint32_t PeriodMs() const { return periodMs_.load(std::memory_order_relaxed); }
    std::int64_t BlockNs() const { return blockNs_.load(std::memory_order_relaxed); }
    double FrameRate() const { return frameRate_.load(std::memory_order_relaxed); }
    std::uint32_t BlocksBuilt() const { return blocksBuilt_.load(std::memory_order_relaxed); }
    // Raised once a block's frames are in the channel's buffer; FramesBegun
    // before they go in (BufferFrameCounts.h).
    std::uint32_t FramesBuilt() const { return frames_.Total(); }
    std::uint32_t FramesBegun() const { return frames_.Begun(); }
    // Both counts back to 0, as a card channel's go at each setup load, so
    // that a reader counts the new setup's frames from there. Held only.
    void RestartFrameCounts() { frames_.Reset(); }
    SimLockState LockState() const;
    // The stream's bit rate as the timing or the external source last set it.
    std::uint32_t SimBitRate() const { return simBitRate_.load(std::memory_order_relaxed); }

  protected:
    void Run() override;

  private:
    struct WaveSlot {
        std::uint32_t position = 0;  // 1-based word
    };
    struct PatternSlot {
        std::uint32_t frame = 0;
        std::uint32_t word = 0;  // 1-based
    };
    // Where the stream stands in its frames: taken back when a block is cut
    // short, so that the next block goes on from the last one sent.
    struct FramePosition {
        std::array<WaveSlot, setup::kSimDynamicWords> waves{};
        std::array<PatternSlot, setup::kSimUniqueWords> patterns{};
        std::uint32_t subframeCounter = 0;
    };

    // Enters the building state unless held or stopped; LeaveBuild ends it.
    bool TryEnterBuild();
    void LeaveBuild() { building_.store(false, std::memory_order_seq_cst); }
    bool HoldRequested() const { return holds_.load(std::memory_order_relaxed) > 0; }
    bool Ending() const;
    // Sleeps until the monotonic time (ns), waking early to end; false then.
    bool SleepUntil(std::int64_t deadlineNs);
    void SetLockState(std::int32_t major, std::int32_t minor, bool flag);
    void Idle();
    void IdleOutsideBuild(SimSchedule& schedule);
    void ResetSlots();
    std::uint32_t StreamBitRate() const;
    void TakeExternalBitRate(std::int32_t bitRate);
    bool BlockFits() const;

    // Build the block into the staging buffer, its first frame at `time`
    // (seconds of the year); false when refused or cut short by a hold.
    bool BuildFramesFromFormat(double time);
    std::uint16_t FormatWordValue(std::uint32_t word);
    bool BuildFramesFromExternal(const std::uint8_t* source, double time);
    // The staged block into the channel's buffer, counted and announced.
    void PublishBlock();

    int stream_;
    decomchannelclass& channel_;
    std::unique_ptr<setup::SimSetupRecord> format_;
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords> userWaves_{};
    WaveTables waveTables_{};
    FramePosition position_;
    SyncWords sync_;
    std::unique_ptr<extsharedmeminclass> external_;
    // Each block is built here, made once, and then moved into the channel's
    // buffer whole: a consumer never finds a block half built there, and a
    // block cut short leaves the buffer as it was.
    std::unique_ptr<std::uint8_t[]> staging_;

    std::atomic<std::uint32_t> periodMs_{10};
    std::atomic<std::int64_t> blockNs_{10'000'000};
    std::atomic<double> frameRate_{100.0};
    std::atomic<std::uint32_t> simBitRate_{0};
    std::atomic<std::uint32_t> blocksBuilt_{0};
    BufferFrameCounts frames_;
    std::atomic<bool> running_{false};
    std::atomic<int> holds_{0};
    std::atomic<bool> building_{false};
    std::atomic<std::int32_t> lockMajor_{0};
    std::atomic<std::int32_t> lockMinor_{0};
    std::atomic<bool> lockFlag_{false};
};

// The thread of simulated card `card`; null outside simulation or for a
// card without one. Valid from the attach to the detach.
simdatathread* SimulatorThread(int card);
// Holds the card's thread, lets it settle (10 ms), takes the channel's
// setup anew and lets it go on; nothing for a card without one.
inline constexpr std::uint32_t kRetimeSettleMs = 10;
void RetimeSimulatorThread(int card);
// Made and started for every simulated card's channel A; stopped and freed
// before the cards.
void StartSimDataThreads();
void StopSimDataThreads();

}  // namespace driver
