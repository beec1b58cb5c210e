#pragma once

// The update thread's turn, held by a setup window while it changes a
// stream's records (the update thread's status poll reads and writes them).
// Without a turn (tests) it holds nothing.

#include <optional>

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

}  // namespace screens::panels
