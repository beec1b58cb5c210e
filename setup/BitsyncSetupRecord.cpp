/*
 * Computes the operator's bit-rate ceiling and fills a record with the defaults for a model,
 * taking the loop bandwidth from the rate classes used for the input codes.
 */
#include "setup/BitsyncSetupRecord.h"

#include "setup/CodeNames.h"

namespace setup {

bool BitsyncCodeIsBiPhase(std::uint32_t inputCode) {
    return inputCode == 3 || inputCode == 4 || inputCode == 5 || inputCode == 11;
}

std::uint32_t BitsyncMaxBitRate(std::uint32_t model, std::uint32_t inputCode) {
    const bool fast = model == 0 || model == 4;
    const std::uint32_t most = fast ? 25'000'000 : 10'000'000;
    // Code 3 gives 12,500,000 on model 4 and 5,000,000 on model 1.
    return BitsyncCodeIsBiPhase(inputCode) ? most / 2 : most;
}

void SetBitsyncSetupDefaults(std::uint32_t model, BitsyncSetupRecord& record) {
    record.Model = model;
    record.InputSource = 1;
    record.InputCode = 0;
    record.OutputCode = 0;
    record.BitRate = 1024000;
    // Reads two fields of the record, so both must be set first; 1,024,000 with code 0 (NRZL)
    // falls in class 2.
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
