#include "screens/setup/bitsync/BitsyncPollThread.h"

#include <chrono>
#include <thread>

#include "screens/setup/bitsync/BitsyncSetupRules.h"

namespace screens::bitsync {
namespace {

constexpr std::uint32_t kWaitMs = 50;

}  // namespace

pollbitsyncstatusclass::pollbitsyncstatusclass(BitsyncSetupRules& page)
    : page_(page), event_(platform::Event::Create(false, false)) {
    thread_ = platform::Thread::Create([this](platform::Thread& self) { Run(self); }, true);
    // Without the privilege to raise it, it runs at normal priority.
    thread_->SetPriority(platform::ThreadPriority::AboveNormal);
    thread_->Resume();
}

pollbitsyncstatusclass::~pollbitsyncstatusclass() {
    thread_->RequestStop();
    thread_->Join();
}

void pollbitsyncstatusclass::Signal() {
    if (!page_.PollReading()) event_->Set();
}

void pollbitsyncstatusclass::Run(platform::Thread& self) {
    while (!self.StopRequested()) {
        const bool signalled = event_->Wait(kWaitMs) == platform::WaitResult::Signalled;
        if (page_.Loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            continue;
        }
        if (page_.Suspended()) break;
        if (!signalled || self.StopRequested()) continue;
        // Refused when a load began since the look at the loading flag above.
        if (!page_.BeginPollRead()) continue;
        page_.ReadBitsyncStatus();
        page_.EndPollRead();
    }
}

}  // namespace screens::bitsync
