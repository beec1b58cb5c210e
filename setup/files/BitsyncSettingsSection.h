#pragma once

// A bit synchronizer's setup in a named profile section with names in place
// of numbers (the BERT window's settings file): the model, input, codes and
// loop bandwidth as the setup screens name them.

#include <string>

#include "setup/BitsyncSetupRecord.h"

namespace setup {

// Writes the section in one replacement of the file and flushes it. An index
// outside its name table is written as an empty name (it reads back as 0).
// False, logged, with the file untouched when it cannot be written or the
// section name cannot stand in it.
bool WriteBitsyncSettings(const std::string& fileName, const std::string& section,
                          const BitsyncSetupRecord& record);

// Reads what the section holds: a name not in its table gives index 0,
// missing keys keep the field, BerTestingEnabled is cleared. Always true.
bool ReadBitsyncSettings(const std::string& fileName, BitsyncSetupRecord& record,
                         const std::string& section);

}  // namespace setup
