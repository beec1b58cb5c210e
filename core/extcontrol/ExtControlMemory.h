#pragma once

// `orvaneextctrlsharedmemclass`: the control block and its event, each
// opened when it exists, otherwise created (the block zero-filled, the
// event auto-reset and not set). Used by the program and by the stand-in
// controller alike.

#include <cstddef>
#include <memory>

#include "core/extcontrol/ExtControlBlock.h"

namespace platform {
class Event;
class Mapping;
}  // namespace platform

namespace core::extcontrol {

class orvaneextctrlsharedmemclass {
  public:
    orvaneextctrlsharedmemclass();
    ~orvaneextctrlsharedmemclass();
    orvaneextctrlsharedmemclass(const orvaneextctrlsharedmemclass&) = delete;
    orvaneextctrlsharedmemclass& operator=(const orvaneextctrlsharedmemclass&) = delete;

    // Null when the mapping could not be opened or created, or is smaller
    // than the block (another program made it so): nothing is read from it.
    ExtControlBlock* Block() const { return block_; }
    // The mapping's size as found (0 without one): another program may have
    // made it smaller than the block.
    std::size_t MappingBytes() const;
    // Null when no event could be opened or created.
    platform::Event* Event() const { return event_.get(); }

  private:
    std::shared_ptr<platform::Mapping> mapping_;
    std::shared_ptr<platform::Event> event_;
    ExtControlBlock* block_ = nullptr;
};

}  // namespace core::extcontrol
