#pragma once

// The bit-sync page's status poll: a worker that reads the link-analysis
// values off the window thread while the extended view is open. The window
// thread signals its auto-reset event on each status tick (unless a read is
// in progress); the worker waits on it in 50 ms steps, idles while the page
// is loading, and hands what it read to the page (ReadBitsyncStatus), which
// keeps it for the window thread. Created by the first status tick that
// finds the extended view open; destroyed when the page is hidden.

#include <atomic>
#include <memory>

#include "platform/Event.h"
#include "platform/Thread.h"

namespace screens::bitsync {

class BitsyncSetupRules;

class pollbitsyncstatusclass {
  public:
    // Created suspended with its event, raised one step above normal, then let run.
    explicit pollbitsyncstatusclass(BitsyncSetupRules& page);
    // Tells it to stop and waits for its end.
    ~pollbitsyncstatusclass();
    pollbitsyncstatusclass(const pollbitsyncstatusclass&) = delete;
    pollbitsyncstatusclass& operator=(const pollbitsyncstatusclass&) = delete;

    // Signals the event unless a read is in progress.
    void Signal();
    // Set while it reads the card.
    const std::atomic<bool>& BusyFlag() const { return busy_; }

  private:
    void Run(platform::Thread& self);

    BitsyncSetupRules& page_;
    std::shared_ptr<platform::Event> event_;
    std::atomic<bool> busy_{false};
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace screens::bitsync
