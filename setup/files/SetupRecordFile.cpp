/*
 * Stores a stream's complete setup as one binary file and reads it back. The sections follow each
 * other in a fixed order: decommutator, simulator, bit synchronizer, IRIG, a flag word, then Wend
 * setup and wave names. They carry no lengths, so reader and writer must agree on every byte.
 * Writing builds the image in memory and then replaces the file. Reading fills a copy of the
 * caller's setup, upgrades and checks records on the way, and hands the copy over if both leading
 * sections were accepted.
 */
#include "setup/files/SetupRecordFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/AtomicFile.h"
#include "common/BinaryFiles.h"
#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/RegularFile.h"
#include "common/Speaker.h"
#include "platform/Paths.h"
#include "setup/RecordText.h"
#include "setup/SetupValidation.h"
#include "setup/WendSetupFile.h"

namespace setup {
namespace {

constexpr std::int32_t kFileErrorCode = 255;
constexpr std::int32_t kSectionLogCode = 1;
constexpr std::uint32_t kWendFollows = 1u << 0;
constexpr std::uint32_t kWavesFollow = 1u << 1;

// The start bit of the subframe ID: one below the bit width of the highest
// subframe number. Left alone with fewer than two subframes.
template <class Field>
void UpgradeIdStartBit(std::uint32_t subframes, std::int64_t firstFrame, Field& startBit) {
    if (subframes < 2) return;
    // With 32 subframes numbered from 0 the highest is 31, five bits wide, so the start bit is 4;
    // numbered from 1 the highest is 32, six bits wide, and the start bit is 5.
    const std::uint32_t highest = firstFrame == 1 ? subframes : subframes - 1;
    startBit = static_cast<Field>(std::bit_width(highest) - 1);
}

// Moves on by reading, so a file that ends too soon is noticed. The scratch buffer limits a skip
// to 32 bytes; the largest one here is 24.
bool Skip(std::FILE* file, std::size_t bytes) {
    std::uint8_t scratch[32];
    return common::FileReadBlock(file, scratch, bytes);
}

void WriteZeros(std::FILE* file, int words) {
    for (int i = 0; i < words; ++i) common::FileWriteUInt32(file, 0);
}

// The record's bytes into a temporary: a short read leaves the record alone.
template <class Record>
bool ReadWhole(std::FILE* file, Record& record) {
    auto read = std::make_unique<Record>();
    if (!common::FileReadBlock(file, read.get(), sizeof(Record))) return false;
    std::memcpy(&record, read.get(), sizeof(Record));
    return true;
}

// The shared head of the bit-synchronizer and IRIG sections: the version,
// checked against the lowest accepted, then one byte and three words.
bool ReadShortSectionHead(std::FILE* file, std::uint32_t minimum, std::uint32_t& version) {
    // A version below the minimum ends the test before Skip, leaving the file just behind the
    // version word, so the callers cannot go on to a later section.
    return common::FileReadUInt32(file, version) && version >= minimum && Skip(file, 1 + 3 * 4);
}

void ReportSkippedSection(std::string_view text) {
    common::SpeakerWarningBeep();
    common::LogInfo(text, kSectionLogCode, false);
}

void ReportFailedSection(std::string_view section, const std::string& fileName) {
    common::LogInfo("FAILED READING " + std::string(section) + " SECTION OF " + fileName,
                    kSectionLogCode, false);
}

// Reads the sections in order into `setup`; false only when the decommutator
// or simulator section fails.
bool ReadSections(std::FILE* file, const std::string& fileName, StreamSetup& setup) {
    std::uint32_t version = 0;
    std::uint8_t present = 0;
    // The 24 bytes skipped are the five words and four bytes that WriteSections puts before the
    // record. Each test consumes its part of the file, so their order is the file's order.
    if (!common::FileReadUInt32(file, version) || version < kMinDecomVersion ||
        !common::FileReadByte(file, present) || present == 0 || !Skip(file, 5 * 4 + 4) ||
        !ReadDecomRecord(file, version, setup.decom)) {
        ReportFailedSection("DECOM", fileName);
        return false;
    }

    std::uint32_t deviation = 0;
    std::uint32_t filter = 0;
    if (!common::FileReadUInt32(file, version) || !Skip(file, 1) ||
        !common::FileReadUInt32(file, deviation) || !common::FileReadUInt32(file, filter) ||
        !Skip(file, 4) || !ReadSimRecord(file, version, setup.simulator)) {
        ReportFailedSection("SIMULATOR", fileName);
        return false;
    }
    setup.fmDeviation = deviation;
    setup.premodFilter = filter;

    // Starts from the stream's own record because ReadBitsyncSetupRecord keeps the model it finds
    // there; after a failure this copy is simply dropped.
    BitsyncSetupRecord bitsync = setup.bitsync;
    if (!ReadShortSectionHead(file, kMinBitsyncVersion, version) ||
        !ReadBitsyncSetupRecord(file, version, bitsync)) {
        ReportSkippedSection("Bitsync Setup File too old or corrupt, Not changing bitsync setup");
        // Without section lengths the start of the next section is now unknown, so reading ends
        // here. What was read before still counts.
        return true;
    }
    setup.bitsync = bitsync;

    IrigSetupRecord irig = setup.irig;
    if (!ReadShortSectionHead(file, kMinIrigVersion, version) ||
        !ReadIrigRecord(file, version, irig)) {
        ReportSkippedSection("Irig Setup File too old or corrupt, Not changing irig setup");
        return true;
    }
    setup.irig = irig;

    std::uint32_t flags = 0;
    // A file may end after the IRIG section: Wend setup and wave names then stay as they were.
    if (!common::FileReadUInt32(file, flags)) return true;
    bool wendFollows = false;
    bool wavesFollow = false;
    UnpackFlagPair(flags, wendFollows, wavesFollow);

    if (wendFollows) {
        // The record is read whatever its version, so the wave names after it
        // are still found where they are. A short record keeps what was read
        // over the stream's record, limited.
        WendSetupRecord wend = setup.wend;
        const bool versionRead = common::FileReadUInt32(file, version);
        if (versionRead) ReadWendSetupRecord(file, wend);
        if (versionRead && version >= kMinWendVersion) {
            setup.wend = wend;
        } else {
            ReportSkippedSection("Wend Setup File too old or corrupt, Not changing Wend setup");
        }
    }

    if (wavesFollow) {
        bool allRead = true;
        for (std::string& name : setup.waveNames) {
            char block[kWaveNameBlock];
            if (!common::FileReadBlock(file, block, sizeof(block))) {
                allRead = false;
                continue;
            }
            // A block without its zero must not run into the next one.
            const std::string_view read(block, strnlen(block, sizeof(block) - 1));
            // The block is already consumed, so passing over a refused name keeps the following
            // ones in step; this name keeps its old value.
            if (!FitsOneLine(read)) {
                allRead = false;
                continue;
            }
            name.assign(read);
        }
        if (!allRead) {
            ReportSkippedSection(
                "Sim UserDef Wave Setup File too old or corrupt, Not changing userdef wave "
                "filenames");
        }
    }
    return true;
}

// A word added or removed here needs the same change in ReadSections, or everything behind it is
// read from the wrong place.
void WriteSections(std::FILE* file, const SetupFileVersions& versions, const StreamSetup& setup) {
    common::FileWriteUInt32(file, static_cast<std::uint32_t>(versions.decom));
    common::FileWriteByte(file, 1);
    WriteZeros(file, 5);
    for (const std::uint32_t byte : {1, 1, 1, 0}) common::FileWriteByte(file, byte);
    WriteDecomRecord(file, setup.decom);

    common::FileWriteUInt32(file, static_cast<std::uint32_t>(versions.simulator));
    common::FileWriteByte(file, 1);
    common::FileWriteUInt32(file, setup.fmDeviation);
    common::FileWriteUInt32(file, setup.premodFilter);
    WriteZeros(file, 1);
    WriteSimRecord(file, setup.simulator);

    common::FileWriteUInt32(file, static_cast<std::uint32_t>(versions.bitsync));
    common::FileWriteByte(file, 1);
    WriteZeros(file, 3);
    WriteBitsyncSetupRecord(file, setup.bitsync);

    common::FileWriteUInt32(file, static_cast<std::uint32_t>(versions.irig));
    common::FileWriteByte(file, 1);
    WriteZeros(file, 3);
    WriteIrigRecord(file, setup.irig);

    std::uint32_t flags = 0;
    // Both parts are written every time, so the word is 3.
    PackFlagPair(flags, true, true);
    common::FileWriteUInt32(file, flags);

    common::FileWriteUInt32(file, static_cast<std::uint32_t>(versions.wend));
    WriteWendSetupRecord(file, setup.wend);

    for (const std::string& name : setup.waveNames) {
        // The zeroed block and the copy limit of one less than its size guarantee an ending zero;
        // a longer name is cut.
        char block[kWaveNameBlock] = {};
        std::memcpy(block, name.data(), std::min(name.size(), sizeof(block) - 1));
        common::FileWriteBlock(file, block, sizeof(block));
    }
}

}  // namespace

// The record's memory layout is the file format, here and in the three writers below: moving or
// resizing a member changes how existing files are read.
void WriteDecomRecord(std::FILE* file, const DecomSetupRecord& record) {
    common::FileWriteBlock(file, &record, sizeof(record));
}

void WriteSimRecord(std::FILE* file, const SimSetupRecord& record) {
    common::FileWriteBlock(file, &record, sizeof(record));
}

void WriteIrigRecord(std::FILE* file, const IrigSetupRecord& record) {
    common::FileWriteBlock(file, &record, sizeof(record));
}

void WriteBitsyncSetupRecord(std::FILE* file, const BitsyncSetupRecord& record) {
    common::FileWriteBlock(file, &record, sizeof(record));
}

// The steps add up: a version 1 record gets both, a version 2 record just the input code, and
// later ones pass unchanged.
void UpgradeDecomRecord(std::uint32_t version, DecomSetupRecord& record) {
    if (version < 2) {
        UpgradeIdStartBit(record.NumSubframes, record.FirstFrame, record.SubFrameIdStartBit);
    }
    if (version < 3) record.PcmInputCode = 0;
}

void UpgradeSimRecord(std::uint32_t version, SimSetupRecord& record) {
    if (version < 2) {
        UpgradeIdStartBit(record.NumSubframes, record.FirstSubFrameNum, record.SfIdStartBit);
    }
}

// The range follows the model: 12 becomes 7 for model 4 but stays 12 for model 2, and a negative
// value becomes 0 for either. Models above 5 keep their value.
void LimitLoopBandwidth(BitsyncSetupRecord& record) {
    switch (record.Model) {
        case 0:
        case 1:
        case 4:
        case 5:
            record.LoopBandwidth = std::clamp(record.LoopBandwidth, 0, 7);
            break;
        case 2:
        case 3:
            record.LoopBandwidth = std::clamp(record.LoopBandwidth, 0, 16);
            break;
        default:
            break;
    }
}

// The upgrade comes before validation, so an old record is judged by its recomputed fields. A
// refused record has already replaced the caller's, so the caller needs a copy to fall back on.
bool ReadDecomRecord(std::FILE* file, std::uint32_t version, DecomSetupRecord& record) {
    if (!ReadWhole(file, record)) return false;
    UpgradeDecomRecord(version, record);
    std::int32_t reason = 0;
    std::string text;
    if (FitsOneLine(RecordText(record.Fsp)) && FitsOneLine(RecordText(record.UrcFsp)) &&
        ValidateDecomSetup(0, record, reason, text)) {
        return true;
    }
    common::SpeakerErrorBeep();
    return false;
}

// Works like ReadDecomRecord, including that a refused record stays in the caller's variable.
bool ReadSimRecord(std::FILE* file, std::uint32_t version, SimSetupRecord& record) {
    if (!ReadWhole(file, record)) return false;
    UpgradeSimRecord(version, record);
    std::int32_t reason = 0;
    std::string text;
    if (FitsOneLine(RecordText(record.FrameSyncPattern)) &&
        ValidateSimSetup(0, record, reason, text)) {
        return true;
    }
    common::SpeakerErrorBeep();
    return false;
}

bool ReadIrigRecord(std::FILE* file, std::uint32_t /*version*/, IrigSetupRecord& record) {
    return ReadWhole(file, record);
}

bool ReadBitsyncSetupRecord(std::FILE* file, std::uint32_t /*version*/,
                            BitsyncSetupRecord& record) {
    // The model in the file is dropped. The saved one goes back in before the limits are applied,
    // since they depend on it: a bandwidth of 12 from a model 2 file ends as 7 in a model 4
    // stream.
    const std::uint32_t model = record.Model;
    if (!ReadWhole(file, record)) return false;
    record.Model = model;
    LimitLoopBandwidth(record);
    record.BerTestingEnabled = 0;
    return true;
}

void PackFlagPair(std::uint32_t& word, bool first, bool second) {
    // Old bits are cleared first, so the first flag alone gives 1, the second alone 2.
    word = 0;
    if (first) word |= kWendFollows;
    if (second) word |= kWavesFollow;
}

// Other bits are ignored: 7 unpacks like 3.
void UnpackFlagPair(std::uint32_t word, bool& first, bool& second) {
    first = (word & kWendFollows) != 0;
    second = (word & kWavesFollow) != 0;
}

// A failure while the image is being built leaves the existing file untouched. A name without a
// base name is refused with no log entry.
bool WriteSetupFile(const std::string& fileName, const SetupFileVersions& versions,
                    const StreamSetup& setup) {
    if (common::ExtractFileBaseName(fileName).empty()) return false;
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&bytes, &length);
    bool written = memory != nullptr;
    if (written) {
        WriteSections(memory, versions, setup);
        // The buffer and its length are final once the stream is closed, so the close must come
        // before they are used.
        written = std::fclose(memory) == 0;
    }
    written = written && common::ReplaceFileContents(platform::ResolveExistingPath(fileName),
                                                     std::string_view(bytes, length));
    std::free(bytes);
    if (!written)
        common::LogError("FAILED OPENING FILE FOR SAVE " + fileName, kFileErrorCode, true);
    return written;
}

// An empty name or a missing file gives false without a log entry; other open failures are logged
// with their reason.
bool ReadSetupFile(const std::string& fileName, StreamSetup& setup) {
    if (fileName.empty()) return false;
    // Only a regular file is read: the open of a FIFO would wait for a writer
    // for ever, a device would give endless bytes.
    const int fd = common::OpenRegularFileForReading(platform::ResolveExistingPath(fileName));
    const int error = errno;
    if (fd < 0 && common::IsMissingFileError(error)) return false;
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (file == nullptr) {
        // The reason is built before the close, which can change errno. A successful fdopen takes
        // over the descriptor, so it is closed by hand just on this path.
        const std::string reason = common::RegularFileOpenFailure(fd < 0 ? error : errno);
        if (fd >= 0) ::close(fd);
        common::LogError("FAILED OPENING FILE FOR READING " + fileName + " (" + reason + ")",
                         kFileErrorCode, true);
        return false;
    }
    // Read into a copy: a file that fails half-way must not leave the caller's
    // records half-overwritten.
    auto scratch = std::make_unique<StreamSetup>(setup);
    const bool read = ReadSections(file, fileName, *scratch);
    std::fclose(file);
    if (read) setup = std::move(*scratch);
    return read;
}

}  // namespace setup
