#pragma once

// "Snap File": the frames of a dump window as text, appended to the
// stream's snapshot file ("FSNP"), and the names of the snapshot and
// hard-copy files. The file is one the program only appends to, but a
// user's hand may have been at it: a file that does not end as a snapshot
// file ends (cut short, or something else entirely) or has grown past
// kMaxSnapshotFileBytes is refused with its reason and left as it was; a
// dump is added whole or not at all.

#include <cstdint>
#include <string>

#include "screens/monitor/dump/DumpFrameBuffer.h"
#include "screens/monitor/dump/FrameGrid.h"

namespace screens::dump {

inline constexpr char kSnapshotExtension[] = "FSNP";
inline constexpr char kSnapshotFooter[] =
    "---------------- Frame Dump Complete -----------------\r\n\r\n";
inline constexpr std::uintmax_t kMaxSnapshotFileBytes = std::uintmax_t{1} << 30;

// "SerialStream_<n>_SnapShot.FSNP" (FPI: "SerialFpiStream_..."), `stream`
// counting from 1.
std::string SnapshotFileName(int stream, bool fpi);
// "SERIAL_FRAMEDUMP_" (FPI: "SERIAL_FPI_FRAMEDUMP_") + stream (at most 2
// characters) + the hard-copy number (at most 4).
std::string HardcopyFileName(int stream, bool fpi, int number);

// One dump: the banner, the title line, a line per frame row (time-tag text
// and the L words in the radix, each as the grid shows it) and the footer.
// `stream` counts from 1.
std::string SnapshotText(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                         const DumpShape& shape, std::uint32_t radix, int stream);

// Appends the text to the file (a Linux path), creating it; false with the
// reason when the file is refused or the write fails (the file then keeps
// what it held).
bool AppendSnapshot(const std::string& path, const std::string& text, std::string& reason);

}  // namespace screens::dump
