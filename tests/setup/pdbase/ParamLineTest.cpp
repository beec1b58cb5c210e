/*
 * Parses single tab-separated parameter lines into packed ParamRecord structures and checks the
 * fields. Most tests start from Columns26, change a few columns by index, join them with Tabbed
 * and call the local Parse with a file version. The version decides which columns are expected,
 * whether certain numbers are decimal or hexadecimal, and whether values are clamped. Fields are
 * read through Val, because the record is packed and a reference to a member may be misaligned.
 */
#include <gtest/gtest.h>

#include "PdbaseFixture.h"
#include "setup/pdbase/FormulaOps.h"
#include "setup/pdbase/ParamLine.h"

namespace setup::pdb {
namespace {

bool Parse(const Lines& columns, int version, ParamRecord& record) {
    // The fill makes leftovers visible: a field that a version has no column for must still come
    // out as zero, as ModeFunction does in version 5.
    std::memset(&record, 0x5A, sizeof record);  // a record that held something else
    return ParseParamLine(Tabbed(columns), version, record);
}

TEST(ParamLineTest, CurrentLineFillsEveryColumn) {
    ParamRecord r;
    // In the name the leading digit becomes an underscore, the space and the hyphen are dropped,
    // letters turn to upper case and blanks pad it to 18 characters.
    ASSERT_TRUE(Parse(Columns26("1st stage-temp"), 26, r));
    EXPECT_EQ(RecordText(r.WordName), "WORDA             ");
    EXPECT_EQ(RecordText(r.ParamName), "_STSTAGETEMP      ");
    EXPECT_EQ(Val(r.CvtLocation), 10u);
    EXPECT_EQ(Val(r.PttLocation), 11u);
    EXPECT_EQ(RecordText(r.UnitOfMeasure), "VOLTS  ");
    EXPECT_EQ(std::string(r.Description, 32), "Bus voltage                     ");
    EXPECT_EQ(Val(r.Classification), 1);
    EXPECT_EQ(Val(r.UpdateRateHz), 50);
    EXPECT_EQ(Val(r.Msb), 15);
    EXPECT_EQ(Val(r.ParamNumBits), 16);
    EXPECT_EQ(Val(r.ZozivazaProcessMode), 2u);
    EXPECT_EQ(Val(r.DataFormat), 1);
    EXPECT_EQ(Val(r.SpecialProcess), 2);
    EXPECT_EQ(RecordText(r.ModeParamName), "                  ");
    EXPECT_EQ(Val(r.ModeTag), kTagNotUsed);  // -1
    EXPECT_EQ(Val(r.TimeTag), kTagNotUsed);  // 1048575
    EXPECT_EQ(Val(r.SecondTag), 65535u);     // 70000
    EXPECT_EQ(Val(r.ModeMask), 255);
    EXPECT_EQ(Val(r.ModeFunction), 3);
    EXPECT_EQ(Val(r.Euc), 0.5);
    EXPECT_EQ(Val(r.PlusB), -3.25);
    EXPECT_EQ(Val(r.HardwareField[0]), 1u);
    EXPECT_EQ(Val(r.HardwareField[7]), 8u);
    // The text is kept as written, while the parsed list holds the clamped value: SHL 20 is stored
    // as 16.
    EXPECT_EQ(RecordText(r.PreprocessedFormula), "XOR 0xFF;SHL 20;BYTESWAP");
    EXPECT_EQ(Val(r.Formula.Count), 3u);
    EXPECT_EQ(Val(r.Formula.Value[1]), 16);
    EXPECT_EQ(Val(r.AccessCode), 0xFu);  // 31
    EXPECT_EQ(Val(r.DefaultMaxDisplay), 100.5);
    EXPECT_EQ(Val(r.DefaultMinDisplay), -100.5);
    EXPECT_EQ(RecordText(r.DisplayLabel), "Bus V             ");
    EXPECT_EQ(Val(r.StreamPart), 1);
    EXPECT_EQ(Val(r.UserDefI[3]), 4);
    EXPECT_EQ(Val(r.UserDefD[3]), 4.5);
    EXPECT_EQ(Val(r.Future[0]), 1.0);
    EXPECT_EQ(Val(r.Future[7]), 8.0);
    EXPECT_EQ(Val(r.Spare760[0]), 0x5A);  // columns only
}

TEST(ParamLineTest, ClampsAndTagRulesOfDecimalColumns) {
    // Decimal locations are held to 0..65535, so 70000 becomes 65535 and -5 becomes 0. Tags follow
    // a second rule: 65536 is clamped, but 1048576 turns into kTagNotUsed. Hardware fields stop at
    // 1048575 instead.
    Lines c = Columns26("P", "70000");
    c[3] = "-5";        // PTT
    c[14] = "7";        // process mode outside 0..4
    c[18] = "65536";    // Mode Tag in range: clamped to a location
    c[22] = "1048576";  // Time Tag beyond: not used
    c[24] = "0";
    c[28] = "2000000";  // hardware field 0
    c[36] = " ";        // no formula
    c[37] = "999";      // access code
    ParamRecord r;
    ASSERT_TRUE(Parse(c, 26, r));
    EXPECT_EQ(Val(r.CvtLocation), 65535u);
    EXPECT_EQ(Val(r.PttLocation), 0u);
    EXPECT_EQ(Val(r.ZozivazaProcessMode), 0u);
    EXPECT_EQ(Val(r.ModeTag), 65535u);
    EXPECT_EQ(Val(r.TimeTag), kTagNotUsed);
    EXPECT_EQ(Val(r.SecondTag), 0u);
    EXPECT_EQ(Val(r.HardwareField[0]), 1048575u);
    EXPECT_EQ(RecordText(r.PreprocessedFormula), "");
    EXPECT_EQ(Val(r.Formula.Count), 0u);
    EXPECT_EQ(Val(r.AccessCode), 0xFu);  // 255
}

TEST(ParamLineTest, FormulaWithoutOperationsIsNotKept) {
    Lines c = Columns26();
    // No operation comes out of this text, so the text is cleared too and the record never shows a
    // formula it does not run.
    c[36] = "ROR 3";
    ParamRecord r;
    ASSERT_TRUE(Parse(c, 26, r));
    EXPECT_EQ(RecordText(r.PreprocessedFormula), "");
    EXPECT_EQ(Val(r.Formula.Count), 0u);
}

TEST(ParamLineTest, SeparatorsAndTheLastColumn) {
    const Lines c = Columns26();
    const std::string plain = Tabbed(c);
    // Cuts off the last tab together with the last value, leaving Future7 as the end of the line.
    const std::string withoutFuture8 = plain.substr(0, plain.rfind('\t'));
    // The line counts as complete once a tab follows Future7; Future8 itself may be absent and
    // then reads as zero.
    const struct {
        std::string line;
        bool accepted;
        double future8;
    } cases[] = {
        {plain, true, 8.0},
        {plain + "\t", true, 8.0},
        {withoutFuture8 + "\t", true, 0.0},  // Future8 empty
        {withoutFuture8, false, 0.0},        // Future7 has no tab after it
        {Tabbed({c.begin(), c.begin() + 20}), false, 0.0},
        {"", false, 0.0},
    };
    for (const auto& k : cases) {
        ParamRecord r{};
        EXPECT_EQ(ParseParamLine(k.line, 26, r), k.accepted) << k.line;
        if (k.accepted) {
            EXPECT_EQ(Val(r.Future[7]), k.future8) << k.line;
        }
    }

    // Two tabs between columns read as one.
    std::string doubled;
    for (std::size_t i = 0; i < c.size(); ++i) doubled += (i ? "\t\t" : "") + c[i];
    // Both records start zeroed, so bytes the parser does not touch cannot make the comparison
    // fail.
    ParamRecord once{}, twice{};
    ASSERT_TRUE(ParseParamLine(plain, 26, once));
    ASSERT_TRUE(ParseParamLine(doubled, 26, twice));
    EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0);
}

TEST(ParamLineTest, OlderVersionsWriteHexadecimalColumns) {
    // Below the current format these columns are hexadecimal: "1F" is 31, and "10" in StreamPart
    // is 16. Large values pass unclamped, so PTT keeps 0xFFFFF, but the access code is still
    // masked to its low four bits.
    Lines c = Columns26("P", "1F");
    c[3] = "FFFFF";  // PTT: not clamped
    c[18] = "ffffffff";
    c[19] = "FF";      // Mode Mask
    c[28] = "200000";  // hardware field 0
    c[37] = "1F";      // access code
    c[41] = "10";      // StreamPart
    c[42] = "A";       // UserDefI1
    ParamRecord r;
    ASSERT_TRUE(Parse(c, 24, r));
    EXPECT_EQ(Val(r.CvtLocation), 31u);
    EXPECT_EQ(Val(r.PttLocation), 0xFFFFFu);
    EXPECT_EQ(Val(r.ModeTag), 0xFFFFFFFFu);
    EXPECT_EQ(Val(r.ModeMask), 255);
    EXPECT_EQ(Val(r.HardwareField[0]), 0x200000u);
    EXPECT_EQ(Val(r.AccessCode), 0xFu);
    EXPECT_EQ(Val(r.StreamPart), 16);
    EXPECT_EQ(Val(r.UserDefI[0]), 10);
    EXPECT_EQ(Val(r.UpdateRateHz), 50);  // decimal still
}

TEST(ParamLineTest, VersionFiveAndSixLinesHaveNoModeFunction) {
    Lines c = Columns26("P", "1F");
    // Without this column the later ones move down by one, which leaves 57 columns and puts the
    // display minimum at index 38, the last of the 39 that version 5 uses.
    c.erase(c.begin() + 20);  // "Mode Function"
    Lines five(c.begin(), c.begin() + 39);
    // One column feeds two fields: the leading number gives -2.5, and the whole text, padded to 18
    // characters, becomes the label.
    five.back() = "-2.5 label of old";  // the last column: minimum and display label
    ParamRecord r;
    ASSERT_TRUE(Parse(five, 5, r));
    EXPECT_EQ(Val(r.CvtLocation), 31u);
    EXPECT_EQ(Val(r.ModeFunction), 0);
    EXPECT_EQ(Val(r.SpecialProcess), 0);  // below version 9
    EXPECT_EQ(Val(r.DefaultMaxDisplay), 100.5);
    EXPECT_EQ(Val(r.DefaultMinDisplay), -2.5);
    EXPECT_EQ(RecordText(r.DisplayLabel), "-2.5 label of old ");
    EXPECT_EQ(Val(r.Future[0]), 0.0);

    ASSERT_TRUE(Parse(c, 6, r));
    EXPECT_EQ(Val(r.TimeTag), 0x1048575u);  // hexadecimal, unclamped
    EXPECT_EQ(Val(r.Future[7]), 8.0);
    // Version 7 expects Mode Function again, so the same 57 columns that version 6 accepts are
    // refused.
    EXPECT_FALSE(Parse(c, 7, r));  // one column short once Mode Function exists
}

TEST(ParamLineTest, VersionsNineToFourteenKeepTheTagTypeElsewhere) {
    // In versions 9 to 14 the special-process column sets TagType instead: "1" and "3" both give
    // 1, "0" gives 0, and SpecialProcess stays 0. Version 15 stores the 3 as SpecialProcess, and
    // version 8 sets neither field. The second name makes no difference in these rows.
    const struct {
        int version;
        const char* special;
        const char* secondName;
        std::int32_t tagType;
        std::int32_t special_;
    } cases[] = {
        {9, "1", " ", 1, 0},  {14, "1", "OTHER", 1, 0}, {12, "0", "OTHER", 0, 0},
        {12, "3", " ", 1, 0}, {15, "3", " ", 0, 3},     {8, "1", "OTHER", 0, 0},
    };
    for (const auto& k : cases) {
        Lines c = Columns26();
        c[16] = k.special;
        c[23] = k.secondName;
        ParamRecord r;
        ASSERT_TRUE(Parse(c, k.version, r));
        EXPECT_EQ(Val(r.TagType), k.tagType)
            << k.version << " " << k.special << " " << k.secondName;
        EXPECT_EQ(Val(r.SpecialProcess), k.special_) << k.version;
    }
}

}  // namespace
}  // namespace setup::pdb
