/*
 * Turns elapsed time and interrupt waits into frame blocks for each card's channels. Reschedule
 * compares what the host says is started with the remembered state, lets Start derive format,
 * period and first deadline, and starts or ends the thread. Run then passes each paced channel
 * through CatchUp and Due, while ConsumerWaits writes held and free-running blocks; both finish in
 * WriteBlock and Deliver. A window goes from free to announced to taken and back to free, driven
 * by WriteBlock, ConsumerTook and ConsumerWaits in that order. Held blocks are not stored: a
 * count, the oldest one's time and the frame counter are enough to write them later.
 */
#include "vcard/FrameGenerator.h"

#include <sched.h>

#include <algorithm>

#include "vcard/IrigReader.h"

namespace vcard {

FrameGenerator::~FrameGenerator() {
    // Stop has joined the thread; a thread left running here would outlive the cards.
    if (thread_.joinable()) std::terminate();
}

// Block counts and held blocks go with the old state. A running thread finds nothing paced in the
// new state until a Reschedule takes the channels up.
void FrameGenerator::ResetCards() {
    cards_.assign(static_cast<std::size_t>(host_.CardTotal()), CardChannels{});
    for (int card = 0; card < host_.CardTotal(); ++card) {
        for (Channel& state : cards_[static_cast<std::size_t>(card)])
            state.bitRate = host_.CardNumbered(card).Description().bitRate;
    }
}

bool FrameGenerator::Has(int card, int channel) const {
    return card >= 0 && card < static_cast<int>(cards_.size()) && channel >= 0 &&
           channel < kMaxChannels;
}

// Null only for a bad index; callers that have checked the card and loop over kMaxChannels use the
// result unchecked.
FrameGenerator::Channel* FrameGenerator::Find(int card, int channel) {
    if (!Has(card, channel)) return nullptr;
    return &cards_[static_cast<std::size_t>(card)][static_cast<std::size_t>(channel)];
}

bool FrameGenerator::SetFreeRunning(int card, int channel, bool on) {
    Channel* state = Find(card, channel);
    if (state == nullptr) return false;
    state->freeRunning = on;
    state->started = false;  // the next reschedule takes the channel up afresh
    return true;
}

bool FrameGenerator::SetBitRate(int card, int channel, std::uint32_t bitsPerSecond) {
    Channel* state = Find(card, channel);
    if (state == nullptr) return false;
    state->bitRate = bitsPerSecond;
    // Start alone turns the bit rate into a period, so a running channel has to look stopped for
    // UpdateCard to start it again.
    state->started = false;
    return true;
}

std::int64_t FrameGenerator::BlockCount(int card, int channel) const {
    if (!Has(card, channel)) return -1;
    return cards_[static_cast<std::size_t>(card)][static_cast<std::size_t>(channel)].blocks;
}

// The offset is shared by all cards, and one card's start may store it while another card's block
// reads it, hence the atomic. No other data is published through it, so relaxed order is enough.
double FrameGenerator::SecondsOfYear(Clock::time_point at) const {
    return yearOffset_.load(std::memory_order_relaxed) +
           std::chrono::duration<double>(at.time_since_epoch()).count();
}

void FrameGenerator::Start(int card, int channel, Channel& state, Clock::time_point now) {
    CardRegisters& registers = host_.CardNumbered(card).Registers();
    const std::uint8_t blockCount = registers.Written(
        static_cast<std::uint32_t>(channel) * kRegistersPerChannel + kBlockCountRegister);
    // A failed plan leaves the channel started but unplanned: it makes no blocks, paced or
    // free-running, until it is started again with a usable format.
    state.planned = state.plan.Build(registers.Format(channel), blockCount);
    state.counter = state.plan.FirstFrame();
    state.framePeriod = 0;
    state.period = {};
    if (state.planned && state.bitRate > 0) {
        // For example, 1000 bits a frame at 1,000,000 bits a second is 1 ms a frame, and 4 frames
        // a block make a period of 4 ms.
        state.framePeriod = static_cast<double>(state.plan.BitsPerFrame()) / state.bitRate;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(state.framePeriod * state.plan.FramesPerBlock()));
        // The lower bound also keeps a very short period from truncating to zero, which Paced
        // would read as not paced. Only the block spacing is stretched; framePeriod keeps the
        // nominal rate for the time tags.
        state.period = std::max(period, kShortestPeriod);
        // A block is due when its last frame is complete, so the first comes one full period after
        // the start.
        state.deadline = now + state.period;
    }

    // Time tags follow the generator's clock from the wall clock's reading now.
    yearOffset_.store(
        HostSecondsOfYear() - std::chrono::duration<double>(now.time_since_epoch()).count(),
        std::memory_order_relaxed);
}

