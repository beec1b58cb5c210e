#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "driver/kernel/KernelDriverInterface.h"
#include "platform/Handles.h"
#include "vcard/CardDescription.h"
#include "vcard/DmaLocks.h"
#include "vcard/DriverLock.h"
#include "vcard/FrameGenerator.h"
#include "vcard/KernelInterrupts.h"
#include "vcard/KernelPlugIn.h"
#include "vcard/StripedCounts.h"
#include "vcard/VirtualCard.h"

namespace vcard {

// The stand-in kernel driver: answers the device's requests over the
// virtual cards. One instance lives from the module's attach to its detach.
//
// Locking, as a kernel driver's cards run side by side: the requests of the
// data path (interrupt wait, kernel plug-in call, transfer, DMA sync) hold
// the driver's lock shared and take only their card's lock (a plug-in call
// the plug-in's), so cards do not wait for each other. Everything that
// changes what the cards share (registrations, interrupts, DMA locks, the
// plug-in's opening, the test interface) holds the driver's lock alone,
// which excludes every card. An interrupt wait lets go of both while it
// blocks; a sleep, which changes nothing, lets go of the driver's lock at
// once. The clock that makes the paced blocks (FrameGenerator) holds the
// driver's lock shared and takes each card's lock only when it is free.
class StandInDriver final : private FrameHost {
  public:
    static constexpr std::uint32_t kDefaultVersion = 1190;

    explicit StandInDriver(std::vector<CardDescription> cards);
    ~StandInDriver();
    StandInDriver(const StandInDriver&) = delete;
    StandInDriver& operator=(const StandInDriver&) = delete;

    // One I/O control request (see driver/kernel/KernelDriverInterface.h); false
    // when refused outright.
    bool Request(std::uint32_t code, void* record, std::uint32_t recordSize, std::uint32_t& status);

    // ---- What the test interface reaches (vcard/TestHooks.h) ----
    bool ReplaceCards(std::vector<CardDescription> cards);  // false while anything is registered
    int CardCount();
    int InjectBlock(int card, int channel, const void* data, std::uint32_t bytes);
    int CutShortWaits(int card);
    bool FailDmaTransfers(int card, int count);
    // Without the stand-in's lock, which a held transfer keeps: 1 arms the
    // hold of the card's next completed DMA transfer, 0 lets it go, 2 asks
    // whether one is held. -1 for a bad card.
    int HoldDma(int card, int command);
    bool SetDaughterBehaviour(int card, int channel, int behaviour, std::uint32_t parameter);
    // Runs `f` on the card's Tarn under the lock; false for a bad card or a
    // card without a Tarn.
    template <class F>
    bool WithTarn(int card, F&& f) {
        Lock lock(mutex_);
        if (!HasCard(card)) return false;
        TarnResponder* tarn = cards_[static_cast<std::size_t>(card)]->Registers().Tarn();
        if (tarn == nullptr) return false;
        f(*tarn);
        return true;
    }
    bool SetWendStatus(int card, int channel, const std::uint8_t* bytes);
    bool TraceBridgeWrites(int card, bool on) { return TraceWrites(card, kBridgeIoSpace, on); }
    // Copies up to maxEntries traced writes as (offset, bytes, value); -1 for a bad card.
    int BridgeWrites(int card, std::uint32_t* entries, int maxEntries) {
        return Writes(card, kBridgeIoSpace, entries, maxEntries);
    }
    // The same for the writes to one I/O space (1 bridge, 3 card registers).
    bool TraceWrites(int card, int space, bool on);
    int Writes(int card, int space, std::uint32_t* entries, int maxEntries);
    void FailRequests(std::uint32_t code, std::uint32_t status, int count);
    void SetPlugInInstalled(bool installed);
    void SetPlugInVersion(std::uint16_t version);
    void SetDriverVersion(std::uint32_t version);
    // Reads (as written by the driver) or sets (as the card answers) 1-4 bytes of a test area.
    bool AccessArea(int card, int area, std::uint32_t offset, int bytes, bool write,
                    std::uint32_t& value);
    std::uint32_t RequestCount(std::uint32_t code);
    void ResetRequestCounts();
    std::size_t LiveCount(int kind);
    bool SetFreeRunning(int card, int channel, bool on);
    bool SetBitRate(int card, int channel, std::uint32_t bitsPerSecond);
    bool SetBertCounts(int card, int channel, std::uint32_t bits, std::uint32_t errors,
                       std::uint8_t flags);
    std::int64_t BlockCount(int card, int channel);
    void AdvanceFrameClock(std::uint64_t microseconds);
    void SetVirtualTime(bool on) { virtualTime_ = on; }
    std::uint64_t VirtualMicroseconds() const { return virtualMicroseconds_; }

