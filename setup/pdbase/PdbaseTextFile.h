#pragma once

// The text form of a parameter database (".PDB"): a comment block ended by a
// "***" line, the header one value a line, a "*.*" line, then one
// tab-separated line per parameter. Versions 5 to 26 are read.

#include <cstdint>
#include <string>

#include "setup/pdbase/ParamTable.h"
#include "setup/pdbase/PdbaseHeader.h"
#include "setup/pdbase/TextLineSource.h"

namespace setup {

// Reads the header lines that follow the "***" line, in the layout of the
// version its first line gives.
void ReadPdbaseTextHeader(TextLineSource& source, PdbaseHeader& header);

// Loads the file (".PDB" appended to a name without '.') into an empty header
// and table. Bad parameter lines are logged and skipped; more than 65,536
// parameters are logged and the rest ignored.
void loadfromasciifilepdbase(std::uint32_t stream, const std::string& name, PdbaseHeader& header,
                             ParamTable& table);

}  // namespace setup
