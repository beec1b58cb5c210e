#pragma once

// The bit-sync page's status poll: a worker that reads the link-analysis
// values off the window thread while the extended view is open. The window
// thread signals its auto-reset event on each status tick (unless a read is
// in progress); the worker waits on it in 50 ms steps, idles while the page
// is loading, and hands what it read to the page (ReadBitsyncStatus), which
// keeps it for the window thread. Created by the first status tick that
// finds the extended view open; stopped when the page is hidden.

#include <memory>

#include "platform/Event.h"
#include "platform/Thread.h"

namespace screens::bitsync {

class BitsyncSetupRules;

class pollbitsyncstatusclass {
  public:
    // Created suspended with its event, raised one step above normal, then let run.
    explicit pollbitsyncstatusclass(BitsyncSetupRules& page);
    // Tells it to stop and waits for its end (a read in progress first).
    ~pollbitsyncstatusclass();
    pollbitsyncstatusclass(const pollbitsyncstatusclass&) = delete;
    pollbitsyncstatusclass& operator=(const pollbitsyncstatusclass&) = delete;

    // Signals the event unless a read is in progress.
    void Signal();
    // Tells it to stop without waiting: it starts no further read.
    void Stop() { thread_->RequestStop(); }

  private:
    void Run(platform::Thread& self);

    BitsyncSetupRules& page_;
    std::shared_ptr<platform::Event> event_;
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace screens::bitsync
