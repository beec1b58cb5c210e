#pragma once

// `servereventthread`: waits for the server's event, reads the message code
// the server left, queues it and acknowledges it, then has it dispatched.
// Codes are untrusted: only a code equal to its copy and within 1-10 counts.
// The shutdown codes 3 and 4 stop the reading for good and are not
// acknowledged. Once the program is closing, no code is queued or
// acknowledged: each is refused, and the log says why.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/server/ServerMessageRing.h"

namespace platform {
class Thread;
}

namespace core::server {

class hwsharedmemclass;

inline constexpr std::uint32_t kServerWaitMs = 10;
inline constexpr std::uint32_t kOrderlyCloseCode = 3;
inline constexpr std::uint32_t kImmediateCloseCode = 4;

class servereventthread {
  public:
    // Made suspended; `handler` dispatches the ring and runs on this thread.
    // `closing` tells whether the program is closing (it may be null).
    servereventthread(hwsharedmemclass& memory, std::function<void()> handler,
                      std::function<bool()> closing = {});
    ~servereventthread();  // stops and joins
    servereventthread(const servereventthread&) = delete;
    servereventthread& operator=(const servereventthread&) = delete;

    void Resume();
    // Asks it to stop and waits until a dispatch in progress has returned.
    void Stop();
    void ReadServerMessage();
    // The program is closing: every code read from now on is refused. Once
    // this returns, each code acknowledged before is in the ring and the
    // handler has run after it.
    void StopTaking();
    ServerMessageRing& Ring() { return ring_; }
    bool Stopped() const { return stopped_.load(); }

  private:
    void Execute(platform::Thread& self);
    // Under takeLock_.
    void ReadLocked();

    ServerMessageRing ring_;
    std::atomic<bool> stopped_{false};
    hwsharedmemclass& memory_;
    std::function<void()> handler_;
    std::function<bool()> closing_;
    // Held from a code's read to its dispatch, so that a code is either
    // refused or acknowledged and handed on, never taken half way when the
    // close begins.
    std::mutex takeLock_;
    bool refusing_ = false;  // under takeLock_
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace core::server
