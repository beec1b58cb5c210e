#include "vcard/FrameGenerator.h"

#include <algorithm>

#include "vcard/IrigReader.h"

namespace vcard {

FrameGenerator::~FrameGenerator() {
    // Stop has joined the thread; a thread left running here would outlive the cards.
    if (thread_.joinable()) std::terminate();
}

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
    state->started = false;
    return true;
}

std::int64_t FrameGenerator::BlockCount(int card, int channel) const {
    if (!Has(card, channel)) return -1;
    return cards_[static_cast<std::size_t>(card)][static_cast<std::size_t>(channel)].blocks;
}

double FrameGenerator::SecondsOfYear(Clock::time_point at) const {
    return yearOffset_ + std::chrono::duration<double>(at.time_since_epoch()).count();
}

void FrameGenerator::Start(int card, int channel, Channel& state, Clock::time_point now) {
    CardRegisters& registers = host_.CardNumbered(card).Registers();
    const std::uint8_t blockCount = registers.Written(
        static_cast<std::uint32_t>(channel) * kRegistersPerChannel + kBlockCountRegister);
    state.planned = state.plan.Build(registers.Format(channel), blockCount);
    state.counter = state.plan.FirstFrame();
    state.framePeriod = 0;
    state.period = {};
    if (state.planned && state.bitRate > 0) {
        state.framePeriod = static_cast<double>(state.plan.BitsPerFrame()) / state.bitRate;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(state.framePeriod * state.plan.FramesPerBlock()));
        state.period = std::max(period, kShortestPeriod);
        state.deadline = now + state.period;
    }

    // Time tags follow the steady clock from the wall clock's reading now.
    const Clock::time_point steady = Clock::now();
    yearOffset_ =
        HostSecondsOfYear() - std::chrono::duration<double>(steady.time_since_epoch()).count();
}

void FrameGenerator::MakeBlock(int card, int channel, Channel& state, Clock::time_point end,
                               bool writeWindow) {
    const double firstSeconds =
        SecondsOfYear(end) - (state.plan.FramesPerBlock() - 1) * state.framePeriod;
    if (writeWindow) {
        std::uint8_t* window = host_.CardNumbered(card).FrameMemory() +
                               static_cast<std::uint32_t>(channel) * kFrameWindowBytes;
        state.plan.Write(window, firstSeconds, state.framePeriod, state.counter);
    } else {
        state.plan.Skip(state.counter);  // the block is lost; the card's count goes on
    }
    ++state.blocks;
}

void FrameGenerator::Reschedule(Lock& lock) {
    if (stopped_) return;
    bool changed = false;
    bool paced = false;
    for (int card = 0; card < static_cast<int>(cards_.size()); ++card) {
        for (int channel = 0; channel < kMaxChannels; ++channel) {
            Channel& state = *Find(card, channel);
            const bool started = card < host_.CardTotal() && host_.ChannelStarted(card, channel);
            if (started != state.started) {
                if (started) Start(card, channel, state, Clock::now());
                state.started = started;
                changed = true;
            }
            paced = paced || Paced(state);
        }
    }
    if (paced) {
        if (!thread_.joinable()) {
            thread_ = std::thread(&FrameGenerator::Run, this, generation_);
        } else if (changed) {
            wakeUp_.notify_all();
        }
        return;
    }
    EndThread(lock);
}

void FrameGenerator::ServeWait(int card) {
    if (card < 0 || card >= static_cast<int>(cards_.size())) return;
    const Clock::time_point now = Clock::now();
    unsigned made = 0;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        Channel& state = *Find(card, channel);
        if (!state.started || !state.planned || !state.freeRunning) continue;
        MakeBlock(card, channel, state, now, true);
        made |= 1u << channel;
    }
    if (made != 0) host_.AnnounceBlocks(card, made);
}

void FrameGenerator::Stop(Lock& lock) {
    stopped_ = true;
    EndThread(lock);
}

void FrameGenerator::EndThread(Lock& lock) {
    if (!thread_.joinable()) return;
    // The thread needs the lock to see that it is to end.
    ++generation_;
    wakeUp_.notify_all();
    std::thread ending = std::move(thread_);
    lock.unlock();
    ending.join();
    lock.lock();
}

void FrameGenerator::Run(std::uint64_t generation) {
    Lock lock(mutex_);
    while (generation_ == generation) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (int card = 0; card < static_cast<int>(cards_.size()); ++card) {
            unsigned made = 0;
            for (int channel = 0; channel < kMaxChannels; ++channel) {
                Channel& state = *Find(card, channel);
                if (!Paced(state)) continue;
                if (now >= state.deadline) {
                    MakeBlock(card, channel, state, state.deadline, !host_.ConsumerBusy(card));
                    made |= 1u << channel;
                    state.deadline += state.period;
                    // Behind (a loaded machine): no bursts to catch up; the rate goes on from now.
                    if (state.deadline <= now) state.deadline = now + state.period;
                }
                next = std::min(next, state.deadline);
            }
            if (made != 0) host_.AnnounceBlocks(card, made);
        }
        if (next == Clock::time_point::max()) {
            wakeUp_.wait(lock);
        } else {
            wakeUp_.wait_until(lock, next);
        }
    }
}

}  // namespace vcard
