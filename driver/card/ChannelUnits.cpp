#include "driver/card/ChannelUnits.h"

#include "driver/sim/DecomSim.h"
#include "driver/units/IrigUnit.h"

namespace driver {

// Every channel carries its simulator, in simulation too: the simulated data
// thread builds its frames from the simulator's setup.
std::unique_ptr<ChannelUnit> MakeChannelSimulator(const ChannelUnitSite& site,
                                                  const setup::DecomSetupRecord& format) {
    auto simulator = std::make_unique<decomsimclass>(site);
    simulator->TakeFormatFrom(format);
    return simulator;
}

// Every channel has its IRIG reader; the first one also drives the generator.
std::unique_ptr<ChannelUnit> MakeChannelIrig(const ChannelUnitSite& site) {
    return std::make_unique<decomirigclass>(site);
}

}  // namespace driver
