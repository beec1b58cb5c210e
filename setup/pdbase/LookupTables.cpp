/*
 * Loads lookup tables from a text file and evaluates them. LoadLutFile reads strictly line by
 * line, so each value it does not keep must still be consumed or everything after it would shift.
 * The counts it stores are held to the array sizes, and Interpolate relies on them to know which
 * points are real.
 */
#include "setup/pdbase/LookupTables.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/ProgramLog.h"
#include "platform/Paths.h"
#include "setup/RecordText.h"
#include "setup/pdbase/PdbaseFiles.h"
#include "setup/pdbase/TextLineSource.h"

namespace setup {

namespace {

constexpr int kNameLineSize = 19;  // 18 characters

void LogLimit(const std::string& fileName, const std::string& what) {
    common::LogInfo("  LoadLutFile " + what + " IN " + fileName, kPdbaseLogCode, false);
}

}  // namespace

double LutRecord::Interpolate(double x) const {
    const int count = std::min<int>(PointCount, kMaxLutPoints);
    if (count == 0) return x;
    if (x <= X[0] || count == 1) return Y[0];
    // Finds the first point at or beyond x. The earlier tests have already put x above X[j - 1],
    // so the segment ending at j is the one that holds it. With points (0, 0) and (10, 100), x =
    // 2.5 gives 0 + 100 * 2.5 / 10 = 25.
    for (int j = 1; j < count; ++j) {
        if (x <= X[j]) {
            const double span = X[j] - X[j - 1];
            if (span <= 0.0) return Y[j];
            return Y[j - 1] + (Y[j] - Y[j - 1]) * (x - X[j - 1]) / span;
        }
    }
    return Y[count - 1];
}

void LoadLutFile(const std::string& fileName, LutTables& luts) {
    if (!platform::FileExists(fileName)) {
        luts.count = 0;
        return;
    }
    PdbaseFile file = OpenPdbaseFile(fileName, "r");
    if (!file) {
        common::LogError("  LoadLutFile FAILED..CANT OPEN FILE " + fileName, kPdbaseLogCode, true);
        return;
    }
    TextLineSource in(file.get());
    const std::int32_t version = in.Int32();
    // Every slot is emptied before loading, so tables past the new count keep no old names or
    // points.
    luts.tables = {};
    const std::int32_t tableCount = in.Int32();
    in.Skip();

    if (tableCount > kMaxLutTables) {
        LogLimit(fileName, std::to_string(tableCount) + " TABLES, ONLY 48 KEPT");
    }
    // A negative count becomes 0, and a larger one is cut to the array's size before it serves as
    // the loop's limit.
    luts.count = std::clamp(tableCount, 0, kMaxLutTables);
    for (int t = 0; t < luts.count; ++t) {
        if (in.AtEnd()) {
            LogLimit(fileName, "FILE ENDS BEFORE TABLE " + std::to_string(t));
            // The count drops to the tables already begun, so a table with no lines of its own is
            // not counted.
            luts.count = t;
            break;
        }
        LutRecord& table = luts.tables[t];
        // The name line exists only above version 1; taking it from an older file would consume
        // the point count instead.
        if (version > 1) SetRecordText(table.Name, in.Text(kNameLineSize));
        const std::int32_t points = in.Int32();
        if (points > kMaxLutPoints) {
            LogLimit(fileName, "TABLE " + std::to_string(t) + " HAS " + std::to_string(points) +
                                   " POINTS, ONLY 64 KEPT");
        }
        const int kept = std::clamp(points, 0, kMaxLutPoints);
        table.PointCount = static_cast<std::uint8_t>(kept);
        for (int j = 0; j < kept; ++j) {
            table.X[j] = in.Double();
            table.Y[j] = in.Double();
        }
        // The points beyond the table's room still stand between it and the
        // next table.
        for (std::int64_t j = kept; j < points && !in.AtEnd(); ++j) {
            // Two lines for each dropped point, x then y: a table of 70 points keeps 64 and skips
            // 12 lines. The end-of-file test keeps a huge count from looping on after the text
            // runs out.
            in.Skip();
            in.Skip();
        }
    }
}

}  // namespace setup
