#pragma once

// The units a decommutator channel carries beside its decommutator: the PCM
// simulator and the IRIG reader and generator. Each is made by its own code
// through the makers below; a maker that has nothing to make answers null
// and the channel runs without that unit.

#include <cstdint>
#include <memory>

#include "setup/DecomSetupRecord.h"

namespace driver {

struct P9080Bridge;

class ChannelUnit {
  public:
    virtual ~ChannelUnit() = default;
};

// Where a unit sits: the channel's card and its bridge (null without a card).
struct ChannelUnitSite {
    int cardIndex = 0;
    int channel = 0;
    P9080Bridge* bridge = nullptr;
};

// The simulator takes the channel's frame format at its making.
std::unique_ptr<ChannelUnit> MakeChannelSimulator(const ChannelUnitSite& site,
                                                  const setup::DecomSetupRecord& format);
std::unique_ptr<ChannelUnit> MakeChannelIrig(const ChannelUnitSite& site);

struct ChannelUnits {
    std::unique_ptr<ChannelUnit> simulator;
    std::unique_ptr<ChannelUnit> irig;
};

}  // namespace driver
