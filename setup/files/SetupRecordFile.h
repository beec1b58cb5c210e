#pragma once

// The record form of a stream's setup file (".BOV"): each record whole behind
// a small section header with its version, little-endian, in a fixed order.
// See docs/setup-files.md for the layout.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/files/StreamSetup.h"

namespace setup {

// Bytes of the section headers before each record.
inline constexpr std::size_t kDecomSectionHead = 4 + 1 + 5 * 4 + 4;
inline constexpr std::size_t kSimSectionHead = 4 + 1 + 3 * 4;
inline constexpr std::size_t kBitsyncSectionHead = 4 + 1 + 3 * 4;
inline constexpr std::size_t kIrigSectionHead = 4 + 1 + 3 * 4;
inline constexpr std::size_t kWendSectionHead = 4;
inline constexpr std::size_t kWaveNameBlock = 512;
// A whole file with every section.
inline constexpr std::size_t kSetupRecordFileSize =
    kDecomSectionHead + sizeof(DecomSetupRecord) + kSimSectionHead + sizeof(SimSetupRecord) +
    kBitsyncSectionHead + sizeof(BitsyncSetupRecord) + kIrigSectionHead + sizeof(IrigSetupRecord) +
    4 + kWendSectionHead + sizeof(WendSetupRecord) + kSimDynamicWords * kWaveNameBlock;
static_assert(kSetupRecordFileSize == 330'988);

// The lowest section versions the readers take.
inline constexpr std::uint32_t kMinDecomVersion = 2;
inline constexpr std::uint32_t kMinBitsyncVersion = 3;
inline constexpr std::uint32_t kMinIrigVersion = 5;
inline constexpr std::uint32_t kMinWendVersion = 1;

void WriteDecomRecord(std::FILE* file, const DecomSetupRecord& record);
void WriteSimRecord(std::FILE* file, const SimSetupRecord& record);
void WriteIrigRecord(std::FILE* file, const IrigSetupRecord& record);
void WriteBitsyncSetupRecord(std::FILE* file, const BitsyncSetupRecord& record);

// Each reader is false on a short read. The decommutator and simulator
// readers bring older versions up to date, then validate for card kind 0; a
// rejected record, or one whose sync pattern holds a line break, sounds the
// error beep and gives false (the record keeps what was read and repaired).
bool ReadDecomRecord(std::FILE* file, std::uint32_t version, DecomSetupRecord& record);
bool ReadSimRecord(std::FILE* file, std::uint32_t version, SimSetupRecord& record);
bool ReadIrigRecord(std::FILE* file, std::uint32_t version, IrigSetupRecord& record);
// Keeps the record's Model (the file's is ignored), holds LoopBandwidth to the
// model's range and clears BerTestingEnabled.
bool ReadBitsyncSetupRecord(std::FILE* file, std::uint32_t version, BitsyncSetupRecord& record);

// The upgrades of records written before version 2: the subframe ID's start
// bit from the highest subframe number.
void UpgradeDecomRecord(std::uint32_t version, DecomSetupRecord& record);
void UpgradeSimRecord(std::uint32_t version, SimSetupRecord& record);
// The bit synchronizer's loop-bandwidth code held to its model's range.
void LimitLoopBandwidth(BitsyncSetupRecord& record);

void PackFlagPair(std::uint32_t& word, bool first, bool second);
void UnpackFlagPair(std::uint32_t word, bool& first, bool& second);

// Writes every section; the file is replaced whole, so a failed save keeps
// the old one. False without a file when the name has no base name; false
// with an error line when the file cannot be written.
bool WriteSetupFile(const std::string& fileName, const SetupFileVersions& versions,
                    const StreamSetup& setup);

// Reads the file into `setup` by the failure levels: a missing file, a name
// that is no regular file (a folder, a FIFO, a device: never opened for
// reading, "FAILED OPENING FILE FOR READING <file> (<reason>)" with its box),
// or a short or refused decommutator or simulator section, gives false with
// `setup` untouched; a short or too old bit-synchronizer or IRIG section
// stops the read with success, the sections before it taken; a Wend section
// too old or without its version, or a wave name cut short or holding a line
// break, is reported and skipped; a short Wend record keeps what was read over
// the stream's record, limited. Every failure writes a line.
bool ReadSetupFile(const std::string& fileName, StreamSetup& setup);

}  // namespace setup
