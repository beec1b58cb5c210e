/*
 * Reaches the Tarn by posting one request at a time in memory shared with a server and waiting for
 * its answer. Open maps the memory, creates the mutex and starts the listener; until it has
 * finished, and again after StopListening, requests are refused. Byte transfers and the clock
 * counter go through Request, which runs inside WhileBusy, because all clients share a single
 * request record. Frame-lock, system and client parameters are copied directly to or from the
 * mapping, without a request.
 */
#include "bitsync/links/ShMemCom.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/Event.h"
#include "platform/Mutex.h"

namespace bitsync {

namespace {

// 2000 + 10 * 100 = 3000 ms, enough for another holder to use up its whole busy wait and its whole
// answer wait.
constexpr std::uint32_t kExchangeMutexWaitMs = kShMemAnswerWaitMs + kBusyTries * kBusyPollMs;

bool ValidRecord(int index) { return index >= 0 && index < kShMemLinks; }

}  // namespace

// The base class gets no settings record, so its line-setting methods return false. A link number
// other than 1 is treated as 0.
ShMemCom::ShMemCom(platform::Handle window, int link)
    : CSerialCom(nullptr), window_(window), link_(link == 1 ? 1 : 0) {}

ShMemCom::~ShMemCom() {
    if (listener_) listener_->Stop();
}

bool ShMemCom::Open() {
    listener_ = std::make_unique<ClientSharedMem>(window_, link_);
    if (!listener_->OpenShared(NamesForLink(link_), kServerMemoryBytes, false)) {
        ok_ = false;
        return false;
    }
    // Needs the mapping, so it follows OpenShared, and precedes Start so that the listener begins
    // with an idle slot.
    std::atomic_ref<std::uint32_t>(View()->messages[link_].type)
        .store(kMessageIdle, std::memory_order_release);
    exchangeMutex_ = platform::Mutex::CreateNamed(kSharedMemMutexName, false).mutex;
    if (!exchangeMutex_) {
        ok_ = false;
        return false;
    }
    listener_->Start();
    // Set last, since Request relies on the view, the events and the mutex being there.
    open_ = true;
    ok_ = true;
    return true;
}

void ShMemCom::StopListening() {
    // Cleared before the listener stops, so new requests are turned away first.
    open_ = false;
    if (listener_) listener_->Stop();
}

// The busy byte tells clients outside this library that an exchange is under
// way; ours are already serialised by the mutex. A holder that died
// mid-exchange leaves it set, which the abandoned mutex reveals. A client
// outside the library may leave it set as well: after ten waits the link is
// taken whatever the byte holds, as every client of the server does.
void ShMemCom::TakeBusy(bool previousOwnerDied) {
    std::atomic_ref<std::uint8_t> busy(View()->busy);
    if (previousOwnerDied) busy.store(0, std::memory_order_release);
    for (int wait = 0; wait < kBusyTries; ++wait) {
        // Declared anew for each try, because a failed compare-exchange overwrites it with the
        // value found in the byte.
        std::uint8_t idle = 0;
        if (busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    }
    busy.store(1, std::memory_order_release);
}

void ShMemCom::ReleaseBusy() {
    std::atomic_ref<std::uint8_t>(View()->busy).store(0, std::memory_order_release);
}

// An abandoned mutex still belongs to the waiter, so the exchange goes ahead and TakeBusy clears
// the stale byte. The busy byte is released before the mutex, so the next owner finds it at 0. The
// releases are plain calls, so `exchange` must return normally and not throw.
template <class Exchange>
bool ShMemCom::WhileBusy(Exchange&& exchange) {
    const platform::WaitResult locked = exchangeMutex_->Wait(kExchangeMutexWaitMs);
    if (locked != platform::WaitResult::Signalled && locked != platform::WaitResult::Abandoned)
        return false;
    TakeBusy(locked == platform::WaitResult::Abandoned);
    const bool done = exchange();
    ReleaseBusy();
    exchangeMutex_->Release();
    return done;
}

// Call only inside WhileBusy. The release store on type makes the other fields visible to a reader
// that loads the new type with acquire order.
void ShMemCom::PostRequest(std::uint32_t type, std::uint8_t link, std::uint8_t value) {
    ShMemRequest& request = View()->request;
    request.zero = 0;
    request.link = link;
    request.value = value;
    std::atomic_ref<std::uint32_t>(request.type).store(type, std::memory_order_release);
}

bool ShMemCom::Request(std::uint32_t type, std::uint8_t value, Answer& answer) {
    if (!open_) return false;
    const bool ok = WhileBusy([&] {
        PostRequest(type, static_cast<std::uint8_t>(link_), value);
        // An answer that came after its exchange gave up must not answer this one.
        listener_->Acknowledge()->Reset();
        listener_->ExpectAnswer(true);
        // The server is signalled only once the request is filled in and the listener expects an
        // answer.
        listener_->ToServer()->Set();
        const bool answered =
            listener_->Acknowledge()->Wait(kShMemAnswerWaitMs) == platform::WaitResult::Signalled;
        listener_->ExpectAnswer(false);
        const ShMemRequest& request = View()->request;
        if (!answered || request.status != 0) return false;
        // Copied while the busy byte is still held; once it is released, another client may
        // overwrite the record.
        answer.value = request.answer;
        answer.flag = request.flag;
        return true;
    });
    // A time-out, a failure status and a mutex that could not be had all end here, and the caller
    // cannot tell them apart.
    if (!ok) ok_ = false;
    return ok;
}

// The answer status says whether the server's driver call moved the byte;
// the flag word (+16) belongs to the clock counter alone.
bool ShMemCom::WriteByte(std::uint8_t byte) {
    Answer answer;
    return Request(kRequestWriteByte, byte, answer);
}

bool ShMemCom::ReadByte(std::uint8_t& byte) {
    Answer answer;
    if (!Request(kRequestReadByte, 0, answer)) return false;
    // Only the low 8 bits of the 32-bit answer are the byte: 0x141 gives 0x41. On failure the
    // caller's variable is left unchanged.
    byte = static_cast<std::uint8_t>(answer.value);
    read_ = 1;
    return true;
}

bool ShMemCom::WriteHeader(const std::uint8_t* header) { return WriteEachByte(header, 6); }

bool ShMemCom::WriteBuffer(const std::uint8_t* bytes, int count) {
    return WriteEachByte(bytes, count);
}

bool ShMemCom::WriteWithRts(const std::uint8_t* bytes, int count) {
    WriteFirstByte(bytes, count);
    return true;
}

bool ShMemCom::PulseRtsAndWrite(const std::uint8_t* bytes, int count) {
    return WriteFirstByte(bytes, count);
}

bool ShMemCom::ReadBytes(std::uint8_t* bytes, int count) { return ReadEachByte(bytes, count); }

// Each byte costs a full exchange, and the first failed read ends the loop. The cap keeps the
// count within 16 bits, so no mask is needed.
std::uint32_t ShMemCom::Drain() {
    std::uint32_t drained = 0;
    std::uint8_t byte = 0;
    while (drained < 0xFFFF && ReadByte(byte)) ++drained;
    return drained;
}

std::uint8_t ShMemCom::GetDecomFrameLockState(int, int link, std::int32_t& valueA,
                                              std::int32_t& valueB, std::uint8_t& flagA,
                                              std::uint8_t& flagB, std::int32_t& valueC,
                                              std::uint64_t& valueD) {
    // Returning 0 here leaves all the output arguments untouched.
    if (!open_ || !ValidRecord(link)) return 0;
    const ShMemFrameLock& record = View()->frameLock[link];
    valueA = record.valueA;
    valueB = record.valueA;
    flagA = record.flagA != 0;
    flagB = record.flagB != 0;
    valueC = record.valueC;
    valueD = record.valueD;
    return record.filled;
}

std::uint8_t ShMemCom::GetSysParams(int index, std::int32_t& p1, std::int32_t& p2,
                                    std::int32_t& p3, std::int32_t& p4, std::int32_t& p5) {
    // A closed link or an index outside the table falls back to the base class's answer.
    if (!open_ || !ValidRecord(index)) return TTarnCom::GetSysParams(index, p1, p2, p3, p4, p5);
    const ShMemSysParams& record = View()->sysParams[index];
    p1 = record.p1;
    p2 = record.index;
    p3 = record.p3;
    p4 = record.p4;
    p5 = record.p5;
    return record.result;
}

bool ShMemCom::SetClientParams(int index, const std::uint8_t* record) {
    if (!open_ || !ValidRecord(index) || record == nullptr) return false;
    // The caller's record must hold at least sizeof(ShMemClientParams) bytes, since no length is
    // passed.
    std::memcpy(&View()->clientParams[index], record, sizeof(ShMemClientParams));
    return true;
}

bool ShMemCom::GetDecomClockCounter(int, bool, std::int32_t& counter, std::uint8_t& valid) {
    Answer answer;
    if (!Request(kRequestClockCounter, 0, answer)) return false;
    // The same 32 bits read as signed, so 0xFFFFFFFF becomes -1. The card and flag arguments are
    // not used.
    counter = static_cast<std::int32_t>(answer.value);
    valid = answer.flag != 0;
    return true;
}

// Hands the setup to whoever waits on the caller's event; nobody answers.
bool ShMemCom::DupSetup(platform::Handle event, const std::uint8_t* setup) {
    if (!open_ || setup == nullptr) return false;
    return WhileBusy([&] {
        // The copy and the request come before the event, so a waiter that wakes finds them in
        // place. `setup` must hold kSetupCopyBytes bytes.
        std::memcpy(View()->setupCopy, setup, kSetupCopyBytes);
        PostRequest(kRequestSetupCopy, 0, 0);
        platform::SetEvent(event);
        return true;
    });
}

}  // namespace bitsync
