#pragma once

// A worker thread's blocking call into the GUI thread that the GUI thread
// can always cancel. The worker posts the work and waits until it has run;
// the close, on the GUI thread, cancels: a waiting worker returns at once
// and work not yet started never runs. So a close that waits for the worker
// never waits on a worker that waits for it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace core::extcontrol {

class GuiHandOver {
  public:
    using Work = std::function<void()>;
    // Queues a call to be run on the GUI thread later (never at once).
    using Poster = std::function<void(Work)>;

    explicit GuiHandOver(Poster post);
    ~GuiHandOver();
    GuiHandOver(const GuiHandOver&) = delete;
    GuiHandOver& operator=(const GuiHandOver&) = delete;

    // Worker thread: true when the work has run on the GUI thread, false
    // when the hand-over was cancelled first (then it never runs).
    bool Run(Work work);
    // Any thread; lasting: every later Run returns false at once.
    void Cancel();

  private:
    struct Shared;
    Poster post_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace core::extcontrol
