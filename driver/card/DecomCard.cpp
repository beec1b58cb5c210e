// The card object: open, LEDs, bridge reset, channel creation, the channel
// operations of the exports, and shutdown.
#include "driver/card/DecomCard.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "driver/format/CompleteSetup.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCardInterrupts.h"
#include "driver/sim/DecomSim.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/kernel/WindowsVersion.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::uint32_t kReprogramSettleMs = 50;
constexpr std::uint32_t kResetSettleMs = 1000;
constexpr std::uint32_t kShutdownSettleMs = 10;

}  // namespace

decomcardclass::decomcardclass(int cardIndex, bool twoChannels)
    : cardIndex_(cardIndex), twoChannels_(twoChannels) {
    const WindowsVersion version = CurrentWindowsVersion();
    newWindows_ = version.platformId == kPlatformWin32Nt && version.major >= 6;
    processorCount_ = std::max(1u, std::thread::hardware_concurrency());
    interruptHandler_ = CardInterruptCallback(cardIndex);
    valid_ = Open();
    // A simulated card's channel A finds the simulated Pell bit synchronizer.
    if (valid_ || gSimulateMode) CreateDaughterCards();
    noDma_ = gForceDmaOff.load();
    if (bridge_ != nullptr && !gSimulateMode)
        WriteRegister(static_cast<std::uint8_t>((cardIndex + 1) & 0xF));
}

decomcardclass::~decomcardclass() { Shutdown(); }

void decomcardclass::CreateDaughterCards() {
    daughters_[0] = std::make_unique<daughtercardclass>(cardIndex_, 0, bridge_.get());
    if (twoChannels_)
        daughters_[1] = std::make_unique<daughtercardclass>(cardIndex_, 1, bridge_.get());
}

bool decomcardclass::Open() {
    if (gSimulateMode) return false;
    if (cardIndex_ < 0 || cardIndex_ >= kMaxCards) {
        WriteLogText("Cannot Open the pci card for card " + std::to_string(cardIndex_ + 1), 1);
        return false;
    }
    cardInfo_ = Library().cardInfo[static_cast<std::size_t>(cardIndex_)];
    const PciLocation location{cardInfo_.bus, cardInfo_.slot, cardInfo_.function};
    if (!P9080_GetJungoHandle(bridge_, kOpenUseInterrupt, location)) {
        WriteLogText("Cannot Open the pci card for card " + std::to_string(cardIndex_ + 1), 1);
        return false;
    }
    // The count's record holds the addresses of its own registration, now undone.
    FillCardInfoRecord(*bridge_, cardInfo_);
    ReadConfiguration();
    if (!SetupInterrupts()) {
        P9080_Close(bridge_);
        return false;
    }
    return true;
}

void decomcardclass::WriteRegister(std::uint8_t value) {
    if (gSimulateMode || bridge_ == nullptr) return;
    P9080_WriteRegByte(*bridge_, kCardRegisterSpace, kLedRegister, value);
    ledShadow_ = value;
    if (gDebugLogging)
        WriteLogText("      Register Write ---  Reg : " + FormatHex(kLedRegister, 2, false) +
                         " , Data : " + FormatHex(value, 2, false),
                     0);
}

decomchannelclass* decomcardclass::UsableChannel(int channel) const {
    decomchannelclass* found = Channel(channel);
    return found != nullptr && found->Usable() ? found : nullptr;
}

void decomcardclass::DisableUsableChannelInterrupts() {
    for (int c = 0; c < kChannelPositions; ++c) {
        if (decomchannelclass* found = UsableChannel(c)) found->DisableInterrupts();
    }
}

void decomcardclass::ResetPlxChip() {
    if (bridge_ == nullptr || gSimulateMode || !IsValid()) return;
    WriteLogText("============  RESETTING THE PCI PLX CHIP ===========Card", cardIndex_);
    noDma_ = true;
    DisableUsableChannelInterrupts();
    platform::Sleep(kResetSettleMs);
    P9080_ResetChip(*bridge_);
    reprogramming_ = false;
    WriteLogText("============  done RESETTING THE PCI PLX CHIP ===========Card", cardIndex_);
}

// The interrupt thread may be dispatching into the old channels: once they
// are out of the table, a dispatch that starts finds none, and one already
// running has announced itself, so waiting for the count to fall to zero
// leaves no one holding them.
void decomcardclass::RetireChannels() {
    std::array<decomchannelclass*, 2> retired{};
    for (int c = 0; c < kChannelPositions; ++c)
        retired[static_cast<std::size_t>(c)] =
            channels_[static_cast<std::size_t>(c)].exchange(nullptr, std::memory_order_seq_cst);
    WaitForDispatches();
    for (decomchannelclass* channel : retired) delete channel;
}

