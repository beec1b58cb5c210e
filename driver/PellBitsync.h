#pragma once

// The Pell bit synchronizer behind a daughter card.

#include <cstdint>

#include "driver/P9080Bridge.h"

namespace driver {

class daughtercardclass;

class pellbitsyncclass {
  public:
    pellbitsyncclass(int cardIndex, int channel, P9080Bridge* bridge, std::int32_t kind,
                     bool specialStatus, daughtercardclass& daughter);
};

}  // namespace driver
