/*
 * Builds the start state of a BERT record by clearing it whole, so results and spare bytes begin
 * at zero, and then writing the defaults.
 */
#include "setup/BertSettings.h"

#include <cstring>
#include <limits>

namespace setup {

void SetBertSettingsDefaults(BertSettings& record) {
    std::memset(&record, 0, sizeof record);
    record.Pattern15Bit = 1;
    record.PatternIndex = 1;
    record.BitRate = 1024000;
    record.OutputCode = 0;
    record.KnownErrorMode = 0;
    record.InputSource = 5;
    record.DataPolarityNormal = 1;
    record.ClockPolarityNormal = 1;
    record.PeakBer = 1.0;
    // The largest finite double, so an ordinary error rate compares lower.
    record.MinBer = std::numeric_limits<double>::max();
    record.AvgPeriodSecs = 1;
    record.GreenThreshold = 1.0e-6;
    record.YellowThreshold = 1.0e-4;
}

}  // namespace setup
