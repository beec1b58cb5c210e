/*
 * Runs a callback on its own thread until a stop is requested. The pause starts after the callback
 * returns, so the time between two starts is the callback's run time plus about 250 ms.
 */
#include "core/app/UpdateThread.h"

#include "platform/Sleep.h"
#include "platform/Thread.h"

namespace core::app {
namespace {

constexpr int kStopCheckMs = 10;

}  // namespace

upddatathread::upddatathread(std::function<void()> update) : update_(std::move(update)) {
    thread_ = platform::Thread::Create(
        [this](platform::Thread& self) {
            while (!self.StopRequested()) {
                update_();
                // Sleeps in 25 slices of 10 ms, so a stop request is noticed after about one slice
                // and Stop does not wait out the whole period.
                for (int waited = 0; waited < kUpdatePeriodMs && !self.StopRequested();
                     waited += kStopCheckMs) {
                    platform::Sleep(kStopCheckMs);
                }
            }
        },
        true);
    thread_->SetPriority(platform::ThreadPriority::Highest);
}

upddatathread::~upddatathread() { Stop(); }

void upddatathread::Resume() {
    if (thread_) thread_->Resume();
}

void upddatathread::Stop() {
    if (!thread_) return;
    thread_->RequestStop();
    thread_->Join();
}

}  // namespace core::app
