/*
 * Runs a thread that sends a heartbeat over the link after each full wait, but only while the link
 * is under the server.
 */
#include "core/server/AliveThread.h"

#include "core/server/ServerLink.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"

namespace core::server {
namespace {

constexpr int kStopCheckMs = 10;

}  // namespace

alivethread::alivethread(hwclientsharebaseclass& link) {
    thread_ = platform::Thread::Create(
        [&link](platform::Thread& self) {
            while (!self.StopRequested()) {
                // The wait is cut into ten 10 ms sleeps, so a stop is noticed after about one
                // slice instead of the whole 100 ms.
                for (int waited = 0; waited < kAlivePeriodMs && !self.StopRequested();
                     waited += kStopCheckMs) {
                    platform::Sleep(kStopCheckMs);
                }
                if (!self.StopRequested() && link.UnderServer()) link.SendAlive();
            }
        },
        true);
    thread_->SetPriority(platform::ThreadPriority::Highest);
}

alivethread::~alivethread() { Stop(); }

void alivethread::Resume() { thread_->Resume(); }

void alivethread::Stop() {
    thread_->RequestStop();
    thread_->Join();
}

}  // namespace core::server
