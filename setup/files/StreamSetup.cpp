#include "setup/files/StreamSetup.h"

#include <memory>

namespace setup {

void SetStreamSetupDefaults(StreamSetup& setup) {
    // The simulator's defaults clear a wave table too; this one is thrown away.
    auto waves = std::make_unique<UserDefWaveRecord[]>(kSimDynamicWords);
    SetDecomSetupDefaults(setup.decom);
    SetSimSetupDefaults(setup.simulator, std::span<UserDefWaveRecord, kSimDynamicWords>(
                                             waves.get(), kSimDynamicWords));
    SetBitsyncSetupDefaults(0, setup.bitsync);
    SetIrigSetupDefaults(setup.irig);
    SetWendSetupDefaults(0, setup.wend);
    setup.fmDeviation = 0;
    setup.premodFilter = 0;
    for (std::string& name : setup.waveNames) name.clear();
}

}  // namespace setup
