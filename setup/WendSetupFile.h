#pragma once

// The Wend setup record in the binary setup file: 40 bytes as they are,
// read back with its ranges enforced.

#include <cstdio>

#include "setup/WendRecords.h"

namespace setup {

// Holds FmDemodIndex to 0-15, DemodType to 0-1, BitsyncLoopBw to 0-8 and
// BitRate to 30,000 ... WendMaxBitRate(DemodType), InputCode to 0-31 and
// OutputCode to 0-18, each taken as a signed number.
void LimitWendSetupRecord(WendSetupRecord& record);

// Reads 40 bytes into the record (a short read keeps what was read), then
// limits it. Always true: a damaged file gives a usable record.
bool ReadWendSetupRecord(std::FILE* file, WendSetupRecord& record);

bool WriteWendSetupRecord(std::FILE* file, const WendSetupRecord& record);

}  // namespace setup
