#include "driver/sim/SimDataThread.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <thread>

#include "common/Clock.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/sim/DecomSim.h"
#include "driver/card/FrameTransfer.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/sim/SimDataThreadExternal.h"
#include "driver/sim/SimFormat.h"
#include "driver/sim/SimSchedule.h"
#include "platform/Sleep.h"
#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"

namespace driver {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
// A sleeping thread looks at its stop flag this often, so a detach never
// waits out a long period.
constexpr std::int64_t kStopCheckNs = 10 * kNsPerMs;
constexpr std::uint32_t kIdleMs = 10;
constexpr std::uint32_t kNotReadyMs = 1;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::array<std::atomic<simdatathread*>, kMaxCards> gSimThreads{};

// A block of the setup's frames, each led by its five header words.
std::int64_t BlockBytes(const setup::DecomSetupRecord& setup) {
    return (static_cast<std::int64_t>(setup.WordsPerFrame) + setup::kFrameHeaderWords) * 2 *
           setup.FramesPerInterrupt;
}

}  // namespace

simdatathread::simdatathread(int stream, decomchannelclass& channel)
    : stream_(stream),
      channel_(channel),
      format_(std::make_unique<setup::SimSetupRecord>()),
      staging_(new std::uint8_t[kFrameBufferBytes]()) {
    SetPriority(common::kThreadPriorityHighest);
    // It stands in for the card's own clock, which a busy host does not hold
    // up: late, it sends the blocks it owes half a block's time apart, and a
    // consumer that is late too finds one overwritten.
    SetDataPathPriority();
    // The channel's simulator when it has one; Reload brings later changes.
    if (auto* simulator = dynamic_cast<decomsimclass*>(channel_.Units().simulator.get())) {
        std::memcpy(format_.get(), &simulator->Setup(), sizeof *format_);
        std::copy_n(simulator->UserWaves().begin(), userWaves_.size(), userWaves_.begin());
    } else {
        setup::SetSimSetupDefaults(
            *format_, std::span<setup::UserDefWaveRecord, setup::kSimDynamicWords>(userWaves_));
    }
    UpdateTiming();
    BuildWaveTables(waveTables_, channel_.Setup().NumSubframes, channel_.Setup().CommonWordLength);
    ResetSlots();
}

simdatathread::~simdatathread() { StopAndJoin(); }

