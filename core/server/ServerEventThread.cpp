/*
 * Takes message codes from the server's mapping into a ring and tells the handler. The thread
 * waits on the server event, then reads under takeLock_, which ReadServerMessage and StopTaking
 * also hold, so takes never overlap. A queued code is acknowledged by raising a counter in the
 * write area.
 */
#include "core/server/ServerEventThread.h"

#include <thread>

#include "common/ProgramLog.h"
#include "core/server/SharedMemory.h"
#include "platform/Event.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"

namespace core::server {

servereventthread::servereventthread(hwsharedmemclass& memory, std::function<void()> handler,
                                     std::function<bool()> closing)
    : memory_(memory), handler_(std::move(handler)), closing_(std::move(closing)) {
    thread_ = platform::Thread::Create([this](platform::Thread& self) { Execute(self); }, true);
}

servereventthread::~servereventthread() { Stop(); }

void servereventthread::Stop() {
    thread_->RequestStop();
    thread_->Join();
}

void servereventthread::Resume() { thread_->Resume(); }

void servereventthread::Execute(platform::Thread& self) {
    while (!self.StopRequested()) {
        platform::Event* event = memory_.ServerEvent();
        if (event == nullptr || !handler_ || !memory_.HasViews()) {
            platform::Sleep(kServerWaitMs);
            continue;
        }
        // A timed-out wait goes round again, so a stop request is seen even when the server is
        // silent.
        if (event->Wait(kServerWaitMs) != platform::WaitResult::Signalled) continue;
        const std::lock_guard take(takeLock_);
        // A moved write index is how a queued code shows: a refused, dropped or invalid one leaves
        // it alone, and the handler is not run.
        const std::uint32_t written = ring_.WriteIndex();
        ReadLocked();
        if (ring_.WriteIndex() != written) handler_();
    }
}

void servereventthread::ReadServerMessage() {
    const std::lock_guard take(takeLock_);
    ReadLocked();
}

// Taking the lock waits out a read in progress, so no code is taken after this returns.
void servereventthread::StopTaking() {
    const std::lock_guard take(takeLock_);
    refusing_ = true;
}

void servereventthread::ReadLocked() {
    if (stopped_ || !memory_.HasViews()) return;
    const ClientProcessArea* area = memory_.ProcessArea();
    const std::uint32_t code = LoadWord(&area->MessageCode);
    const std::uint32_t copy = LoadWord(&area->MessageCodeCopy);
    // The two words must match: code 3 with copy 0 is ignored.
    if (code != copy || code < kFirstServerCode || code > kLastServerCode) return;
    if (refusing_ || (closing_ && closing_())) {
        // The server sees no acknowledgement: the code was not taken.
        common::WriteLogText("Server message refused, the program is closing",
                             static_cast<int>(code));
        return;
    }
    if (code == kOrderlyCloseCode || code == kImmediateCloseCode) {
        // Nothing after a shutdown is read; the server expects no answer.
        ring_.Fill(code);
        stopped_ = true;
        // Called here because ReadServerMessage runs no handler itself, and a shutdown must reach
        // it by either route.
        handler_();
        return;
    }
    if (!ring_.Push(code)) {
        // Not queued, so not acknowledged: the server may send it again.
        common::WriteLogText("Server message ring full, message dropped", static_cast<int>(code));
        return;
    }
    ClientWriteArea* write = memory_.WriteArea();
    // Raised only after the push, so the count never covers a code that was not queued.
    StoreWord(&write->Acknowledged, LoadWord(&write->Acknowledged) + 1);
    std::this_thread::yield();
}

}  // namespace core::server
