#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/IniDocument.h"

namespace common {

// Process-wide access to profile (INI) files by system path (see
// IniDocument for the text rules). Each file is parsed once and kept while
// its identity, size and modification time stay the same, so reading many
// keys does not read it again. Calls are serialised by one lock, so writers in
// this process never lose each other's entries; every write replaces the file
// atomically and is skipped when the value is already there.

// The key's value; nothing when the file, the section or the key is missing
// (an unreadable file reads as missing).
std::optional<std::string> LookUpProfileValue(const std::string& file, const std::string& section,
                                              const std::string& key);

// The whole file as one parsed document, for readers of many keys that
// should see one version of the file and pay for one look-up, shared with
// the cache (a later write makes a new document and leaves this one as it
// is). Null when the file is missing or unreadable.
std::shared_ptr<const IniDocument> SnapshotProfileFile(const std::string& file);

// Sets the key, creating the file when its folder exists. False when the
// folder is missing, the file cannot be read or written (read-only included),
// or the names or value cannot be stored (see IniDocument::WithValue).
bool StoreProfileValue(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);

// Sets many keys with one replacement of the file, so a run of writes costs
// one rewrite and readers see all of it or none of it. Edits that cannot be
// stored are left out and listed in `refused` (positions in `edits`); the
// others are written. False, with the reason in `reason` and the file as it
// was, when the file cannot be written (as StoreProfileValue).
bool StoreProfileValues(const std::string& file, std::span<const IniEdit> edits,
                        std::vector<std::size_t>* refused, std::string* reason);

// As StoreProfileValues, but the file afterwards holds only the edits: what
// it held before is gone (a file rebuilt whole, in one replacement, so a
// failed write still leaves the old file as it was).
bool ReplaceProfileFile(const std::string& file, std::span<const IniEdit> edits,
                        std::vector<std::size_t>* refused, std::string* reason);

// Puts what was written on disk (the writes themselves are not synced). False
// when the file does not exist or the sync fails.
bool SyncProfileFile(const std::string& file);

}  // namespace common
