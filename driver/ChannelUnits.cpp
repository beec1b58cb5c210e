#include "driver/ChannelUnits.h"

namespace driver {

// No simulator or IRIG unit exists yet: channels run without them.
std::unique_ptr<ChannelUnit> MakeChannelSimulator(const ChannelUnitSite&,
                                                  const setup::DecomSetupRecord&) {
    return nullptr;
}

std::unique_ptr<ChannelUnit> MakeChannelIrig(const ChannelUnitSite&) { return nullptr; }

}  // namespace driver