void simdatathread::Hold() {
    holds_.fetch_add(1, std::memory_order_seq_cst);
    while (building_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void simdatathread::ReleaseHold() {
    if (holds_.fetch_sub(1, std::memory_order_seq_cst) <= 0) holds_.store(0);
}

bool simdatathread::TryEnterBuild() {
    building_.store(true, std::memory_order_seq_cst);
    if (holds_.load(std::memory_order_seq_cst) > 0 || !Running()) {
        building_.store(false, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

void simdatathread::Reload(const setup::SimSetupRecord* format,
                           const setup::UserDefWaveRecord* waves) {
    Hold();
    if (format != nullptr) std::memcpy(format_.get(), format, sizeof *format_);
    if (waves != nullptr) std::copy_n(waves, userWaves_.size(), userWaves_.begin());
    UpdateTiming();
    BuildWaveTables(waveTables_, channel_.Setup().NumSubframes, channel_.Setup().CommonWordLength);
    ResetSlots();
    ReleaseHold();
}

SimLockState simdatathread::LockState() const {
    return {lockMajor_.load(std::memory_order_relaxed), lockMinor_.load(std::memory_order_relaxed),
            lockFlag_.load(std::memory_order_relaxed)};
}

void simdatathread::SetLockState(std::int32_t major, std::int32_t minor, bool flag) {
    lockMajor_.store(major, std::memory_order_relaxed);
    lockMinor_.store(minor, std::memory_order_relaxed);
    lockFlag_.store(flag, std::memory_order_relaxed);
}

bool simdatathread::Ending() const { return StopRequested() || gDetaching.load(); }

bool simdatathread::SleepUntil(std::int64_t deadlineNs) {
    for (;;) {
        if (Ending()) return false;
        const std::int64_t now = MonotonicNs();
        if (now >= deadlineNs) return true;
        const std::int64_t wake = std::min(deadlineNs, now + kStopCheckNs);
        const timespec at{static_cast<time_t>(wake / 1'000'000'000),
                          static_cast<long>(wake % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
}

void simdatathread::Idle() {
    SleepUntil(MonotonicNs() + kIdleMs * kNsPerMs);
    SetLockState(kLockVerify, kLockVerify, false);
}

bool simdatathread::BlockFits() const {
    const setup::DecomSetupRecord& setup = channel_.Setup();
    if (setup.WordsPerFrame < 1 || setup.WordsPerFrame > setup::kDecomWordEntries ||
        setup.FramesPerInterrupt < 1 || channel_.FrameBuffer() == nullptr)
        return false;
    return BlockBytes(setup) <= static_cast<std::int64_t>(kFrameBufferBytes);
}

bool simdatathread::BuildFramesFromExternal(const std::uint8_t* source, double time) {
    const setup::DecomSetupRecord& setup = channel_.Setup();
    ExternalSourceHeader header;
    std::memcpy(&header, source, sizeof header);
    const int words = setup.WordsPerFrame;
    const int frames = setup.FramesPerInterrupt;
    if (!FormatMatchesExternal(header, setup) ||
        static_cast<std::size_t>(words) * static_cast<std::size_t>(frames) >
            kExternalSourceDataWords) {
        SetLockState(kLockSearch, kLockSearch, true);
        return false;
    }
    SetLockState(kLockLocked, kLockLocked, true);
    TakeExternalBitRate(header.BitRate);

    const double ownRate = frameRate_.load(std::memory_order_relaxed);
    const double step = header.FrameRate > 0.0 ? 1.0 / header.FrameRate
                        : ownRate > 0.0        ? 1.0 / ownRate
                                               : 0.0;
    const int startBit = std::clamp<int>(setup.SubFrameIdStartBit, 0, 15);
    const std::uint32_t mask = (1u << (startBit + 1)) - 1;
    const int rshift = SimSfidShift(
        startBit, static_cast<std::uint32_t>(std::clamp<std::int32_t>(setup.LastFrame, 0, 1023)));
    const int sfidIndex = std::clamp<int>(setup.SubFrameIdWord, 1, words) - 1;
    const bool subframed = setup.NumSubframes > 1;

    const std::uint8_t* data = source + sizeof(ExternalSourceHeader);
    auto* frame = reinterpret_cast<std::uint16_t*>(staging_.get());
    std::uint32_t last = position_.subframeCounter;  // the source's last SFID
    for (int k = 0; k < frames; ++k, frame += words + setup::kFrameHeaderWords) {
        if (HoldRequested()) return false;
        const std::uint8_t* sourceFrame = data + static_cast<std::size_t>(k) * words * 2;
        std::uint16_t sfid = 0;
        std::memcpy(&sfid, sourceFrame + static_cast<std::size_t>(sfidIndex) * 2, sizeof sfid);
        const std::uint32_t counter = subframed ? (sfid & mask) >> rshift : 0;
        setup::PackTimeTag(frame, time + k * step);
        frame[4] = static_cast<std::uint16_t>((counter & setup::kFrameCounterMask) |
                                              setup::kSimulatedStatusBits);
        std::memcpy(frame + setup::kFrameHeaderWords, sourceFrame,
                    static_cast<std::size_t>(words) * 2);
        last = counter;
    }
    position_.subframeCounter = last;
    return true;
}

// The stream runs at the source's rate, and the channel's record (which the
// shared-memory output copies) and the simulator's say so. The thread writes
// the two rates while it builds; every other call that reads them, or
// writes either record, holds the thread first.
void simdatathread::TakeExternalBitRate(std::int32_t bitRate) {
    const auto rate = static_cast<std::uint32_t>(std::max(bitRate, 0));
    channel_.Setup().BitRate = static_cast<std::int32_t>(rate);
    format_->SimBitRate = rate;
    if (decomsimclass* simulator = ChannelSimulator(channel_)) simulator->Setup().SimBitRate = rate;
    simBitRate_.store(rate, std::memory_order_relaxed);
}

// The block goes into the channel's buffer as a transfer does (counted
// around its copy), then the interrupt path's announce step, so that a
// consumer cannot tell the two apart.
void simdatathread::PublishBlock() {
    const setup::DecomSetupRecord& setup = channel_.Setup();
    const auto bytes = static_cast<std::uint32_t>(BlockBytes(setup));
    frames_.BeginBlock(static_cast<std::uint32_t>(setup.FramesPerInterrupt));
    channel_.BeginBlock(setup.FramesPerInterrupt);
    std::memcpy(channel_.FrameBuffer(), staging_.get(), bytes);
    channel_.EndBlock();
    frames_.EndBlock();
    blocksBuilt_.fetch_add(1, std::memory_order_relaxed);
    driver::AnnounceBlock(channel_, bytes);
}

void simdatathread::Run() {
    external_.reset();
    external_ = std::make_unique<extsharedmeminclass>(stream_);
    SimSchedule schedule;
    SimTimeBase clock;
    while (!StopRequested()) {
        if (gDetaching) {
            SpeakerClick();
            return;
        }
        if (stream_ >= kMaxCards || channel_.FrameBuffer() == nullptr ||
            channel_.FrameEvent() == platform::kInvalidHandle) {
            SleepUntil(MonotonicNs() + kNotReadyMs * kNsPerMs);
            continue;
        }
        if (!TryEnterBuild()) {
            IdleOutsideBuild(schedule);
            continue;
        }
        const bool external = channel_.Setup().eInputSource == kInputSourceExternal;
        const std::int64_t periodNs = static_cast<std::int64_t>(PeriodMs()) * kNsPerMs;
        const std::int64_t blockNs = BlockNs();
        LeaveBuild();

        if (external) {
            schedule.Restart();
            // Waited in short slices so that a stop is seen at once.
            platform::WaitResult result = platform::WaitResult::Timeout;
            const std::int64_t until = MonotonicNs() + 2 * periodNs;
            while (result == platform::WaitResult::Timeout && !Ending() && MonotonicNs() < until)
                result =
                    external_->WaitForBlock(static_cast<std::uint32_t>(kStopCheckNs / kNsPerMs));
            if (Ending()) {
                SpeakerClick();
                return;
            }
            if (result != platform::WaitResult::Signalled || external_->View() == nullptr) {
                SetLockState(kLockSearch, kLockSearch, false);
                continue;
            }
        } else if (!SleepUntil(schedule.BuildAt(MonotonicNs(), blockNs))) {
            SpeakerClick();
            return;
        }

        if (!TryEnterBuild()) {
            IdleOutsideBuild(schedule);
            continue;
        }
        // A source's block is stamped when it comes; the thread's own carry
        // their place on the grid, however late the thread woke.
        const std::int64_t now = MonotonicNs();
        const double time =
            clock.SecondsOfYear(external ? now : schedule.Due(), now, common::LocalTimeOfYearSeconds());
        // A block cut short or refused is not new data.
        const bool fits = BlockFits();
        const bool built = fits && (channel_.Setup().eInputSource == kInputSourceExternal
                                        ? external && BuildFramesFromExternal(external_->View(), time)
                                        : !external && BuildFramesFromFormat(time));
        if (built) PublishBlock();
        // A format that makes no block lets its time pass; a block cut short
        // by a hold is built again once the hold ends.
        if (!external && (built || !fits)) schedule.Built(now);
        LeaveBuild();
    }
}

// Stopped, the stream's next block lays a new grid; held (a setup changing
// under a running stream), it keeps its grid and catches up afterwards, so
// that a bit synchronizer's load, which retimes the stream, leaves no gap.
void simdatathread::IdleOutsideBuild(SimSchedule& schedule) {
    if (!Running()) schedule.Restart();
    Idle();
}

simdatathread* SimulatorThread(int card) {
    if (card < 0 || card >= kMaxCards) return nullptr;
    return gSimThreads[static_cast<std::size_t>(card)].load(std::memory_order_acquire);
}

void RetimeSimulatorThread(int card) {
    simdatathread* thread = SimulatorThread(card);
    if (thread == nullptr) return;
    thread->Hold();
    platform::Sleep(kRetimeSettleMs);
    thread->UpdateTiming();
    thread->ReleaseHold();
}

void StartSimDataThreads() {
    for (int i = 0; i < kMaxCards; ++i) {
        decomcardclass* card = Library().cards[static_cast<std::size_t>(i)].load();
        decomchannelclass* channel = card != nullptr ? card->Channel(0) : nullptr;
        if (channel == nullptr || !channel->Usable()) continue;
        auto* thread = new simdatathread(i, *channel);
        gSimThreads[static_cast<std::size_t>(i)].store(thread, std::memory_order_release);
        thread->Start();
    }
}

void StopSimDataThreads() {
    for (auto& slot : gSimThreads) delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace driver
