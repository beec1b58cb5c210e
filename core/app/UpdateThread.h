#pragma once

// `upddatathread`: runs the main form's periodic update every 250 ms. Its
// work may call the bit-sync library for up to a second, so the close paths
// stop it and wait for its end before they free what it uses.

#include <functional>
#include <memory>

namespace platform {
class Thread;
}

namespace core::app {

inline constexpr int kUpdatePeriodMs = 250;

class upddatathread {
  public:
    // Created suspended; Resume lets it run.
    explicit upddatathread(std::function<void()> update);
    ~upddatathread();
    upddatathread(const upddatathread&) = delete;
    upddatathread& operator=(const upddatathread&) = delete;

    void Resume();
    // Asks it to stop and waits until a running update has returned.
    void Stop();

  private:
    std::function<void()> update_;
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace core::app
