#pragma once

// `orvaneextcontrolclassthread`: waits on the controller's event and hands
// each command to the GUI thread, waiting until it has run there. It never
// touches the block or the cards itself.

#include <atomic>
#include <functional>
#include <memory>

#include "core/extcontrol/ExtControlBlock.h"
#include "core/extcontrol/GuiHandOver.h"

namespace platform {
class Thread;
}

namespace core::extcontrol {

class orvaneextctrlsharedmemclass;

class orvaneextcontrolclassthread {
  public:
    // Runs a command on the GUI thread (ExtControlHandler::HandleCommand).
    using CommandRunner = std::function<void(ExtControlBlock&)>;

    // Created suspended.
    explicit orvaneextcontrolclassthread(CommandRunner runner);
    // Terminate, when the close has not.
    ~orvaneextcontrolclassthread();
    orvaneextcontrolclassthread(const orvaneextcontrolclassthread&) = delete;
    orvaneextcontrolclassthread& operator=(const orvaneextcontrolclassthread&) = delete;

    // The way to the GUI thread, then the block and event. Without an event
    // the shared memory goes again and the thread never takes a command.
    void SetWindow(GuiHandOver::Poster window);
    void Resume();
    // GUI thread: ends the thread and waits for it. A command waiting for the
    // GUI thread is cancelled, so this never waits on a thread that waits
    // for it.
    void Terminate();

    // GUI thread: runs the command in the block, unless terminating.
    void HandleCommand();
    const orvaneextctrlsharedmemclass* Memory() const { return memory_.get(); }

  private:
    void Run(platform::Thread& self);

    CommandRunner runner_;
    std::unique_ptr<GuiHandOver> handOver_;
    std::unique_ptr<orvaneextctrlsharedmemclass> memory_;
    std::shared_ptr<platform::Thread> thread_;
    std::atomic<bool> ready_{false};  // window and event given
    std::atomic<bool> terminating_{false};
};

}  // namespace core::extcontrol
