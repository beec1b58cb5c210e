/*
 * Answers the kernel driver's I/O control requests over a set of virtual cards. Request finds the
 * handler by code, checks the record, gives an injected failure if one is waiting, and otherwise
 * runs the handler with the driver's lock held shared for the data path and alone for the rest.
 * Handlers work on the caller's record in place and return the status. The frame generator is
 * rescheduled after requests that may start or stop a channel. The test functions reach the same
 * state, mostly with the lock held alone.
 */
#include "vcard/StandInDriver.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/Paths.h"
#include "platform/ServiceTable.h"
#include "vcard/TestHooks.h"

namespace vcard {

using namespace driver;

namespace {

constexpr char kDescription[] = "Orvane stand-in kernel driver with virtual cards";

// Views the caller's record in place. It relies on Request having refused a null record or one
// shorter than the handler's minimum size.
template <class Record>
Record& As(void* record) {
    return *static_cast<Record*>(record);
}

}  // namespace

StandInDriver::StandInDriver(std::vector<CardDescription> cards)
    : plugIn_([this](std::uint32_t address, bool memory) {
          return CardOfSpace(address, memory, false);
      }) {
    // ReplaceCards takes the lock and resets the generator. The generator is the last member, so
    // it is already built when this body runs.
    ReplaceCards(std::move(cards));
}

StandInDriver::~StandInDriver() {
    {
        // The generator stops before anything is released, because its thread uses the cards and
        // interrupts. The lock is dropped at the end of this scope, and the registrations are
        // released without it.
        Lock lock(mutex_);
        generator_.Stop(lock);
    }
    for (auto& [handle, registration] : registrations_) ReleaseRegistration(registration);
}

// The table is built once, on the first call, and then shared. Each row sets either the handler
// that runs with the lock held alone or the one that runs with it shared, and Request chooses by
// which is not null.
const std::map<std::uint32_t, StandInDriver::HandlerEntry>& StandInDriver::Handlers() {
    struct Row {
        std::uint32_t code;
        Handler handler;
        CardHandler cardHandler;
        std::uint32_t minimumSize;
    };
    static const Row rows[] = {
        {kIoctlVersion, &StandInDriver::Version, nullptr, sizeof(DriverVersionRecord)},
        {kIoctlInterruptEnable, &StandInDriver::InterruptEnable, nullptr, sizeof(InterruptRecord)},
        {kIoctlInterruptDisable, &StandInDriver::InterruptDisable, nullptr, sizeof(InterruptRecord)},
        {kIoctlInterruptWait, nullptr, &StandInDriver::InterruptWait, sizeof(InterruptRecord)},
        {kIoctlPciScan, &StandInDriver::PciScan, nullptr, sizeof(PciScanRecord)},
        {kIoctlCardInfo, &StandInDriver::CardInfo, nullptr, sizeof(CardInfoRequestRecord)},
        {kIoctlCardRegister, &StandInDriver::CardRegister, nullptr, sizeof(CardRegistrationRecord)},
        {kIoctlCardUnregister, &StandInDriver::CardUnregister, nullptr,
         sizeof(CardRegistrationRecord)},
        {kIoctlPciConfig, &StandInDriver::PciConfig, nullptr, sizeof(PciConfigRecord)},
        {kIoctlTransfer, nullptr, &StandInDriver::Transfer, sizeof(TransferRecord)},
        {kIoctlDmaLock, &StandInDriver::DmaLock, nullptr, DmaRecordBytes(1)},
        {kIoctlDmaUnlock, &StandInDriver::DmaUnlock, nullptr, DmaRecordBytes(0)},
        {kIoctlDmaSyncCpu, nullptr, &StandInDriver::DmaSync, DmaRecordBytes(0)},
        {kIoctlDmaSyncIo, nullptr, &StandInDriver::DmaSync, DmaRecordBytes(0)},
        {kIoctlPlugInOpen, &StandInDriver::PlugInOpen, nullptr, sizeof(PlugInRecord)},
        {kIoctlPlugInClose, &StandInDriver::PlugInClose, nullptr, sizeof(PlugInRecord)},
        {kIoctlPlugInCall, nullptr, &StandInDriver::PlugInCall, sizeof(PlugInCallRecord)},
        {kIoctlSleep, nullptr, &StandInDriver::KernelSleep, sizeof(SleepRecord)},
    };
    // A row's position becomes the index of its request count and its fault, and both are arrays
    // of kHandlerCount slots. A new row therefore needs the constant raised with it.
    static_assert(std::size(rows) == kHandlerCount);
    static const std::map<std::uint32_t, HandlerEntry> handlers = [] {
        std::map<std::uint32_t, HandlerEntry> made;
        for (std::size_t index = 0; index < kHandlerCount; ++index) {
            const Row& row = rows[index];
            made[row.code] = {row.handler, row.cardHandler, row.minimumSize, index};
        }
        return made;
    }();
    return handlers;
}

// False means refused outright, with status left untouched: an unknown code, a null record or a
// short one. True means status holds the answer, which may itself be a failure.
bool StandInDriver::Request(std::uint32_t code, void* record, std::uint32_t recordSize,
                            std::uint32_t& status) {
    const auto found = Handlers().find(code);
    if (found == Handlers().end()) {
        Lock lock(mutex_);
        ++unknownRequestCounts_[code];
        return false;
    }
    const HandlerEntry& entry = found->second;
    // Counted ahead of the checks, so a short record or an injected failure still counts as a
    // request.
    requestCounts_.Add(entry.index);
    if (record == nullptr || recordSize < entry.minimumSize) return false;
    Fault& fault = faults_[entry.index];
    // Takes one injected failure without a lock: with two remaining and three requests racing, two
    // fail and the third is carried out. A failed exchange reloads left, so the loop ends once
    // others have used up the rest.
    for (int left = fault.remaining.load(); left > 0;) {
        if (fault.remaining.compare_exchange_weak(left, left - 1)) {
            status = fault.status.load();
            return true;
        }
    }
    if (entry.cardHandler != nullptr) {
        bool reschedule = false;
        {
            // The handler gets the lock itself, not just its protection, because a sleep and an
            // interrupt wait let go of it before they return.
            SharedLock lock(mutex_);
            status = (this->*entry.cardHandler)(record, recordSize, lock, reschedule);
        }
        if (!reschedule) return true;
        // The shared lock has ended with the scope above. A thread that still held it could not
        // get the lock alone, as it would be waiting for itself.
        Lock lock(mutex_);
        generator_.Reschedule(lock, true);
        return true;
    }
    Lock lock(mutex_);
    status = (this->*entry.handler)(record, recordSize, lock);
    // A register write or an unregistration may have started or stopped a channel.
    generator_.Reschedule(lock);
    return true;
}

// ---- Version, sleep ----------------------------------------------------------

std::uint32_t StandInDriver::Version(void* record, std::uint32_t, Lock&) {
    auto& version = As<DriverVersionRecord>(record);
    version = {};
    version.version = driverVersion_;
    // The record was zeroed above and the copy stops one byte short, so the text ends in a zero
    // even if it is cut.
    std::strncpy(version.description, kDescription, sizeof version.description - 1);
    return kStatusSuccess;
}

// A sleep touches nothing the cards share, so it lets go of the lock at
// once: a daughter-link exchange sleeps between most of its register
// accesses, and a request that took the lock alone would wait for every
// request in flight and hold up every card's requests and their clock.
std::uint32_t StandInDriver::KernelSleep(void* record, std::uint32_t, SharedLock& lock, bool&) {
    lock.unlock();
    const std::uint32_t microseconds = As<SleepRecord>(record).microseconds;
    if (virtualTime_) {
        // In virtual time the request returns at once and only adds up: sleeps of 250 and 750
        // microseconds move the total by 1000. The lock is already dropped here, so the flag and
        // the total are atomic.
        virtualMicroseconds_ += microseconds;
        return kStatusSuccess;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return kStatusSuccess;
}

// ---- Interrupts ------------------------------------------------------------------

std::uint32_t StandInDriver::InterruptEnable(void* record, std::uint32_t, Lock&) {
    auto& interrupt = As<InterruptRecord>(record);
    // A plug-in handle of 0 means an interrupt without the plug-in. Another value must be open, or
    // the request fails before anything is enabled.
    if (interrupt.plugInHandle != 0 && !plugIn_.IsOpen(interrupt.plugInHandle))
        return kStatusKernelPlugInFailure;
    const std::uint32_t status =
        interrupts_.Enable(interrupt.interruptHandle, interrupt.plugInHandle);
    if (status == kStatusSuccess)
        generator_.ConsumerChanged(interrupts_.EnabledCard(interrupt.interruptHandle));
    return status;
}

std::uint32_t StandInDriver::InterruptDisable(void* record, std::uint32_t, Lock&) {
    const std::uint32_t handle = As<InterruptRecord>(record).interruptHandle;
    // Looked up before Disable ends the very state it asks about. The generator is told of the
    // card whatever status Disable gives.
    const int card = interrupts_.EnabledCard(handle);
    const std::uint32_t status = interrupts_.Disable(handle);
    generator_.ConsumerChanged(card);
    return status;
}

std::uint32_t StandInDriver::InterruptWait(void* record, std::uint32_t, SharedLock& lock, bool&) {
    auto& interrupt = As<InterruptRecord>(record);
    const int owner = interrupts_.CardOf(interrupt.interruptHandle);
    if (owner < 0) {
        // The record is filled in even though the request fails, so the caller reads a disabled
        // interrupt with nothing lost instead of its old contents.
        interrupt.stopState = kStopStateDisabled;
        interrupt.lostCount = 0;
        return kStatusInvalidHandle;
    }
    // The order is the driver's lock first, then the card's. Taking them the other way round
    // elsewhere could deadlock.
    std::unique_lock cardLock(CardMutex(owner));
    // The caller is back: done with the blocks its last wait returned.
    const int card = interrupts_.EnabledCard(interrupt.interruptHandle);
    // The card is negative while the interrupt is not enabled. The wait below still runs then, but
    // the generator hears nothing of it.
    if (card >= 0)
        generator_.ConsumerWaits(card, interrupts_.IdleCard(interrupt.interruptHandle) >= 0);
    // Holds both locks together so that Wait can let go of them while it blocks. Otherwise a
    // blocked wait would hold up the card and every request that needs the driver's lock alone.
    WaitLocks locks(lock, cardLock);
    const std::uint32_t status = interrupts_.Wait(interrupt.interruptHandle, locks, interrupt);
    // Only a wait that ended with an interrupt has taken blocks; one that was stopped has not. The
    // card number dates from before the wait, as the interrupt may have been disabled while the
    // locks were dropped.
    if (card >= 0 && interrupt.stopState == kStopStateInterrupt) generator_.ConsumerTook(card);
    return status;
}

// ---- Kernel plug-in ----------------------------------------------------------------

bool StandInDriver::PlugInInstalled(const std::string& name) const {
    if (plugInInstalled_) return true;
    // Not installed with the driver: installed later when the service table
    // records it running, as the driver loader leaves it.
    const auto table = platform::ServiceTable::Open(platform::RootFolder());
    platform::ServiceStatus status;
    // A table that does not open, a query that fails and a service in another state all count as
    // not installed.
    return table && table->QueryServiceStatus(name, &status) == platform::ServiceError::Success &&
           status.currentState == platform::kServiceRunning;
}

std::uint32_t StandInDriver::PlugInOpen(void* record, std::uint32_t, Lock&) {
    auto& plugIn = As<PlugInRecord>(record);
    // Cleared first so that the failures below leave a handle of 0, which InterruptEnable takes as
    // no plug-in.
    plugIn.plugInHandle = 0;
    const auto* name = static_cast<const char*>(platform::ResolveAddress(plugIn.name));
    if (name == nullptr) return kStatusInvalidParameter;
    // The name is compared without regard to case, but the service table is asked for it in the
    // caller's own spelling.
    if (!platform::EqualIgnoringAsciiCase(name, KernelPlugIn::kName) || !PlugInInstalled(name))
        return kStatusKernelPlugInFailure;
    plugIn.plugInHandle = plugIn_.Open();
    return kStatusSuccess;
}

std::uint32_t StandInDriver::PlugInClose(void* record, std::uint32_t, Lock&) {
    return plugIn_.Close(As<PlugInRecord>(record).plugInHandle) ? kStatusSuccess
                                                                : kStatusInvalidHandle;
}

std::uint32_t StandInDriver::PlugInCall(void* record, std::uint32_t, SharedLock&, bool&) {
    auto& call = As<PlugInCallRecord>(record);
    if (!plugIn_.IsOpen(call.plugInHandle)) return kStatusInvalidHandle;
    return plugIn_.Call(call.message, platform::ResolveAddress(call.data), call.result);
}

// ---- Test interface ------------------------------------------------------------------

bool StandInDriver::ReplaceCards(std::vector<CardDescription> cards) {
    Lock lock(mutex_);
    // Registrations refer to cards by number and the cards share the DMA locks, so the cards may
    // change only when neither exists.
    if (!registrations_.empty() || dmaLocks_.Count() != 0) return false;
    cards_.clear();
    // One zeroed count for each new card, so that a card number can index it directly.
    registrationsOfCard_.assign(cards.size(), 0);
    for (std::size_t number = 0; number < cards.size(); ++number)
        cards_.push_back(
            std::make_unique<VirtualCard>(static_cast<int>(number), cards[number], dmaLocks_));
    generator_.ResetCards();
    return true;
}

int StandInDriver::CardCount() {
    Lock lock(mutex_);
    return static_cast<int>(cards_.size());
}

// Gives -1 for a bad card or channel or null data, 1 when the block was stored and raised at least
// one interrupt, and 0 when it was not stored or nobody was there to interrupt.
int StandInDriver::InjectBlock(int card, int channel, const void* data, std::uint32_t bytes) {
    Lock lock(mutex_);
    if (!HasChannel(card, channel) || data == nullptr) return -1;
    VirtualCard& target = *cards_[static_cast<std::size_t>(card)];
    if (!target.StoreBlock(channel, static_cast<const std::uint8_t*>(data), bytes)) return 0;
    // The plug-in handles the interrupt before Raise passes it on to the waits.
    if (interrupts_.HandledByPlugIn(card)) plugIn_.CardInterrupt(card, channel, target.Registers());
    return interrupts_.Raise(card) > 0 ? 1 : 0;
}

int StandInDriver::CutShortWaits(int card) {
    Lock lock(mutex_);
    return interrupts_.CutShort(card);
}

bool StandInDriver::FailDmaTransfers(int card, int count) {
    Lock lock(mutex_);
    if (!HasCard(card)) return false;
    cards_[static_cast<std::size_t>(card)]->FailDmaTransfers(count);
    return true;
}

int StandInDriver::HoldDma(int card, int command) {
    // The cards are replaced only while nothing is registered, so never
    // under a test that holds a transfer.
    if (!HasCard(card)) return -1;
    DmaHold& hold = cards_[static_cast<std::size_t>(card)]->HeldDma();
    switch (command) {
        case 0:
            hold.Release();
            return 0;
        case 1:
            hold.Arm();
            return 1;
        case 2:
            return hold.Holding() ? 1 : 0;
        default:
            return -1;
    }
}

bool StandInDriver::SetDaughterBehaviour(int card, int channel, int behaviour,
                                         std::uint32_t parameter) {
    Lock lock(mutex_);
    // Checked before the cast below, so that a number outside the enumeration never becomes a
    // behaviour. One added after OptionWord is refused until this limit moves with it.
    if (!HasChannel(card, channel) || behaviour < static_cast<int>(DaughterBehaviour::Answering) ||
        behaviour > static_cast<int>(DaughterBehaviour::OptionWord))
        return false;
    cards_[static_cast<std::size_t>(card)]->Registers().Daughter(channel).SetBehaviour(
        static_cast<DaughterBehaviour>(behaviour), parameter);
    return true;
}

bool StandInDriver::SetWendStatus(int card, int channel, const std::uint8_t* bytes) {
    Lock lock(mutex_);
    if (!HasChannel(card, channel)) return false;
    WendResponder::Status status{};
    // Reads status.size() bytes whatever the caller has, so the buffer must hold at least that
    // many and may not be null.
    std::memcpy(status.data(), bytes, status.size());
    cards_[static_cast<std::size_t>(card)]->Registers().Daughter(channel).Wend().SetStatus(status);
    return true;
}

bool StandInDriver::TraceWrites(int card, int space, bool on) {
    Lock lock(mutex_);
    if (!HasCard(card)) return false;
    cards_[static_cast<std::size_t>(card)]->TraceWrites(space, on);
    return true;
}

int StandInDriver::Writes(int card, int space, std::uint32_t* entries, int maxEntries) {
    Lock lock(mutex_);
    if (!HasCard(card)) return -1;
    const auto& writes = cards_[static_cast<std::size_t>(card)]->Writes(space);
    int copied = 0;
    // Each write fills three values, so entries needs room for 3 * maxEntries: the write at index
    // 2 goes to slots 6, 7 and 8. Copying starts at the front of the trace, and writes that do not
    // fit are left out.
    for (; copied < maxEntries && copied < static_cast<int>(writes.size()); ++copied) {
        const VirtualCard::BridgeWrite& write = writes[static_cast<std::size_t>(copied)];
        entries[3 * copied] = write.offset;
        entries[3 * copied + 1] = write.bytes;
        entries[3 * copied + 2] = write.value;
    }
    return copied;
}

void StandInDriver::FailRequests(std::uint32_t code, std::uint32_t status, int count) {
    const auto found = Handlers().find(code);
    if (found == Handlers().end()) return;  // an unknown request is refused anyway
    Fault& fault = faults_[found->second.index];
    // Requests read the fault without the lock, so the order matters. The count is zeroed first
    // and set last, so a request that takes a failure from the new count finds the new status
    // already there. A count of 0 just ends the failures.
    fault.remaining.store(0);
    fault.status.store(status);
    fault.remaining.store(count);
}

void StandInDriver::SetPlugInInstalled(bool installed) {
    Lock lock(mutex_);
    // Clearing the flag does not rule the plug-in out: PlugInInstalled then asks the service table
    // instead.
    plugInInstalled_ = installed;
}

void StandInDriver::SetPlugInVersion(std::uint16_t version) {
    Lock lock(mutex_);
    plugIn_.SetVersion(version);
}

void StandInDriver::SetDriverVersion(std::uint32_t version) {
    Lock lock(mutex_);
    driverVersion_ = version;
}

// One byte of a test area: read as tests observe it, written as tests set it
// (a card register is read as written by the driver, set as the card answers).
static bool AccessAreaByte(VirtualCard& card, int area, std::uint32_t at, bool write,
                           std::uint8_t& byte) {
    switch (area) {
        case kVcardConfigSpace:
            if (at >= ConfigSpace::kBytes) return false;
            write ? card.Config().Poke(at, &byte, 1) : card.Config().Read(at, &byte, 1);
            return true;
        case kVcardBridgeRegisters:
            if (at >= kBridgeRegisterBytes) return false;
            // The void casts give both arms of the conditional the same type, as the writing arm
            // returns nothing to match a byte.
            write ? card.Bridge().SetByte(at, byte) : void(byte = card.Bridge().Byte(at));
            return true;
        case kVcardFrameMemory:
            if (at >= kFrameMemoryBytes) return false;
            write ? void(card.FrameMemory()[at] = byte) : void(byte = card.FrameMemory()[at]);
            return true;
        case kVcardCardRegisters:
            if (at >= kCardRegisterBytes) return false;
            write ? card.Registers().SetReadSide(at, byte)
                  : void(byte = card.Registers().Written(at));
            return true;
        default:
            return false;
    }
}

bool StandInDriver::AccessArea(int card, int area, std::uint32_t offset, int bytes, bool write,
                               std::uint32_t& value) {
    Lock lock(mutex_);
    if (!HasCard(card) || bytes < 1 || bytes > 4) return false;
    VirtualCard& target = *cards_[static_cast<std::size_t>(card)];
    if (!write) value = 0;
    // The lowest byte goes to the lowest offset: writing 0x1234 as two bytes at 0x10 puts 0x34 at
    // 0x10 and 0x12 at 0x11.
    for (int i = 0; i < bytes; ++i) {
        auto byte = static_cast<std::uint8_t>(value >> (8 * i));
        // The range is checked for one byte at a time, so an access across the end of an area
        // returns false after the bytes that fit were carried out.
        if (!AccessAreaByte(target, area, offset + static_cast<std::uint32_t>(i), write, byte))
            return false;
        if (!write) value |= std::uint32_t{byte} << (8 * i);
    }
    return true;
}

std::uint32_t StandInDriver::RequestCount(std::uint32_t code) {
    const auto handler = Handlers().find(code);
    // Codes with a handler are counted in the striped counters, which are read without the lock.
    // The map holds just the codes that have none, and the lock guards it.
    if (handler != Handlers().end()) return requestCounts_.Total(handler->second.index);
    Lock lock(mutex_);
    const auto found = unknownRequestCounts_.find(code);
    return found == unknownRequestCounts_.end() ? 0 : found->second;
}

void StandInDriver::ResetRequestCounts() {
    Lock lock(mutex_);
    // Request counts a known code before it takes the lock, so a request running alongside may
    // fall on either side of this reset.
    requestCounts_.Reset();
    unknownRequestCounts_.clear();
}

std::size_t StandInDriver::LiveCount(int kind) {
    Lock lock(mutex_);
    // An unknown kind gives 0, the same as a known kind with nothing live. Frame threads are 0 or
    // 1, as there is a single generator.
    switch (kind) {
        case kVcardLiveRegistrations:
            return registrations_.size();
        case kVcardLiveDmaLocks:
            return dmaLocks_.Count();
        case kVcardLivePlugIns:
            return plugIn_.OpenCount();
        case kVcardLiveEnabledInterrupts:
            return interrupts_.EnabledCount();
        case kVcardLivePendingWaits:
            return interrupts_.PendingWaits();
        case kVcardLiveFrameThreads:
            return generator_.ThreadRunning() ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace vcard