void decomcardclass::WaitForDispatches() const {
    while (dispatchesInFlight_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void decomcardclass::CreateDecomChannels() {
    reprogramming_ = true;
    RetireChannels();
    for (int c = 0; c < kChannelPositions; ++c) {
        if (channelModes_[static_cast<std::size_t>(c)] != kChannelPresent) continue;
        auto* channel = new decomchannelclass(cardIndex_, c,
                                              gSimulateMode ? nullptr : bridge_.get(), cardInfo_);
        channel->Init();
        if (decomsimclass* simulator = ChannelSimulator(*channel)) {
            simulator->SetCalibration(SimCalibrationFromEeprom(ChannelEeprom(c)));
        }
        channel->CheckExtendedBert();
        channels_[static_cast<std::size_t>(c)].store(channel, std::memory_order_seq_cst);
    }
    reprogramming_ = false;
}

bool decomcardclass::GetFrameLockState(int channel, FrameLockState& state) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    if (Reprogramming()) {
        state = found->LockState();
        return true;
    }
    const bool read = found->ReadFrameLockState();
    state = found->LockState();
    return read;
}

bool decomcardclass::GetClockCounter(int channel, std::uint32_t& count, bool& overflow) {
    count = 0;
    overflow = false;
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    if (gSimulateMode || Reprogramming()) return true;
    return found->ReadClockCounter(count, overflow);
}

bool decomcardclass::GetThreadStats(int channel, ThreadStatsRecord& stats) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    // The counts are the interrupt path's, never the card's registers, so
    // they are read while the card reprograms too: the reader of a running
    // channel A would otherwise go blind for a channel B load and miss
    // every block A delivered meanwhile.
    if (gSimulateMode) return true;
    const ChannelInterruptBlock& interrupt = InterruptBlock(channel);
    const std::uint32_t lost = interrupt.lostInterrupts.load(std::memory_order_relaxed);
    // The total before the count begun (the record's elements are taken in order).
    stats = {interrupt.lostFlag.load(std::memory_order_relaxed) != 0 ? 1u : 0u,
             found->FramesTotal(), interrupt.plugInValue.load(std::memory_order_relaxed), lost,
             found->FramesBegun()};
    found->SetLostInterrupts(lost);
    return found->Usable();
}

bool decomcardclass::LoadSetupAndStart(int channel, const setup::DecomSetupRecord* setup) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    reprogramming_ = true;
    if (!gSimulateMode) found->DisableInterrupts();
    // A block the card announced before the stop may still be dispatched.
    // Holding the channel keeps every later dispatch off it; one already
    // running is waited for. The record and the stream's setup copy then
    // change with no transfer reading them.
    found->HoldTransfers(TransferHold::kSkip);
    WaitForDispatches();
    // Every announcement so far is of the old setup: its event would hand a
    // reader of the new one whatever the buffer then holds.
    found->ResetFrameEvent();
    if (setup != nullptr) std::memcpy(&found->Setup(), setup, sizeof *setup);
    platform::Sleep(kReprogramSettleMs);
    SendCompleteDecomSetup(*found);
    if (gSharedMemOutput && found->SharedMemStream() >= 0)
        WriteSharedMemOutput(found->SharedMemStream(), kSharedMemSetupMode, found->Setup(), 0,
                             nullptr);
    found->HoldTransfers(TransferHold::kNone);
    if (Position(channel) == 1 && !gSimulateMode) {
        if (decomchannelclass* channelA = UsableChannel(0)) {
            noDma_ = gForceDmaOff.load();
            channelA->EnableInterrupts();
        }
    }
    const bool started = EnableChannelInterrupts(channel);
    reprogramming_ = false;
    return started;
}

bool decomcardclass::EnableChannelInterrupts(int channel) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    if (gSimulateMode) return true;
    // A fall-back to copying lasts until the next enable.
    noDma_ = gForceDmaOff.load();
    return found->EnableInterrupts();
}

bool decomcardclass::DumpLastFrameBuffers(int channel) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    if (gSimulateMode) return true;
    if (!found->DumpLastFrames()) return false;
    found->SignalFrameEvent();
    if (gSharedMemOutput && found->SharedMemStream() >= 0)
        WriteSharedMemOutput(found->SharedMemStream(), kSharedMemFrameMode, found->Setup(),
                             found->TransferSize().bytes, found->FrameBuffer());
    return true;
}

bool decomcardclass::FlushFrameBuffers(int channel) {
    decomchannelclass* found = UsableChannel(channel);
    if (found == nullptr) return false;
    if (gSimulateMode) return true;
    // A transfer running into the buffer as it is zeroed would announce a
    // block part zeroes; one that comes meanwhile is counted and discarded.
    found->HoldTransfers(TransferHold::kCount);
    WaitForDispatches();
    const bool flushed = found->FlushFrameBuffers();
    found->ResetFrameEvent();
    found->HoldTransfers(TransferHold::kNone);
    return flushed;
}

void decomcardclass::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (!gSimulateMode) DisableUsableChannelInterrupts();
    platform::Sleep(kShutdownSettleMs);
    // Joins the interrupt thread: no dispatch runs after this.
    if (bridge_ != nullptr) P9080_IntDisable(*bridge_);
    RetireChannels();
    // The links still need the bridge to drain a waiting reply.
    for (auto& daughter : daughters_) {
        if (daughter != nullptr) daughter->Cleanup();
        daughter.reset();
    }
    if (!gSimulateMode && bridge_ != nullptr) P9080_Close(bridge_);
    valid_ = false;
}

}  // namespace driver
