#pragma once

// The two small files the program keeps between runs in
// \SYSTEM\HARDWARECONFIGURATION\: "OrvaneLast.last" (each stream's last
// setup file) and "OrvaLast.pos" (window places and the analysis window's
// CRC settings).

#include <array>
#include <cstdint>
#include <string>

#include "core/cards/StatusArea.h"

namespace core::app {

struct StreamPlaces {
    std::int32_t setupX = 200, setupY = 200;
    bool setupVisible = false;
    std::int32_t analX = 200, analY = 200;
    bool analVisible = false;
    bool wantCrc = false, doCrc32 = false;
    std::int32_t crcWordStart = 0;
    bool useCharStrCrc = false, usePcmCrcWords = false;
    std::uint32_t crcWordFillValue = 0;
};

struct SavedPlaces {
    std::int32_t left = 20, top = 40;  // the main window, stand-alone
    std::array<StreamPlaces, cards::kMaxStreams> streams{};
};

std::string LastSetupFilesPath();
std::string PositionsPath();

// Keys missing or not parsing keep the value the places have. Left and Top
// are read and written stand-alone only. A save that fails keeps the old
// file and says why in the log.
void LoadPositions(SavedPlaces& places, bool standAlone);
bool SavePositions(const SavedPlaces& places, bool standAlone);

// The full path of a setup file by its base name in the DDBASE folder.
std::string SetupFilePath(const std::string& baseName);

// Fills `names` (full paths) from "OrvaneLast.last"; a stream without an
// entry keeps its name. False when there is no file. An entry without a
// folder is a base name in the DDBASE folder with ".BOV"; one with a folder
// is the file's whole path.
bool ReadLastSetupFiles(std::array<std::string, cards::kMaxStreams>& names, int streamCount);
// Whether "OrvaneLast.last" can keep the setup file so that the next start
// reads back the very same name: not when its entry would hold a line break
// or be longer than a profile value. WriteLastSetupFiles has to leave such an
// entry out.
bool CanKeepLastSetupFile(const std::string& path);
// Replaces the file whole with an entry for every non-empty name: the base
// name of DDBASE's "<name>.BOV", else the whole path. The old file is copied
// to ".BAK" first and stays as it was when the new one cannot be written
// (the log says why).
bool WriteLastSetupFiles(const std::array<std::string, cards::kMaxStreams>& names);

}  // namespace core::app