void FrameGenerator::WriteBlock(int card, int channel, Channel& state, Clock::time_point end) {
    // Counts back from the last frame: with 4 frames of 1 ms ending at 10.000 s, the tags run
    // 9.997, 9.998, 9.999, 10.000. With a bit rate of 0 the frame period is 0 and all frames of
    // the block carry the same time.
    const double firstSeconds =
        SecondsOfYear(end) - (state.plan.FramesPerBlock() - 1) * state.framePeriod;
    std::uint8_t* window = host_.CardNumbered(card).FrameMemory() +
                           static_cast<std::uint32_t>(channel) * kFrameWindowBytes;
    state.plan.Write(window, firstSeconds, state.framePeriod, state.counter);
    state.announced = true;
}

void FrameGenerator::Due(int card, int channel, Channel& state, Clock::time_point end,
                         unsigned& made, std::uint64_t& lost) {
    // Counts blocks that fell due, so held and lost ones are included and are not counted again
    // when they are written.
    ++state.blocks;
    // The test on held keeps the order: a new block must not overtake older ones even if the
    // window is free.
    if (!state.announced && !state.taken && state.held == 0) {
        WriteBlock(card, channel, state, end);
        made |= 1u << channel;
        return;
    }
    if (state.held++ == 0) state.heldEnd = end;
    // The frame counter belongs to the oldest block not yet written, so dropping that block means
    // skipping its frames and moving heldEnd to the next one. With 64 held, a 65th pushes one out
    // and the count stays at 64.
    if (state.held > kMostHeldBlocks) {
        state.plan.Skip(state.counter);
        --state.held;
        state.heldEnd += state.period;
        ++lost;
    }
}

void FrameGenerator::CatchUp(int card, int channel, Channel& state, Clock::time_point now,
                             unsigned& made, std::uint64_t& lost) {
    // Past this point the difference is not negative, as the unsigned cast needs. With a deadline
    // at 10 ms, a period of 4 ms and now at 19 ms, 9 / 4 + 1 gives 3 blocks due, at 10, 14 and 18
    // ms.
    if (now < state.deadline) return;
    // Far behind (a stalled host): blocks beyond what could be held are lost at once.
    const std::uint64_t due = static_cast<std::uint64_t>((now - state.deadline) / state.period) + 1;
    if (due > kMostHeldBlocks) {
        // With 100 blocks due, 36 are passed over in one step and the loop below runs 64 times.
        // Due never sees the 36, so the block count is raised here.
        const std::uint64_t gone = due - kMostHeldBlocks;
        state.plan.Skip(state.counter, gone);
        state.blocks += static_cast<std::int64_t>(gone);
        state.deadline += state.period * static_cast<Clock::rep>(gone);
        lost += gone;
    }
    for (; state.deadline <= now; state.deadline += state.period)
        Due(card, channel, state, state.deadline, made, lost);
}

void FrameGenerator::Deliver(int card, unsigned made, std::uint64_t lost) {
    if (lost != 0) host_.LoseInterrupts(card, lost);
    // One call covers all the card's channels. When it is refused, the frame counter has already
    // moved on, so the refused block is not offered again.
    if (made == 0 || host_.AnnounceBlocks(card, made)) return;
    // No consumer will come for these blocks: their windows are free again.
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if ((made >> channel & 1u) != 0) Find(card, channel)->announced = false;
    }
}

// Acts only where the host's answer differs from the remembered state, so a repeated call changes
// nothing. A card beyond the host's total counts as stopped.
bool FrameGenerator::UpdateCard(int card) {
    if (stopped_ || card < 0 || card >= static_cast<int>(cards_.size())) return false;
    bool changed = false;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        Channel& state = *Find(card, channel);
        const bool started = card < host_.CardTotal() && host_.ChannelStarted(card, channel);
        if (started == state.started) continue;
        if (started) Start(card, channel, state, Now());
        state.started = started;
        // While it delivers, the channel reads locked and counts its signal's clock.
        if (card < host_.CardTotal()) {
            host_.CardNumbered(card).Registers().SetDelivering(
                channel, started && state.planned && (state.bitRate > 0 || state.freeRunning),
                state.bitRate);
        }
        // A restarted channel begins with a free window and nothing held, but its block count runs
        // on.
        state.announced = state.taken = false;
        state.held = 0;
        changed = true;
    }
    return changed;
}

