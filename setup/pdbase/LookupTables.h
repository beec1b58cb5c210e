#pragma once

// The lookup tables named in a database header: a text file of up to 48
// tables of up to 64 points each, loaded beside the database.

#include <array>
#include <cstdint>
#include <string>

namespace setup {

inline constexpr int kMaxLutTables = 48;
inline constexpr int kMaxLutPoints = 64;

struct LutRecord {
    char Name[19];            // at most 18 characters and a zero
    std::uint8_t PointCount;  // 0..64
    double X[kMaxLutPoints];  // point j is (X[j], Y[j])
    double Y[kMaxLutPoints];

    // Straight lines between neighbouring points, taken in the order stored
    // (rising x); held at the end values outside them. No points: the input;
    // one point: its y.
    double Interpolate(double x) const;
};

struct LutTables {
    std::int32_t count = 0;  // tables loaded, at most 48
    std::array<LutRecord, kMaxLutTables> tables{};
};

// One value a line: version, table count, one dropped line, then per table
// its name (only above version 1), its point count and x, y per point. A
// missing file leaves the tables and sets the count to 0. Tables beyond 48
// and points beyond 64 are logged and skipped; the file ending early is
// logged and keeps what was read.
void LoadLutFile(const std::string& fileName, LutTables& luts);

}  // namespace setup
