#pragma once

// The INI-style form of a stream's setup file (".AOV"): every record field
// under its own key, the per-word tables as runs of changes. Nothing in it is
// checked on the way in beyond what keeps the records whole (indices inside
// the tables, texts inside their fields); the decommutator and simulator
// setups pass the setup validation before the read succeeds.

#include <cstdint>
#include <string>

#include "common/Profile.h"
#include "common/ProfileSnapshot.h"
#include "setup/files/StreamSetup.h"

namespace setup {

inline constexpr char kDecomSection[] = "DecomSetup_";
inline constexpr char kSimulatorSection[] = "SimulatorSetup_";
inline constexpr char kBitsyncSection[] = "BitsyncSetup_";
inline constexpr char kIrigSection[] = "IrigSetup_";
inline constexpr char kWendSection[] = "WendSetup_";
inline constexpr char kUserWavesSection[] = "SimDynamicUserDefWords_";

// Writes the sections (Wend and wave names unless skipped) in one replacement
// of the file and flushes it. False when the name has no base name or the
// file cannot be written.
bool WriteAsciiSetupFile(bool skipWendAndWaves, const std::string& fileName,
                         const SetupFileVersions& versions, const StreamSetup& setup);

// Reads the file into `setup` by the failure levels of the record form: a
// missing file, a decommutator or simulator section without "FileVersion",
// or one the validation refuses, gives false with `setup` untouched; a
// missing bit-synchronizer or IRIG section stops with success; a missing Wend
// or wave-name section is reported and skipped.
bool ReadAsciiSetupFile(bool skipWendAndWaves, const std::string& fileName, StreamSetup& setup);

// One writer and one reader per section. A reader fails only when the
// section has no "FileVersion"; missing keys keep the field as it was.
void SaveDecomFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                  std::int32_t version, const DecomSetupRecord& record);
bool LoadDecomFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                  DecomSetupRecord& record);
void SaveSimulatorFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                      std::int32_t version, const StreamSetup& setup);
bool LoadSimulatorFileInfoWithSection(const common::ProfileSnapshot& file,
                                      const std::string& section, StreamSetup& setup);
void SaveBitsyncFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                    std::int32_t version, const BitsyncSetupRecord& record);
bool LoadBitsyncFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                    BitsyncSetupRecord& record);
void SaveIrigFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                 std::int32_t version, const IrigSetupRecord& record);
bool LoadIrigFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                 IrigSetupRecord& record);
void SaveWendFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                 std::int32_t version, const WendSetupRecord& record);
bool LoadWendFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                 WendSetupRecord& record);
void SaveUserDefWavesFileInfoWithSection(common::ProfileWriteBatch& file,
                                         const std::string& section, std::int32_t version,
                                         const StreamSetup& setup);
bool LoadUserDefWavesFileInfoWithSection(const common::ProfileSnapshot& file,
                                         const std::string& section, StreamSetup& setup);

}  // namespace setup
