#pragma once

// The scopes a setup window's handlers run in.
//
// TurnScope: the update thread's turn, held while a handler changes a
// stream's records (the update thread's status poll reads and writes them).
//
// HandlerScope: counts a handler of the operator's for its whole run. A
// handler may run a nested event loop (a prompt, a dialog, a message box)
// in which a close of the program can arrive; the main window's close waits
// while any handler is counted, so the window the handler runs on is never
// destroyed under it.
//
// Without a turn or a count (tests) they hold nothing.

#include <optional>
#include <type_traits>

#include "common/CommandTurn.h"

namespace screens::panels {

class TurnScope {
  public:
    explicit TurnScope(common::CommandTurn* turn) {
        if (turn != nullptr) command_.emplace(*turn);
    }

  private:
    std::optional<common::CommandTurn::Command> command_;
};

class HandlerScope {
  public:
    explicit HandlerScope(int* depth) : depth_(depth) {
        if (depth_ != nullptr) ++*depth_;
    }
    ~HandlerScope() {
        if (depth_ != nullptr) --*depth_;
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

  private:
    int* depth_;
};

// The operator's handler `run` as a slot, counted in `depth` while it runs.
// A signal's arguments (a click's "checked") go to handlers that take them.
template <class Run>
auto CountedHandler(int* depth, Run run) {
    return [depth, run](auto... arguments) {
        const HandlerScope scope(depth);
        if constexpr (std::is_invocable_v<Run, decltype(arguments)...>) {
            run(arguments...);
        } else {
            run();
        }
    };
}

}  // namespace screens::panels
