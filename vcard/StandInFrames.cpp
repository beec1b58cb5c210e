// The stand-in's side of the frame generator: which channels run, how their
// blocks are announced, and the test interface's settings.
#include "vcard/StandInDriver.h"

namespace vcard {

bool StandInDriver::ChannelStarted(int card, int channel) const {
    const CardRegisters& registers = cards_[static_cast<std::size_t>(card)]->Registers();
    return registers.DecommutatorRunning(channel) && registers.InterruptEnabled(channel) &&
           Registered(card);
}

// As an injected block: the card latches each channel's interrupt, the
// plug-in marks its record, and the card interrupts once for all of them.
bool StandInDriver::AnnounceBlocks(int card, unsigned channels) {
    VirtualCard& target = *cards_[static_cast<std::size_t>(card)];
    bool interrupting = false;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if ((channels >> channel & 1u) == 0 || !target.LatchBlock(channel)) continue;
        if (interrupts_.HandledByPlugIn(card))
            plugIn_.CardInterrupt(card, channel, target.Registers());
        interrupting = true;
    }
    return interrupting && interrupts_.Raise(card) > 0;
}

bool StandInDriver::SetFreeRunning(int card, int channel, bool on) {
    Lock lock(mutex_);
    if (!generator_.SetFreeRunning(card, channel, on)) return false;
    generator_.Reschedule(lock);
    return true;
}

bool StandInDriver::SetBitRate(int card, int channel, std::uint32_t bitsPerSecond) {
    Lock lock(mutex_);
    if (!generator_.SetBitRate(card, channel, bitsPerSecond)) return false;
    CardNumbered(card).Registers().SetInputRate(channel, bitsPerSecond);
    generator_.Reschedule(lock);
    return true;
}

std::int64_t StandInDriver::BlockCount(int card, int channel) {
    Lock lock(mutex_);
    return generator_.BlockCount(card, channel);
}

void StandInDriver::AdvanceFrameClock(std::uint64_t microseconds) {
    Lock lock(mutex_);
    generator_.AdvanceClock(std::chrono::microseconds(microseconds));
}

}  // namespace vcard
