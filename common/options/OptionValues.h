#pragma once

// One key of the table against the record and the file: its default, its
// reading with the checks that keep a bad value out, and its writing.

#include <string>

#include "common/Profile.h"
#include "common/options/OptionKeys.h"

namespace common::options {

enum class ReadOutcome {
    Taken,      // the field holds the file's value (after the key's rule)
    Missing,    // no such key (the field keeps its value, or its default by the key's rule)
    Kept,       // present, but the key's rule keeps the field (an empty name, no such folder)
    Malformed,  // present but unreadable (not a number, control characters); `why` tells
};

void SetOptionDefault(const OptionKey& key, OptionsRecord& record);

ReadOutcome ReadOption(const std::string& file, const OptionKey& key, OptionsRecord& record,
                       std::string& why);

void WriteOption(ProfileWriteBatch& batch, const OptionKey& key, const OptionsRecord& record);

// The field's value as the file would hold it (for comparing records and
// for messages).
std::string OptionText(const OptionKey& key, const OptionsRecord& record);

}  // namespace common::options
