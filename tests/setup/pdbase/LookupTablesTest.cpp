/*
 * Checks lookup tables from two sides: interpolation on a record filled by hand, and the loader on
 * small text files written to the scratch database folder. Load writes T.LUT and parses it into a
 * fresh LutTables, so nothing carries over between loads. The remaining cases cover the layout of
 * version 1 against later ones, the limits of 48 tables and 64 points, files that end early, and a
 * missing file.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PdbaseFixture.h"
#include "setup/pdbase/LookupTables.h"

namespace setup::pdb {
namespace {

TEST(LutRecordTest, InterpolatesBetweenPointsAndHoldsTheEnds) {
    LutRecord table{};
    table.PointCount = 3;
    const double xs[] = {0.0, 10.0, 20.0}, ys[] = {100.0, 200.0, 0.0};
    std::copy(std::begin(xs), std::end(xs), table.X);
    std::copy(std::begin(ys), std::end(ys), table.Y);
    // Between points the result is linear: 2.5 is a quarter of the way from 0 to 10, giving 100 +
    // 0.25 * 100 = 125. Outside the points the nearest end value holds, so -5 gives 100 and 99
    // gives 0.
    const struct {
        double x, y;
    } cases[] = {{-5.0, 100.0}, {0.0, 100.0}, {2.5, 125.0}, {10.0, 200.0},
                 {15.0, 100.0}, {20.0, 0.0},  {99.0, 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(table.Interpolate(c.x), c.y) << c.x;

    table.PointCount = 1;
    EXPECT_DOUBLE_EQ(table.Interpolate(50.0), 100.0);
    // With no points the input comes back unchanged.
    table.PointCount = 0;
    EXPECT_DOUBLE_EQ(table.Interpolate(50.0), 50.0);
    table.PointCount = 200;  // damaged: only the room there is
    table.X[63] = 1e9;
    EXPECT_TRUE(std::isfinite(table.Interpolate(1e10)));
}

class LookupTablesTest : public PdbaseTest {
  protected:
    LutTables Load(const Lines& lines) {
        WriteDb("T.LUT", JoinLines(lines));
        LutTables luts;
        LoadLutFile(DbPath("T.LUT"), luts);
        return luts;
    }
};

TEST_F(LookupTablesTest, VersionOneHasNoNameLines) {
    // After the version, the table count and one line of text, each table is a point count
    // followed by x and y lines. Table 0 holds (0, 1) and (10, 20), so 5 gives 1 + 0.5 * 19 =
    // 10.5.
    const auto luts = Load({"1", "2", "tables follow", "2", "0", "1", "10", "20", "1", "5", "6"});
    ASSERT_EQ(luts.count, 2);
    EXPECT_EQ(RecordText(luts.tables[0].Name), "");
    EXPECT_EQ(luts.tables[0].PointCount, 2);
    EXPECT_DOUBLE_EQ(luts.tables[0].X[1], 10.0);
    EXPECT_DOUBLE_EQ(luts.tables[0].Y[1], 20.0);
    EXPECT_DOUBLE_EQ(luts.tables[0].Interpolate(5.0), 10.5);
    EXPECT_EQ(luts.tables[1].PointCount, 1);
    EXPECT_DOUBLE_EQ(luts.tables[1].Y[0], 6.0);
}

TEST_F(LookupTablesTest, LaterVersionsNameEachTable) {
    // From version 2 on, a name line precedes the point count; the name is cut to 18 characters.
    const auto luts = Load({"2", "1", "x", "PRESSURE TABLE WITH A LONG NAME", "1", "3.5", "-7"});
    ASSERT_EQ(luts.count, 1);
    EXPECT_EQ(RecordText(luts.tables[0].Name), "PRESSURE TABLE WIT");
    EXPECT_DOUBLE_EQ(luts.tables[0].X[0], 3.5);
    EXPECT_DOUBLE_EQ(luts.tables[0].Y[0], -7.0);
}

TEST_F(LookupTablesTest, KeepsFortyEightTablesOfSixtyFourPoints) {
    // 49 tables; table 0 has 65 points, so the point of table 1 is found only
    // when the 65th pair is passed over.
    Lines lines = {"2", "49", "x", "BIG", "65"};
    for (int j = 0; j < 65; ++j) {
        lines.push_back(std::to_string(j));
        lines.push_back(std::to_string(j * 2));
    }
    for (int t = 1; t < 49; ++t) {
        lines.insert(lines.end(), {"T" + std::to_string(t), "1", std::to_string(t), "1"});
    }
    const auto luts = Load(lines);
    EXPECT_EQ(luts.count, 48);
    EXPECT_EQ(luts.tables[0].PointCount, 64);
    EXPECT_DOUBLE_EQ(luts.tables[0].Y[63], 126.0);
    EXPECT_EQ(RecordText(luts.tables[1].Name), "T1");
    EXPECT_DOUBLE_EQ(luts.tables[1].X[0], 1.0);
    EXPECT_EQ(RecordText(luts.tables[47].Name), "T47");
    // Reading the log closes it, so this comes after the load whose messages are wanted.
    EXPECT_EQ(LoggedTexts(),
              (std::vector<std::string>{
                  "  LoadLutFile 49 TABLES, ONLY 48 KEPT IN " + DbPath("T.LUT"),
                  "  LoadLutFile TABLE 0 HAS 65 POINTS, ONLY 64 KEPT IN " + DbPath("T.LUT")}));
}

TEST_F(LookupTablesTest, ShortOrDamagedFilesKeepWhatWasRead) {
    // Five tables are announced but the text ends after the first, so the count reflects what was
    // found.
    auto luts = Load({"2", "5", "x", "ONE", "1", "1", "2"});
    EXPECT_EQ(luts.count, 1);
    EXPECT_EQ(RecordText(luts.tables[0].Name), "ONE");

    // The point count is held to 64 even though only one pair follows.
    luts = Load({"2", "3", "x", "HUGE", "2000000000", "1", "2"});  // ends inside the points
    EXPECT_EQ(luts.count, 1);
    EXPECT_EQ(luts.tables[0].PointCount, 64);

    luts = Load({"2", "-4"});
    EXPECT_EQ(luts.count, 0);
}

TEST_F(LookupTablesTest, MissingFileEmptiesTheCountOnly) {
    LutTables luts;
    luts.count = 3;
    SetRecordText(luts.tables[0].Name, "KEPT");
    LoadLutFile(DbPath("NONE.LUT"), luts);
    EXPECT_EQ(luts.count, 0);
    EXPECT_EQ(RecordText(luts.tables[0].Name), "KEPT");
}

}  // namespace
}  // namespace setup::pdb
