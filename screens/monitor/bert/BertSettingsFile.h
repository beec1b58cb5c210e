#pragma once

// The BERT window's settings file "OrvaBert.Cfg" and the named BERT files:
// one INI layout (sections "MISC", "DECOM", "BITSYNC", "HISTORY",
// "CURRENT SAMPLE") written and read key by key. The keys keep their
// spellings ("TheshholdSettingGreen").
//
// Files are other people's input: every value read is range-checked, and a
// value outside its range keeps the one it would replace, as a missing key
// does.

#include <cstdint>
#include <string>

#include "setup/BertSettings.h"
#include "setup/BitsyncSetupRecord.h"

namespace screens::bert {

inline constexpr char kBertSettingsFileName[] = "OrvaBert.Cfg";
inline constexpr char kBertSettingsFolder[] = "\\SYSTEM\\HARDWARECONFIGURATION\\";
inline constexpr char kBertFileExtension[] = "OrvaBert";
inline constexpr char kBertFileFolder[] = "\\USER\\SERVERFILES\\DDBASE\\";

// What one file holds.
struct BertFileContent {
    std::string currentFile;  // "Current File Name"
    setup::BertSettings bert{};
    std::int32_t premodFilter = 0;  // the simulator's premodulation filter selection
    std::int32_t deviation = 0;     // the simulator's deviation
    setup::BitsyncSetupRecord bitsync{};
    std::int32_t maxHistLines = 120;
    double maxStripValue = 0.5;
    double minStripValue = 0.0;
    bool stripDoLog = true;
    bool stripYMinTop = false;
};

// What the stream offers, which decides what is written and what is taken.
struct BertFileStream {
    bool hasBitsync = false;        // the "BITSYNC" section is written and read
    bool extendedPatterns = false;  // "Pattern" is read
    std::int32_t premodFilterCount = 16;
    std::int32_t deviationLow = 150;
    std::int32_t deviationHigh = 6000;
};

// A named BERT file's path: a name with the extension "OrvaBert" (any case).
// Only such a path is taken as the current file, which the window writes.
bool IsNamedBertFile(const std::string& path);

// Writes every section and key, then flushes the file. False, with a line
// in the program log, when the file could not be written.
bool WriteBertConfig(const std::string& path, const BertFileContent& content,
                     const BertFileStream& stream);

// Reads the file into `content`. False, with the current file name emptied
// and nothing else changed, when the file does not exist. A missing "Current
// File Name", or one that is no named BERT file, empties the name; "Pattern15Bit" sets the pattern index (1 or
// 0), which "Pattern" then replaces on a card with the extended patterns; a
// negative "PreModFilterSelected" reads as 0; the strip limits and the
// thresholds are normalised after reading.
bool ReadBertConfig(const std::string& path, BertFileContent& content,
                    const BertFileStream& stream);

// Recall of a named file: on success `content` takes what the file holds
// and the file becomes the current file; when it cannot be read, nothing
// changes (the current file name included).
bool RecallBertFile(const std::string& path, BertFileContent& content,
                    const BertFileStream& stream);

}  // namespace screens::bert
