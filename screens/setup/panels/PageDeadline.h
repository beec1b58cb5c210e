#pragma once

// How long the GUI thread waits for a page's card work at most.

#include <chrono>

namespace screens::panels {

using PageDeadline = std::chrono::steady_clock::time_point;

}  // namespace screens::panels
