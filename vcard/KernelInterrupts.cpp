/*
 * Keeps interrupts in a table by handle and lets a caller block until one is raised, disabled or
 * cut short. Raise adds to a running count and Wait compares it with the count last reported, so
 * interrupts that come between two waits are told by the next one. Enable and Disable both bump a
 * generation, by which a blocked wait sees that its enabling has ended. The callers must already
 * hold the locks; Wait gives them up only while it is blocked.
 */
#include "vcard/KernelInterrupts.h"

namespace vcard {

using namespace driver;

std::uint32_t KernelInterrupts::Create(int card) {
    auto interrupt = std::make_shared<Interrupt>();
    interrupt->card = card;
    // Handles count up and are not handed out again on removal, so a stale handle finds nothing
    // until the counter wraps.
    const std::uint32_t handle = nextHandle_++;
    interrupts_[handle] = std::move(interrupt);
    return handle;
}

void KernelInterrupts::Remove(std::uint32_t handle) {
    // Must come before the erase, which wakes nobody. For an unknown or already disabled handle it
    // only returns an error status, which does not matter here.
    Disable(handle);
    interrupts_.erase(handle);
}

std::uint32_t KernelInterrupts::Enable(std::uint32_t handle, std::uint32_t plugInHandle) {
    const auto found = interrupts_.find(handle);
    if (found == interrupts_.end()) return kStatusInvalidHandle;
    Interrupt& interrupt = *found->second;
    // A second enable changes nothing: the counts and the plug-in handle of the first stay.
    if (interrupt.enabled) return kStatusOperationAlreadyDone;
    interrupt.enabled = true;
    // Each enabling starts afresh, so nothing raised or cut short under an earlier one reaches its
    // waits.
    interrupt.cutShort = false;
    interrupt.count = 0;
    interrupt.consumed = 0;
    interrupt.plugInHandle = plugInHandle;
    ++interrupt.generation;
    return kStatusSuccess;
}

std::uint32_t KernelInterrupts::Disable(std::uint32_t handle) {
    const auto found = interrupts_.find(handle);
    if (found == interrupts_.end()) return kStatusInvalidHandle;
    Interrupt& interrupt = *found->second;
    if (!interrupt.enabled) return kStatusInterruptNotEnabled;
    interrupt.enabled = false;
    // A wait tests the generation and not `enabled`: if a disable and a new enable both came
    // before the waiter had its locks back, the flag would look unchanged and the wait would block
    // on.
    ++interrupt.generation;
    interrupt.changed.notify_all();
    return kStatusSuccess;
}

std::uint32_t KernelInterrupts::Wait(std::uint32_t handle, WaitLocks& locks,
                                     InterruptRecord& record) {
    // These defaults stand for the returns that find no interrupt, a disabled one, or one disabled
    // during the wait.
    record.stopState = kStopStateDisabled;
    record.lostCount = 0;
    const auto found = interrupts_.find(handle);
    if (found == interrupts_.end()) return kStatusInvalidHandle;
    // Held, so a removal while waiting leaves the object to this wait.
    const std::shared_ptr<Interrupt> interrupt = found->second;
    if (!interrupt->enabled) return kStatusSuccess;

    const std::uint32_t generation = interrupt->generation;
    pendingWaits_.Add(0);
    // The condition is tested before blocking, so an interrupt or cut-short already pending
    // returns at once.
    interrupt->changed.wait(locks, [&] {
        return interrupt->generation != generation || interrupt->cutShort ||
               interrupt->count != interrupt->consumed;
    });
    pendingWaits_.Subtract(0);

    record.interruptCount = interrupt->count;
    if (interrupt->generation != generation) return kStatusSuccess;  // disabled
    // A cut-short goes before undelivered interrupts and leaves `consumed` alone, so the next wait
    // still reports them. The flag serves one wait.
    if (interrupt->cutShort) {
        interrupt->cutShort = false;
        record.stopState = kStopStateCutShort;
        return kStatusSuccess;
    }
    // With a count of 7 and 4 consumed, this wait delivers one interrupt and reports 7 - 4 - 1 = 2
    // lost.
    record.lostCount = interrupt->count - interrupt->consumed - 1;
    record.stopState = kStopStateInterrupt;
    interrupt->consumed = interrupt->count;
    return kStatusSuccess;
}

// Returns how many enabled interrupts took the count, not the number of times; disabled ones miss
// it for good.
int KernelInterrupts::Raise(int card, std::uint64_t times) {
    int delivered = 0;
    for (auto& [handle, interrupt] : interrupts_) {
        if (interrupt->card != card || !interrupt->enabled) continue;
        interrupt->count += static_cast<std::uint32_t>(times);
        interrupt->changed.notify_all();
        ++delivered;
    }
    return delivered;
}

int KernelInterrupts::CutShort(int card) {
    int marked = 0;
    for (auto& [handle, interrupt] : interrupts_) {
        if (interrupt->card != card || !interrupt->enabled) continue;
        interrupt->cutShort = true;
        interrupt->changed.notify_all();
        ++marked;
    }
    return marked;
}

int KernelInterrupts::IdleCard(std::uint32_t handle) const {
    const auto found = interrupts_.find(handle);
    if (found == interrupts_.end()) return -1;
    const Interrupt& interrupt = *found->second;
    // The reverse of the condition in Wait; the two must change together.
    if (!interrupt.enabled || interrupt.cutShort || interrupt.count != interrupt.consumed)
        return -1;
    return interrupt.card;
}

int KernelInterrupts::EnabledCard(std::uint32_t handle) const {
    const auto found = interrupts_.find(handle);
    if (found == interrupts_.end() || !found->second->enabled) return -1;
    return found->second->card;
}

int KernelInterrupts::CardOf(std::uint32_t handle) const {
    const auto found = interrupts_.find(handle);
    return found == interrupts_.end() ? -1 : found->second->card;
}

bool KernelInterrupts::HandledByPlugIn(int card) const {
    for (const auto& [handle, interrupt] : interrupts_) {
        if (interrupt->card == card && interrupt->enabled && interrupt->plugInHandle != 0)
            return true;
    }
    return false;
}

std::size_t KernelInterrupts::EnabledCount() const {
    std::size_t enabled = 0;
    for (const auto& [handle, interrupt] : interrupts_) enabled += interrupt->enabled ? 1 : 0;
    return enabled;
}

}  // namespace vcard
