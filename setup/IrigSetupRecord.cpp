/*
 * Writes the time-code defaults field by field without clearing the record first, so earlier
 * contents survive in its padding.
 */
#include "setup/IrigSetupRecord.h"

namespace setup {

void SetIrigSetupDefaults(IrigSetupRecord& record) {
    record.SourceFormat = 0;
    record.SourceExternal = 1;
    record.FlywheelEnabled = 1;
    record.GeneratorFormat = 0;
    record.ReaderTrackMode = 0;
    record.GeneratorTrackMode = 0;
}

}  // namespace setup
