/*
 * Builds the setup that stands for a user's changes: defaults first, then fields moved off them in
 * all the records. It gives the same content on each call, so tests call it again to get a fresh
 * copy to compare with.
 */
#include "SetupFilesFixture.h"

namespace test {

std::unique_ptr<setup::StreamSetup> ChangedSetup() {
    auto setup = DefaultSetup();
    setup::DecomSetupRecord& decom = setup->decom;
    decom.WordsPerFrame = 300;
    decom.WdArrayLength = 300;
    decom.bGMode = 1;
    decom.iChkFrm = 3;
    decom.iVfyFrm = 4;
    decom.eDataPolarity = 1;
    decom.eClockPolarity = 1;
    decom.bFACEnable = 1;
    decom.UrcTolerance = 2;
    decom.FrameSyncTolerance = 1;
    // WordsPerFrame must already be set, as it bounds this loop.
    for (int w = 0; w < decom.WordsPerFrame; ++w) {
        decom.Words[w].iWdNum = static_cast<std::uint32_t>(w);
        // Gives three runs of lengths: 8 for words 0 to 9, 12 for 10 to 99 and 16 for 100 to 299.
        decom.Words[w].WordLen = w < 10 ? 8 : (w < 100 ? 12 : 16);
        decom.Words[w].Reject = w % 7 == 0;
        decom.Words[w].bCrc = w > 250;
    }
    setup::SimSetupRecord& sim = setup->simulator;
    sim.CommonWordValue = 0x1234;
    sim.FacEnable = 1;
    sim.InvertG1 = 1;
    sim.DynamicWords[2] = {5, 2, 3};
    sim.UniqueWords[4] = {1, 2, 3, 4, 0xBEEF};
    for (int w = 0; w < setup::kSimWordEntries; ++w) sim.Words[w].SimValue = w < 40 ? 7 : 9;
    setup->bitsync.InputSource = 3;
    setup->bitsync.LoopBandwidth = 5;
    setup->bitsync.KnownErrorMode = 1;
    setup->irig.SourceFormat = 2;
    setup->irig.FlywheelEnabled = 0;
    setup->wend.DemodType = 1;
    setup->wend.DerandomizerOn = 1;
    setup->wend.Spare3 = 9;
    setup->fmDeviation = 375;
    setup->premodFilter = 6;
    // Mixes empty and filled names, so a name that slips to another slot is noticed.
    setup->waveNames = {"A.ORVNSIMUSERWAVE", "", "/tmp/c.wave", "", "E"};
    return setup;
}

}  // namespace test
