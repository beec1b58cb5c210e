#pragma once

// `alivethread`: under the server, the heartbeat every 100 ms. Both close
// paths stop and join it before the link it writes to goes.

#include <memory>

namespace platform {
class Thread;
}

namespace core::server {

class hwclientsharebaseclass;

inline constexpr int kAlivePeriodMs = 100;

class alivethread {
  public:
    // Made suspended; the link must outlive it.
    explicit alivethread(hwclientsharebaseclass& link);
    ~alivethread();  // Stop
    alivethread(const alivethread&) = delete;
    alivethread& operator=(const alivethread&) = delete;

    void Resume();
    // Asks it to stop and waits until a heartbeat in progress has returned.
    void Stop();

  private:
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace core::server
