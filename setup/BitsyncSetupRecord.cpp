#include "setup/BitsyncSetupRecord.h"

#include "setup/CodeNames.h"

namespace setup {

void SetBitsyncSetupDefaults(std::uint32_t model, BitsyncSetupRecord& record) {
    record.Model = model;
    record.InputSource = 1;
    record.InputCode = 0;
    record.OutputCode = 0;
    record.BitRate = 1024000;
    record.LoopBandwidth = LoopBandwidthForBitRate(record.BitRate, record.InputCode);
    record.BitDecisionDetector = 1;
    record.QuickReactMode = model < 2 ? 1 : 0;
    record.StartupAutoTestEnabled = 1;
    record.Pattern15Bit = 1;
    record.NrzlDcOutputDisabledAtSymbolUnlock = 0;
    record.NrzlDcOutputDisabledAtEsNo5Db = 0;
    record.PcmEncoderOutputDisabledAtSymbolUnlock = 0;
    record.PcmEncoderOutputDisabledAtEsNo5Db = 0;
    record.BerTestingEnabled = 0;
    record.ExtBerMode = 0;
    record.KnownErrorMode = 0;
    record.Do90DegClkOut = 0;
}

}  // namespace setup
