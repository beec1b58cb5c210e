#include "driver/ChannelUnits.h"

#include "driver/DecomSim.h"

namespace driver {

// Every channel carries its simulator, in simulation too: the simulated data
// thread builds its frames from the simulator's setup.
std::unique_ptr<ChannelUnit> MakeChannelSimulator(const ChannelUnitSite& site,
                                                  const setup::DecomSetupRecord& format) {
    auto simulator = std::make_unique<decomsimclass>(site);
    simulator->TakeFormatFrom(format);
    return simulator;
}

// No IRIG unit exists yet: channels run without one.
std::unique_ptr<ChannelUnit> MakeChannelIrig(const ChannelUnitSite&) { return nullptr; }

}  // namespace driver
