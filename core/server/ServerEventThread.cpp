#include "core/server/ServerEventThread.h"

#include <thread>

#include "common/ProgramLog.h"
#include "core/server/SharedMemory.h"
#include "platform/Event.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"

namespace core::server {

servereventthread::servereventthread(hwsharedmemclass& memory, std::function<void()> handler)
    : memory_(memory), handler_(std::move(handler)) {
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
        const std::uint32_t written = ring_.WriteIndex();
        if (event->Wait(kServerWaitMs) == platform::WaitResult::Signalled) ReadServerMessage();
        if (ring_.WriteIndex() != written) handler_();
    }
}

void servereventthread::ReadServerMessage() {
    if (stopped_ || !memory_.HasViews()) return;
    const ClientProcessArea* area = memory_.ProcessArea();
    const std::uint32_t code = LoadWord(&area->MessageCode);
    const std::uint32_t copy = LoadWord(&area->MessageCodeCopy);
    if (code != copy || code < kFirstServerCode || code > kLastServerCode) return;
    if (code == kOrderlyCloseCode || code == kImmediateCloseCode) {
        // Nothing after a shutdown is read; the server expects no answer.
        ring_.Fill(code);
        stopped_ = true;
        handler_();
        return;
    }
    if (!ring_.Push(code)) {
        // Not queued, so not acknowledged: the server may send it again.
        common::WriteLogText("Server message ring full, message dropped", static_cast<int>(code));
        return;
    }
    ClientWriteArea* write = memory_.WriteArea();
    StoreWord(&write->Acknowledged, LoadWord(&write->Acknowledged) + 1);
    std::this_thread::yield();
}

}  // namespace core::server
