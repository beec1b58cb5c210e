#pragma once

// The record form of a parameter database ("PBIN"): the 3,886-byte header,
// then 792-byte records to the end of the file.

#include <cstdint>
#include <string>

#include "setup/pdbase/ParamTable.h"
#include "setup/pdbase/PdbaseHeader.h"

namespace setup {

// Whether a record file of this version is read as records (else its text
// twin is): 0.0, or 7.0 to 26.0.
bool IsRecordFileVersion(double version);

// Reads the header's bytes; false when the file does not open or is shorter
// than a header.
bool ReadPdbaseHeaderBytes(const std::string& fileName, PdbaseHeader& header);

// Loads the record twin of `name` (or `name` itself when it has none) into an
// empty header and table. Stops at a partial record at the end and at 65,536
// records, with a log line; failures are logged and leave both empty.
void loadfromfilepdbasebinary(std::uint32_t stream, const std::string& name, PdbaseHeader& header,
                              ParamTable& table);

}  // namespace setup
