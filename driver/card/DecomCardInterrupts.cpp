// Interrupt set-up with the kernel plug-in, the per-card callbacks and the
// interrupt dispatch.
#include "driver/card/DecomCardInterrupts.h"

#include <utility>

#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/FrameTransfer.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"

namespace driver {

namespace {

// The callback signature names no card, so the card index is baked into the function itself: each
// instantiation is a distinct plain function that ignores its bridge argument and dispatches for
// its own index.
template <int Index>
void DispatchCard(P9080Bridge*, const InterruptHandlerBlock& block) {
    InterruptDispatch(Index, block);
}

template <std::size_t... Index>
constexpr std::array<BridgeInterruptHandler, sizeof...(Index)> MakeCallbacks(
    std::index_sequence<Index...>) {
    return {&DispatchCard<static_cast<int>(Index)>...};
}

// Built at compile time with entry i calling InterruptDispatch for card i, so the table grows with
// kMaxCards by itself.
constexpr auto kCardCallbacks = MakeCallbacks(std::make_index_sequence<kMaxCards>());

// Mode 1 clears through bit 0 of the buffer control (register 13); the second
// scheme writes 0x20 to register 16.
ClearInterruptChannel ClearEntryFor(std::int32_t mode, int channel) {
    // Each channel's registers lie 64 apart. For channel 1 the base is 80, so kChannelPresent
    // clears through register 77 (64 + 13) with 0x01, and every other mode through register 80
    // with 0x20.
    const int base = 16 + 64 * channel;
    if (mode == kChannelPresent) return {static_cast<std::uint8_t>(base - 3), 0x01};
    return {static_cast<std::uint8_t>(base), 0x20};
}

std::uint32_t ReadyWord(const PlugInInterruptRecord& record, int channel) {
    return channel == 0 ? record.channel0Ready : record.channel1Ready;
}

}  // namespace

BridgeInterruptHandler CardInterruptCallback(int cardIndex) {
    if (cardIndex < 0 || cardIndex >= kMaxCards) return nullptr;
    return kCardCallbacks[static_cast<std::size_t>(cardIndex)];
}

bool decomcardclass::SetupInterrupts() {
    // Must stay ahead of the bridge_ dereferences below, since a simulated card may have no
    // bridge.
    if (gSimulateMode) return true;
    const int channelCount = twoChannels_ ? 2 : 1;
    // On a one-channel card the second entry stays zeroed, and the span passed below leaves it
    // out.
    std::array<ClearInterruptChannel, 2> entries{};
    for (int c = 0; c < channelCount; ++c) {
        ClearInterruptChannel& entry = entries[static_cast<std::size_t>(c)];
        entry = ClearEntryFor(channelModes_[static_cast<std::size_t>(c)], c);
        WriteLogText("[CC]Clear Interrupt value write is " + FormatHex(entry.clearValue, 2, false),
                     c);
        WriteLogText("[CC]Clear Interrupt register is " + FormatHex(entry.clearRegister, 2, false),
                     cardIndex_);
    }
    const LibraryState& library = Library();
    const ChannelModeTests modes{channelModes_[0] == kChannelPresent,
                                 channelModes_[1] == kChannelPresent,
                                 channelModes_[0] == kChannelSecondClearScheme,
                                 channelModes_[1] == kChannelSecondClearScheme};
    // The plug-in learns how to clear each channel and the card is armed before the bridge enables
    // interrupts, so an interrupt that comes at once finds its clear entries in place.
    PlugInSetClearEntries(library.plugIn, *bridge_, kCardRegisterSpace,
                          static_cast<std::uint32_t>(cardIndex_),
                          static_cast<std::uint8_t>(cardInfo_.interruptNumber & 0xFF),
                          std::span(entries.data(), static_cast<std::size_t>(channelCount)), modes);
    PlugInArmCard(library.plugIn, static_cast<std::uint32_t>(cardIndex_));
    if (!P9080_IntEnable(*bridge_, library.plugIn.plugInHandle, interruptHandler_)) {
        valid_ = false;
        WriteLogText("UNABLE TO ENABLE INTERRUPTS..SETTING CARD INVALID", cardIndex_ + 1);
        return false;
    }
    return true;
}

void InterruptDispatch(int cardIndex, const InterruptHandlerBlock& block) {
    LibraryState& library = Library();
    if (library.plugInBridge == nullptr) return;
    if (cardIndex < 0 || cardIndex >= kMaxCards) return;
    decomcardclass* card =
        library.cards[static_cast<std::size_t>(cardIndex)].load(std::memory_order_acquire);
    if (card == nullptr) return;

    // From here on each way out must call EndDispatch, as the failed read below does.
    card->BeginDispatch();
    auto& records = card->InterruptRecords();
    // Gives the reference something that outlives the call when the card has no bridge.
    static const DriverDevice kNoDevice;
    const DriverDevice& device = card->Bridge() ? card->Bridge()->device : kNoDevice;
    // A failed read leaves the last dispatch's records: nothing is done on them.
    if (PlugInReadInterruptRecords(library.plugIn, records, device) != kStatusSuccess) {
        card->EndDispatch();
        return;
    }
    // Interrupts that came while the last dispatch ran leave their channel's
    // record pending: the loss is that channel's, not the other's.
    const bool lost = block.lostCount != 0;
    for (int c = 0; c < kChannelPositions; ++c) {
        // The records lie two to a card: channel 1 of card 3 is data[7].
        const PlugInInterruptRecord& record =
            records.data[static_cast<std::size_t>(cardIndex * 2 + c)];
        // A channel that is not pending is left wholly alone, so its lostFlag and plugInValue
        // still describe its previous interrupt.
        if (record.pending == 0) continue;
        ChannelInterruptBlock& interrupt = card->InterruptBlock(c);
        // Counts dispatches that followed a loss, not the interrupts lost: a lostCount of 3 adds 1
        // here. lostFlag, by contrast, is rewritten each time and tells only of the latest
        // interrupt.
        if (lost) interrupt.lostInterrupts.fetch_add(1, std::memory_order_relaxed);
        interrupt.lostFlag.store(lost ? 1 : 0, std::memory_order_relaxed);
        const bool ready = ReadyWord(record, c) != 0;
        // A pending channel is acknowledged whether or not its block is ready; readiness decides
        // only the transfer below.
        PlugInAcknowledge(library.plugIn, card->AcknowledgeBlock(),
                          static_cast<std::uint32_t>(cardIndex), static_cast<std::uint32_t>(c), device);
        // Stored before the transfer, so that whatever FrameTransfer runs on this thread already
        // sees this interrupt's value.
        interrupt.plugInValue.store(record.value, std::memory_order_relaxed);
        if (ready) FrameTransfer(*card, c);
    }
    card->EndDispatch();
}

}  // namespace driver
