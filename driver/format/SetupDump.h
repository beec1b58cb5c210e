#pragma once

#include "setup/DecomSetupRecord.h"

namespace driver {

// The record in the library log (code 0), one line per field and one per
// word of the format, framed by "The Setup Data Used is as follow:" and
// "---end setup data---".
void DumpDecomSetup(const setup::DecomSetupRecord& record);

}  // namespace driver
