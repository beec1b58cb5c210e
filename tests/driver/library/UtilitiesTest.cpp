/*
 * Checks the small text helpers and the file lookups on their edge cases: text that is too short
 * or too long, empty results and missing files. Some helpers change the string they are given, so
 * the tests look at the argument as well as the result. File tests run in a scratch root.
 */
#include <gtest/gtest.h>

#include "common/ScratchRoot.h"
#include "driver/library/Utilities.h"

namespace driver {
namespace {

TEST(DriverTexts, PaddingTrimmingAndMarkers) {
    EXPECT_EQ(YesNoText(true), "YES");
    EXPECT_EQ(RemoveSpaces(" a b "), "ab");
    std::string spaced = " 1 2 ";
    RemoveSpaces(spaced);
    EXPECT_EQ(spaced, "12");
    std::string text = "12";
    // Pads the string in place and returns it too. A text longer than the width keeps its left
    // end, so 00012 cut to 3 is 000.
    EXPECT_EQ(PadTextLeft(5, text), "00012");
    EXPECT_EQ(text, "00012");
    EXPECT_EQ(PadTextLeft(3, text), "000");
    EXPECT_EQ(PadTextRightZeros(4, "7"), "7000");
    EXPECT_EQ(PadTextRightZeros(2, "789"), "78");
    EXPECT_EQ(ZeroText(3), "000");
    EXPECT_EQ(ZeroText(0), "");
    text = "abcdef";
    KeepRightText(text, 2);
    EXPECT_EQ(text, "ef");
    KeepRightText(text, 9);
    EXPECT_EQ(text, "ef");
    EXPECT_EQ(StripLeadingZeros("000"), "");
    EXPECT_EQ(StripLeadingZeros("0120"), "120");
    EXPECT_EQ(FractionText("12.345"), "345");
    EXPECT_EQ(FractionText("12"), "");
    EXPECT_EQ(CutTextAtMarker("abc=def", "="), "abc");
    EXPECT_EQ(CutTextAtMarker("=def", "="), "");
    // A missing marker gives an empty text, not the whole one, the same as a marker at the very
    // start.
    EXPECT_EQ(CutTextAtMarker("abc", "="), "");
    EXPECT_EQ(SplitPathBaseName("C:\\src\\Alpha.Log"), "Alpha");
}

class DriverFiles : public test::ScratchRoot {};

TEST_F(DriverFiles, FileExistenceAndIniValues) {
    WriteFile("Marker.txt", "");
    MakeFolder("Folder");
    // The name is found although its case differs and it starts with a backslash. A folder does
    // not count as a file.
    EXPECT_TRUE(DoesFileExist("\\marker.TXT"));
    EXPECT_FALSE(DoesFileExist("\\Folder"));
    EXPECT_FALSE(DoesFileExist("\\Missing.txt"));

    WriteFile("Sim.ini", "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=3\r\nBad=12abc\r\n");
    std::int32_t value = -1;
    EXPECT_TRUE(ReadIniValue("\\Sim.ini", "SIMULATED STREAM INFO", "NumSimulatedCards", value));
    EXPECT_EQ(value, 3);
    // The whole value must be a number; the leading 12 of 12abc is not taken.
    EXPECT_FALSE(ReadIniValue("\\Sim.ini", "SIMULATED STREAM INFO", "Bad", value));
    EXPECT_EQ(value, 3);  // a failed read leaves the value
    EXPECT_FALSE(ReadIniValue("\\Sim.ini", "SIMULATED STREAM INFO", "Missing", value));
    EXPECT_FALSE(ReadIniValue("\\None.ini", "SIMULATED STREAM INFO", "NumSimulatedCards", value));
    EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace driver