void FrameGenerator::Reschedule(Lock& lock, bool changed) {
    if (stopped_) return;
    bool paced = false;
    for (int card = 0; card < static_cast<int>(cards_.size()); ++card) {
        // UpdateCard stands first so that it runs for every card; the other way round, a true
        // `changed` would skip it.
        changed = UpdateCard(card) || changed;
        for (const Channel& state : cards_[static_cast<std::size_t>(card)])
            paced = paced || Paced(state);
    }
    if (paced) {
        if (!thread_.joinable()) {
            thread_ = std::thread(&FrameGenerator::Run, this, generation_);
        } else if (changed) {
            // The thread may be asleep until a later deadline, or with none at all, and has to
            // work out its next one again.
            wakeUp_.notify_all();
        }
        return;
    }
    EndThread(lock);
}

void FrameGenerator::ConsumerWaits(int card, bool idle) {
    if (card < 0 || card >= static_cast<int>(cards_.size())) return;
    unsigned made = 0;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        Channel& state = *Find(card, channel);
        state.taken = false;
        if (state.held == 0 || state.announced) continue;
        // At most one held block a channel goes out per wait, since the window takes one. It was
        // counted when it fell due.
        WriteBlock(card, channel, state, state.heldEnd);
        --state.held;
        state.heldEnd += state.period;
        made |= 1u << channel;
    }
    if (made == 0 && idle) {
        const Clock::time_point now = Now();
        for (int channel = 0; channel < kMaxChannels; ++channel) {
            Channel& state = *Find(card, channel);
            if (!state.started || !state.planned || !state.freeRunning) continue;
            ++state.blocks;
            WriteBlock(card, channel, state, now);
            made |= 1u << channel;
        }
    }
    Deliver(card, made, 0);
}

void FrameGenerator::ConsumerTook(int card) {
    if (card < 0 || card >= static_cast<int>(cards_.size())) return;
    for (Channel& state : cards_[static_cast<std::size_t>(card)]) {
        // Plain assignment also clears the mark on channels that had no block in this interrupt,
        // so their windows stay free.
        state.taken = state.announced;
        state.announced = false;
    }
}

void FrameGenerator::ConsumerChanged(int card) {
    if (card < 0 || card >= static_cast<int>(cards_.size())) return;
    for (Channel& state : cards_[static_cast<std::size_t>(card)])
        state.announced = state.taken = false;
}

void FrameGenerator::AdvanceClock(Clock::duration by) {
    skew_ += by;
    // A sleeping thread worked out its wake-up time with the old skew.
    wakeUp_.notify_all();
}

void FrameGenerator::Stop(Lock& lock) {
    // Set before EndThread, which releases the lock: a Reschedule in that gap must not start a new
    // thread.
    stopped_ = true;
    EndThread(lock);
}

void FrameGenerator::EndThread(Lock& lock) {
    if (!thread_.joinable()) return;
    // The thread needs the lock to see that it is to end.
    ++generation_;
    wakeUp_.notify_all();
    // Moved out before the lock is released, so a caller that gets in meanwhile finds no thread to
    // join twice. If it starts a new one, that thread carries the raised generation and keeps
    // running.
    std::thread ending = std::move(thread_);
    lock.unlock();
    ending.join();
    lock.lock();
}

void FrameGenerator::Run(std::uint64_t generation) {
    // The thread stands in for the cards' own clocks, which a busy host does
    // not hold up: real-time where permitted, above the library's data path
    // threads; where refused it runs on as it is.
    const sched_param clock{.sched_priority = kClockPriority};
    sched_setscheduler(0, SCHED_FIFO, &clock);
    std::shared_lock lock(mutex_);
    while (generation_ == generation) {
        const Clock::time_point now = Now();
        Clock::time_point next = Clock::time_point::max();
        for (int card = 0; card < static_cast<int>(cards_.size()); ++card) {
            // A request of the card holds its lock (a load's register
            // writes, a daughter-link exchange, a transfer): the other cards
            // do not wait for it, and this one is seen to again shortly.
            const std::unique_lock cardLock(host_.CardMutex(card), std::try_to_lock);
            if (!cardLock.owns_lock()) {
                next = std::min(next, now + kBusyCardRetry);
                continue;
            }
            unsigned made = 0;
            std::uint64_t lost = 0;
            for (int channel = 0; channel < kMaxChannels; ++channel) {
                Channel& state = *Find(card, channel);
                if (!Paced(state)) continue;
                CatchUp(card, channel, state, now, made, lost);
                // After CatchUp the deadline lies beyond `now`, so the thread does not spin on a
                // channel it has just served.
                next = std::min(next, state.deadline);
            }
            Deliver(card, made, lost);
        }
        if (next == Clock::time_point::max()) {
            // Nothing is paced and no card was busy, so only a notification brings work. A
            // spurious wake-up merely repeats the pass.
            wakeUp_.wait(lock);
        } else {
            // The condition variable sleeps on the steady clock itself.
            wakeUp_.wait_until(lock, next - skew_);
        }
    }
}

}  // namespace vcard
