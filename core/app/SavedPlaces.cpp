/*
 * Moves window places, CRC settings and last setup file names between memory and two profile
 * files. Loading overwrites fields key by key, so callers pass in structures that already hold
 * their defaults. Saving collects all entries in a batch and hands it to one shared commit step,
 * which does the logging and flushing. Setup file names pass through a pair of conversions, path
 * to entry and entry to path, which have to stay inverses of each other.
 */
#include "core/app/SavedPlaces.h"

#include <string_view>
#include <vector>

#include "common/FileCopy.h"
#include "common/FileNames.h"
#include "common/IniDocument.h"
#include "common/Profile.h"
#include "common/ProgramLog.h"
#include "platform/Paths.h"

namespace core::app {
namespace {

constexpr const char* kMainSection = "ORVANE Position Area Main";
constexpr const char* kLastSection = "FileNameArea";

// Ties a key suffix to the field it belongs to through a member pointer, so loading and saving
// walk the same table and cannot pair them differently.
struct IntKey {
    const char* suffix;
    std::int32_t StreamPlaces::*field;
};
struct BoolKey {
    const char* suffix;
    bool StreamPlaces::*field;
};

// The suffixes are part of the file format: with one renamed, values saved under the old key are
// no longer found and the field keeps its default.
constexpr IntKey kIntKeys[] = {
    {"_ScreenPosX", &StreamPlaces::setupX},         {"_ScreenPosY", &StreamPlaces::setupY},
    {"_AnalScreenPosX", &StreamPlaces::analX},      {"_AnalScreenPosY", &StreamPlaces::analY},
    {"_CrcWordStart", &StreamPlaces::crcWordStart},
};
constexpr BoolKey kBoolKeys[] = {
    {"_WasVisible", &StreamPlaces::setupVisible},
    {"_AnalScreenVisible", &StreamPlaces::analVisible},
    {"_WantCrc", &StreamPlaces::wantCrc},
    {"_DoCrc32", &StreamPlaces::doCrc32},
    {"_UseCharStrCrc", &StreamPlaces::useCharStrCrc},
    {"_UsePcmCrcWords", &StreamPlaces::usePcmCrcWords},
};
// Kept out of the tables because its field is unsigned, which neither row type can point to.
constexpr const char* kFillKey = "_CrcWordFillValue";

std::string StreamSection(int stream) {
    return "ORVA Position Area OrvaNum_" + std::to_string(stream);
}
// Keys count streams from 1 while sections count from 0: stream 0 has "Card 1_ScreenPosX" in
// section "ORVA Position Area OrvaNum_0".
std::string StreamKey(int stream, const char* suffix) {
    return "Card " + std::to_string(stream + 1) + suffix;
}

// Puts the batch in the file; what could not be kept goes to the log. A
// failed write leaves the file as it was.
bool Saved(common::ProfileWriteBatch& batch, const std::string& file, bool wholeFile) {
    std::string reason;
    std::vector<std::string> refused;
    const bool written =
        wholeFile ? batch.CommitWholeFile(&reason, &refused) : batch.Commit(&reason, &refused);
    if (!written) common::LogError("COULD NOT SAVE " + file + ": " + reason, 0, false);
    for (const std::string& entry : refused) {
        common::LogError("COULD NOT SAVE " + entry + " IN " + file + ": the value cannot be stored",
                         0, false);
    }
    if (written) common::FlushProfileFile(file);
    // False has two meanings here: nothing was written, or the file was written without the
    // refused entries.
    return written && refused.empty();
}

// A setup file named as the setup folder's "<name>.BOV" is kept by that
// name, as every file written so far and the server's projects name it; any
// other (another folder, another extension) by its whole path, so the next
// start loads the very file the stream used.
std::string LastSetupFileEntry(const std::string& path) {
    const std::string name = common::FileNameStem(path);
    // Rebuilding the path from the stem and comparing proves that the short form leads back to the
    // same file. A file with that stem in another folder fails the comparison and keeps its whole
    // path.
    return !name.empty() && SetupFilePath(name) == path ? name : path;
}

std::string LastSetupKey(int stream) { return "Stream_" + std::to_string(stream); }

std::string LastSetupFileOfEntry(const std::string& entry) {
    if (entry.empty()) return entry;
    // Without a separator the entry is a base name. Otherwise a leading '/' marks a path to use
    // unchanged, and other forms, such as one starting with a backslash, go through path
    // resolution.
    if (entry.find_first_of("/\\") == std::string::npos) return SetupFilePath(entry);
    return entry.front() == '/' ? entry : platform::ResolveExistingPath(entry);
}

// The profile reader trims blanks and one pair of quotes off a value: such a
// value is stored in quotes, so that it reads back exactly.
std::string StoredExactly(const std::string& value) {
    // Only the first and last characters matter, since blanks and quotes inside a value are not
    // trimmed. A name ending in a quote gets a second one after it, and reading removes just the
    // outer pair.
    constexpr std::string_view kChanged = " \t\v\f\"'";
    if (value.empty() || (kChanged.find(value.front()) == std::string_view::npos &&
                          kChanged.find(value.back()) == std::string_view::npos)) {
        return value;
    }
    return '"' + value + '"';
}

}  // namespace

std::string LastSetupFilesPath() {
    return platform::ResolveExistingPath("\\SYSTEM\\HARDWARECONFIGURATION\\OrvaneLast.last");
}

std::string PositionsPath() {
    return platform::ResolveExistingPath("\\SYSTEM\\HARDWARECONFIGURATION\\OrvaLast.pos");
}

std::string SetupFilePath(const std::string& baseName) {
    return platform::ResolveExistingPath("\\USER\\SERVERFILES\\DDBASE\\" + baseName + ".BOV");
}

void LoadPositions(SavedPlaces& places, bool standAlone) {
    const std::string file = PositionsPath();
    if (standAlone) {
        common::ReadProfileInt(file, kMainSection, "Left", places.left);
        common::ReadProfileInt(file, kMainSection, "Top", places.top);
    }
    for (int s = 0; s < cards::kMaxStreams; ++s) {
        StreamPlaces& stream = places.streams[s];
        const std::string section = StreamSection(s);
        for (const IntKey& key : kIntKeys) {
            common::ReadProfileInt(file, section, StreamKey(s, key.suffix), stream.*key.field);
        }
        for (const BoolKey& key : kBoolKeys) {
            common::ReadProfileBool(file, section, StreamKey(s, key.suffix), stream.*key.field);
        }
        // The radix has to match the one SavePositions writes with, or the value reads back
        // changed.
        common::ReadProfileUInt(file, section, StreamKey(s, kFillKey), 10, stream.crcWordFillValue);
    }
}

bool SavePositions(const SavedPlaces& places, bool standAlone) {
    common::ProfileWriteBatch batch(PositionsPath());
    if (standAlone) {
        batch.WriteInt(kMainSection, "Left", places.left);
        batch.WriteInt(kMainSection, "Top", places.top);
    }
    for (int s = 0; s < cards::kMaxStreams; ++s) {
        const StreamPlaces& stream = places.streams[s];
        const std::string section = StreamSection(s);
        for (const IntKey& key : kIntKeys) {
            batch.WriteInt(section, StreamKey(s, key.suffix), stream.*key.field);
        }
        for (const BoolKey& key : kBoolKeys) {
            batch.WriteBool(section, StreamKey(s, key.suffix), stream.*key.field);
        }
        batch.WriteIntRadix(section, StreamKey(s, kFillKey), 10, stream.crcWordFillValue);
    }
    // Commits without replacing the whole file, because a batch built without standAlone holds no
    // Left or Top, and a full replacement would drop the stored ones.
    return Saved(batch, PositionsPath(), false);
}

bool ReadLastSetupFiles(std::array<std::string, cards::kMaxStreams>& names, int streamCount) {
    const std::string file = LastSetupFilesPath();
    if (!platform::FileExists(file)) return false;
    // Capped by the array size too, so a larger streamCount cannot index past the end of names.
    for (int s = 0; s < streamCount && s < cards::kMaxStreams; ++s) {
        std::string entry;
        if (common::ReadProfileString(file, kLastSection, LastSetupKey(s), entry)) {
            names[s] = LastSetupFileOfEntry(entry);
        }
    }
    // True means only that the file exists; it may have had no entry for some or all streams.
    return true;
}

bool CanKeepLastSetupFile(const std::string& path) {
    // Tests the same converted text that WriteLastSetupFiles stores, so a change to the conversion
    // there has to be made here as well. The key of stream 0 stands for all streams, as the caller
    // gives only a path.
    return common::IniDocument::CanStore(kLastSection, LastSetupKey(0),
                                         StoredExactly(LastSetupFileEntry(path)));
}

bool WriteLastSetupFiles(const std::array<std::string, cards::kMaxStreams>& names) {
    const std::string file = LastSetupFilesPath();
    // The old file stays in place until a complete new one replaces it.
    common::BackupToBak(file);
    common::ProfileWriteBatch batch(file);
    for (int s = 0; s < cards::kMaxStreams; ++s) {
        // As the file is replaced whole, a skipped stream loses its earlier entry, and the next
        // ReadLastSetupFiles leaves that name as the caller set it.
        if (names[s].empty()) continue;
        batch.WriteString(kLastSection, LastSetupKey(s),
                          StoredExactly(LastSetupFileEntry(names[s])));
    }
    return Saved(batch, file, true);
}

}  // namespace core::app
