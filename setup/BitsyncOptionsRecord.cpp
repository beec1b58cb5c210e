/*
 * Puts a record into the state of no signal, no lock and zero readings, writing field by field
 * instead of clearing the whole block.
 */
#include "setup/BitsyncOptionsRecord.h"

namespace setup {

void SetBitsyncOptionsDefaults(BitsyncOptionsRecord& record) {
    record.AdapterFlag = 0;
    record.HasLinkAnalysis = 1;
    record.HasConfidenceSums = 1;
    record.InputSignalAboveThreshold = 0;
    record.PllLocked = 0;
    record.InputQualityAboveThreshold = 0;
    record.OperationalStatus4 = 0;
    record.PackedPercentages = 0;
    record.BuiltInTestFlags = 0;
    record.CommunicationFlags = 0;
    record.SoftwareVersion = 0;
    record.PcmGeneratorFlags = 0;
    record.PowerMonitorFlags = 0;
    record.BitRate = 0;
    record.ClockCount = 0;
    record.ErrorCount = 0;
    record.BitErrorRate = 0.0;
    record.OffsetFrequencyHz = 0.0;
    record.SignalVoltage = 0.0;
    // With all three clear, no voltage state is selected.
    record.SignalVoltageState[0] = 0;
    record.SignalVoltageState[1] = 0;
    record.SignalVoltageState[2] = 0;
    record.EstimatedEsNoDb = 0.0;
    record.PrnCorrelatorNotLocked = 0;
    // Starts set while the not-locked flag above starts clear, so neither flag can be derived from
    // the other.
    record.PrnCorrelatorSyncLost = 1;
    record.ErrorCountOverflow = 0;
}

}  // namespace setup
