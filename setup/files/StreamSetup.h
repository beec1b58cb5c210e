#pragma once

// A stream's complete setup as the setup files hold it: the five device
// records, the simulator's FM deviation and premodulation filter, and the
// names of its five user wave files. About 330 KB: keep it on the heap.

#include <array>
#include <cstdint>
#include <string>

#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/WendRecords.h"

namespace setup {

// Versions of the sections of a stream's setup file.
struct SetupFileVersions {
    std::int32_t decom = 3;
    std::int32_t bitsync = 3;
    std::int32_t simulator = 2;
    std::int32_t irig = 5;
    std::int32_t wend = 1;
};

struct StreamSetup {
    DecomSetupRecord decom;
    SimSetupRecord simulator;
    BitsyncSetupRecord bitsync;
    IrigSetupRecord irig;
    WendSetupRecord wend;
    std::uint32_t fmDeviation = 0;   // kHz
    std::uint32_t premodFilter = 0;  // selection index
    std::array<std::string, kSimDynamicWords> waveNames;
};

// Every record at its defaults (model 0 for the bit synchronizer and the
// Wend), no deviation, filter or wave names; fields without a default keep
// what they held.
void SetStreamSetupDefaults(StreamSetup& setup);

}  // namespace setup
