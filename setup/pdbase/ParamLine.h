#pragma once

// One parameter line of a database text file: tab-separated columns in the
// order of the text form (docs/parameter-database.md).

#include <string_view>

#include "setup/pdbase/ParamRecord.h"

namespace setup {

// Fills the record's columns from the line, for a file of the given (whole)
// version: from 25 on every number is decimal and clamped to its column's
// range; versions 5 to 24 write locations, tags, masks, hardware fields,
// access codes, StreamPart and UserDefI in hexadecimal, unclamped; "Mode
// Function" exists from version 7; version 5 lines end with "Default Min
// Display Value". One tab after a column is the separator, a second one
// directly after it is passed over. False when a column is missing (the last
// one, Future8, may take whatever is left, nothing included). A column that
// holds no number reads as what the C library makes of its start (0).
bool ParseParamLine(std::string_view line, int version, ParamRecord& record);

}  // namespace setup
