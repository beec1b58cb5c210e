#pragma once

// What a process holds of one client's named objects: both mappings, the
// server event and the two events of every stream. The server makes them,
// the program opens them; either keeps them alive while it holds them.

#include <array>
#include <memory>

#include "core/server/ClientAreas.h"

namespace platform {
class Event;
class Mapping;
}  // namespace platform

namespace core::server {

struct ClientObjects {
    std::shared_ptr<platform::Mapping> processMapping;
    std::shared_ptr<platform::Mapping> writeMapping;
    std::shared_ptr<platform::Event> serverEvent;
    std::array<std::shared_ptr<platform::Event>, kServerStreams> dataEvents;
    std::array<std::shared_ptr<platform::Event>, kServerStreams> nonSerialEvents;
};

}  // namespace core::server
