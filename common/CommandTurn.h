#pragma once

// A worker's periodic turn and the GUI thread's commands, which keep it off.
// A command waits for a turn in progress, then holds the next turns off by a
// count, not by the lock: a command may show a message box, whose nested
// event loop runs other commands on the same thread, and a lock held across
// the box would be taken again by them (a plain mutex deadlocks the thread,
// a recursive one hides the nesting). Commands nest; the worker only tries
// for its turn and never waits.

#include <atomic>
#include <mutex>

namespace common {

class CommandTurn {
  public:
    // Held by a command for its run.
    class Command {
      public:
        explicit Command(CommandTurn& turn) : turn_(turn) {
            // Waits for a turn in progress; the next ones see the count.
            const std::lock_guard<std::mutex> wait(turn_.lock_);
            turn_.commands_.fetch_add(1);
        }
        ~Command() { turn_.commands_.fetch_sub(1); }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

      private:
        CommandTurn& turn_;
    };

    bool CommandRuns() const { return commands_.load() != 0; }

    // The worker's turn: owned unless a command runs or another turn is
    // taken. A command that starts meanwhile waits for it to be released.
    std::unique_lock<std::mutex> TryTurn() {
        std::unique_lock<std::mutex> turn(lock_, std::try_to_lock);
        if (turn.owns_lock() && CommandRuns()) turn.unlock();
        return turn;
    }

  private:
    std::mutex lock_;
    std::atomic<int> commands_{0};
};

}  // namespace common
