#pragma once

// Filling the caller's open record from the cards the attach left.

#include <cstdint>
#include <string>

#include "driver/exports/CardOpenRecord.h"

namespace driver {

// Zeroes the record and writes every card below gNumCards; false with a
// message when the PC must be rebooted first (the record is then untouched).
bool FillOpenRecord(CardOpenRecord& record, std::string& message);

}  // namespace driver
