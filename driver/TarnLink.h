#pragma once

// The Tarn dual bit synchronizer behind channel A's daughter registers.

#include <cstdint>

#include "driver/P9080Bridge.h"

namespace driver {

class tarnclass {
  public:
    tarnclass(int cardIndex, std::int32_t kind, P9080Bridge* bridge);
};

}  // namespace driver