  private:
    using Lock = std::unique_lock<DriverLock>;
    using SharedLock = std::shared_lock<DriverLock>;
    using Handler = std::uint32_t (StandInDriver::*)(void* record, std::uint32_t size, Lock& lock);
    // A data-path request: the driver's lock shared. `reschedule`: a
    // channel may have started or stopped.
    using CardHandler = std::uint32_t (StandInDriver::*)(void* record, std::uint32_t size,
                                                         SharedLock& lock, bool& reschedule);
    struct HandlerEntry {
        Handler handler;  // null for a data-path request
        CardHandler cardHandler;
        std::uint32_t minimumSize;
        std::size_t index;  // of its count and fault
    };
    static constexpr std::size_t kHandlerCount = 18;
    struct Registration {
        int card = -1;
        std::vector<platform::Handle> userAddresses;
        std::uint32_t interruptHandle = 0;
    };
    struct Place {  // where a transfer lands
        VirtualCard* card = nullptr;
        int space = -1;
        std::uint32_t offset = 0;
    };
    // Failures to give instead of carrying requests out; taken by requests
    // that may run at once.
    struct Fault {
        std::atomic<std::uint32_t> status{0};
        std::atomic<int> remaining{0};
    };

    static const std::map<std::uint32_t, HandlerEntry>& Handlers();

    // Request handlers: the record in place, the status out.
    std::uint32_t Version(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t InterruptEnable(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t InterruptDisable(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t InterruptWait(void* record, std::uint32_t size, SharedLock& lock, bool&);
    std::uint32_t PciScan(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t CardInfo(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t CardRegister(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t CardUnregister(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t PciConfig(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t Transfer(void* record, std::uint32_t size, SharedLock& lock, bool& reschedule);
    std::uint32_t DmaLock(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t DmaUnlock(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t DmaSync(void* record, std::uint32_t size, SharedLock& lock, bool&);
    std::uint32_t PlugInOpen(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t PlugInClose(void* record, std::uint32_t size, Lock& lock);
    std::uint32_t PlugInCall(void* record, std::uint32_t size, SharedLock& lock, bool&);
    std::uint32_t KernelSleep(void* record, std::uint32_t size, SharedLock& lock, bool&);

    VirtualCard* CardAt(const driver::PciLocation& location);
    bool HasCard(int card) const { return card >= 0 && card < CardTotal(); }
    bool HasChannel(int card, int channel) const {
        return HasCard(card) && channel >= 0 && channel < kMaxChannels;
    }
    int CardOfSpace(std::uint32_t address, bool memory, bool registeredOnly) const;
    bool Registered(int card) const;
    Place FindPlace(std::uint32_t address, std::uint32_t span, bool memory);
    bool PlugInInstalled(const std::string& name) const;
    void ReleaseRegistration(Registration& registration);

    // What the frame generator reaches (StandInFrames.cpp).
    int CardTotal() const override { return static_cast<int>(cards_.size()); }
    VirtualCard& CardNumbered(int card) override { return *cards_[static_cast<std::size_t>(card)]; }
    std::mutex& CardMutex(int card) override { return CardNumbered(card).Mutex(); }
    bool ChannelStarted(int card, int channel) const override;
    bool AnnounceBlocks(int card, unsigned channels) override;
    void LoseInterrupts(int card, std::uint64_t count) override { interrupts_.Raise(card, count); }

    DriverLock mutex_;
    std::vector<std::unique_ptr<VirtualCard>> cards_;
    DmaLocks dmaLocks_;
    KernelInterrupts interrupts_;
    KernelPlugIn plugIn_;
    std::map<std::uint32_t, Registration> registrations_;  // by card handle
    // Registrations of each card, by card number: every request of the data
    // path asks whether a card is registered.
    std::vector<int> registrationsOfCard_;
    std::uint32_t nextCardHandle_ = 0x3000;
    StripedCounts<kHandlerCount> requestCounts_;
    std::map<std::uint32_t, std::uint32_t> unknownRequestCounts_;
    std::array<Fault, kHandlerCount> faults_;
    std::uint32_t driverVersion_ = kDefaultVersion;
    bool plugInInstalled_ = true;
    std::atomic<bool> virtualTime_{false};
    std::atomic<std::uint64_t> virtualMicroseconds_{0};
    FrameGenerator generator_{mutex_, *this};  // last: its thread uses everything above
};

}  // namespace vcard
