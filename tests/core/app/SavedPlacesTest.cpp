/*
 * Saves and reloads the two files that carry the program's layout to its next start: window places
 * and stream options in OrvaLast.pos, and the streams' setup files in OrvaneLast.last. Both loads
 * fill in an object the caller passes, so an absent entry leaves the caller's value, which the
 * tests show by seeding strings such as "kept". A save that fails returns false and leaves the old
 * text on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRoot.h"
#include "core/app/SavedPlaces.h"
#include "support/FileSizeLimit.h"

namespace {

using namespace core::app;

class SavedPlacesTest : public test::AppRootTest {};

TEST_F(SavedPlacesTest, PositionsRoundTrip) {
    SavedPlaces saved;
    saved.left = -5;
    saved.top = 77;
    saved.streams[3].setupX = 640;
    saved.streams[3].setupVisible = true;
    saved.streams[7].analY = 9;
    saved.streams[7].doCrc32 = true;
    saved.streams[7].crcWordFillValue = 0xFFFFFFFFu;
    ASSERT_TRUE(SavePositions(saved, true));
    const std::string text = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos");
    // The section counts streams from 0 and its keys count cards from 1, so index 3 is OrvaNum_3
    // but Card 4.
    EXPECT_NE(text.find("[ORVA Position Area OrvaNum_3]"), std::string::npos);
    EXPECT_NE(text.find("Card 4_ScreenPosX=640"), std::string::npos);
    EXPECT_NE(text.find("Card 4_WasVisible=YES"), std::string::npos);
    // The fill value is written as an unsigned decimal: as a signed 32-bit number 0xFFFFFFFF would
    // be written as -1.
    EXPECT_NE(text.find("Card 8_CrcWordFillValue=4294967295"), std::string::npos);

    SavedPlaces loaded;
    LoadPositions(loaded, true);
    EXPECT_EQ(loaded.left, -5);
    EXPECT_EQ(loaded.top, 77);
    EXPECT_EQ(loaded.streams[3].setupX, 640);
    EXPECT_TRUE(loaded.streams[3].setupVisible);
    EXPECT_EQ(loaded.streams[7].analY, 9);
    EXPECT_TRUE(loaded.streams[7].doCrc32);
    EXPECT_EQ(loaded.streams[7].crcWordFillValue, 0xFFFFFFFFu);
}

TEST_F(SavedPlacesTest, MissingOrBadKeysKeepDefaultsAndServerKeepsMainPlace) {
    WriteFile(
        "SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos",
        "[ORVANE Position Area Main]\r\nLeft=300\r\nTop=x\r\n"
        "[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosY=abc\r\nCard 1_ScreenPosX=15\r\n");
    SavedPlaces places;
    LoadPositions(places, false);
    // With false the main window's place is not taken: the file says 300, yet left stays at its
    // default of 20.
    EXPECT_EQ(places.left, 20);
    LoadPositions(places, true);
    EXPECT_EQ(places.left, 300);
    // Keys fail one by one: "x" is no number and leaves top at 40, though Left in the same section
    // loaded. Likewise setupX becomes 15 beside a setupY kept at 200, and stream 1, which has no
    // section, keeps its defaults.
    EXPECT_EQ(places.top, 40);
    EXPECT_EQ(places.streams[0].setupX, 15);
    EXPECT_EQ(places.streams[0].setupY, 200);
    EXPECT_EQ(places.streams[1].analX, 200);
}

TEST_F(SavedPlacesTest, LastSetupFiles) {
    std::array<std::string, core::cards::kMaxStreams> names;
    names[2] = "kept";
    // No file: nothing is read.
    EXPECT_FALSE(ReadLastSetupFiles(names, 4));
    EXPECT_EQ(names[2], "kept");

    names = {};
    names[0] = "/x/ALPHA.BOV";
    names[3] = SetupFilePath("Gamma");
    ASSERT_TRUE(WriteLastSetupFiles(names));
    ASSERT_TRUE(WriteLastSetupFiles(names));  // the second keeps the first as ".BAK"
    EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last.BAK").find("Stream_3=Gamma"),
              std::string::npos);

    std::array<std::string, core::cards::kMaxStreams> read;
    read[1] = "untouched";
    ASSERT_TRUE(ReadLastSetupFiles(read, 4));
    EXPECT_EQ(read[0], "/x/ALPHA.BOV");
    // Stream 1 had an empty name at the save, so the file has no entry for it and the read leaves
    // the string as it was.
    EXPECT_EQ(read[1], "untouched");
    EXPECT_EQ(read[3], SetupFilePath("Gamma"));
}

// Each stream's file is found again at the next start, wherever it lies: a
// DDBASE ".BOV" file by its base name (dots and all), as stored files name
// it; any other by its whole path.
TEST_F(SavedPlacesTest, LastSetupFilesNameTheFileEachStreamUsed) {
    MakeFolder("ELSEWHERE");
    struct Case {
        std::string path;
        std::string entry;  // what the file holds for it
    };
    const Case cases[] = {
        {SetupFilePath("Gamma"), "Gamma"},
        {SetupFilePath("MY.SETUP"), "MY.SETUP"},
        {Path("ELSEWHERE/RUN3.BOV"), Path("ELSEWHERE/RUN3.BOV")},
        {Path("USER/SERVERFILES/DDBASE/RUN4.AOV"), Path("USER/SERVERFILES/DDBASE/RUN4.AOV")},
        {Path("ELSEWHERE/padded.BOV "), "\"" + Path("ELSEWHERE/padded.BOV ") + "\""},
    };
    std::array<std::string, core::cards::kMaxStreams> names;
    for (std::size_t s = 0; s < std::size(cases); ++s) names[s] = cases[s].path;
    // Stream 7 gets an entry in the first save, so the second one has an old entry to remove.
    names[7] = SetupFilePath("Dropped");
    ASSERT_TRUE(WriteLastSetupFiles(names));
    names[7].clear();  // a stream without a file loses its entry
    ASSERT_TRUE(WriteLastSetupFiles(names));

    const std::string text = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last");
    EXPECT_EQ(text.find("Stream_7"), std::string::npos) << text;
    std::array<std::string, core::cards::kMaxStreams> read;
    read[7] = "kept";
    ASSERT_TRUE(ReadLastSetupFiles(read, 8));
    for (std::size_t s = 0; s < std::size(cases); ++s) {
        SCOPED_TRACE(cases[s].path);
        // Matching up to the line end tells the forms apart: "Gamma.BOV" would not pass for
        // "Gamma", and the padded path must have its quotes, which keep the trailing space.
        EXPECT_NE(text.find("Stream_" + std::to_string(s) + "=" + cases[s].entry + "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(read[s], cases[s].path);
    }
    EXPECT_EQ(read[7], "kept");
}

// A full disk: neither file is lost or cut, their old texts (and the last
// files' ".BAK") stay, and the log says which file failed and why.
TEST_F(SavedPlacesTest, AFailedSaveKeepsTheOldFilesAndSaysWhy) {
    std::array<std::string, core::cards::kMaxStreams> before;
    before[0] = SetupFilePath("OLD");
    // The second save makes the ".BAK", and with the same names in both saves it equals the live
    // file. One text, lastText, can then check both after the failure.
    ASSERT_TRUE(WriteLastSetupFiles(before));
    ASSERT_TRUE(WriteLastSetupFiles(before));
    ASSERT_TRUE(SavePositions(SavedPlaces{}, true));
    const std::string lastText = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last");
    const std::string positionsText = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos");

    std::array<std::string, core::cards::kMaxStreams> after;
    // Index 7 is in use elsewhere, so there are at least eight names here. At over 300 characters
    // each they make a file of more than 2400 bytes, meant to outgrow the limit below.
    for (std::string& name : after) name = Path("ELSEWHERE/" + std::string(300, 'n') + ".BOV");
    SavedPlaces moved;
    moved.left = 300;
    // Room for the log's lines and the old last file's backup, not for the
    // new files.
    const std::uint64_t limit = std::filesystem::file_size(Path("SYSTEM/ERLOGS/Orvane.Log")) + 1024;
    // These two checks hold the limit between the files' sizes: the positions text must not fit,
    // and the old last file must, so that its backup can still be written.
    ASSERT_LT(limit, positionsText.size());
    ASSERT_GT(limit, lastText.size());
    bool lastSaved = true;
    bool positionsSaved = true;
    {
        // The limit applies to each file by itself, the growing log included, and ends with this
        // block. The results are kept in variables so that the checks and reads run after it is
        // lifted.
        const test::FileSizeLimit full(limit);
        ASSERT_TRUE(full.Active());
        lastSaved = WriteLastSetupFiles(after);
        positionsSaved = SavePositions(moved, true);
    }
    EXPECT_FALSE(lastSaved);
    EXPECT_FALSE(positionsSaved);
    EXPECT_EQ(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"), lastText);
    EXPECT_EQ(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last.BAK"), lastText);
    EXPECT_EQ(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"), positionsText);
    const std::string log = Log();
    for (const std::string& file : {LastSetupFilesPath(), PositionsPath()}) {
        EXPECT_NE(log.find("COULD NOT SAVE " + file + ": File too large"), std::string::npos)
            << log;
    }

    std::array<std::string, core::cards::kMaxStreams> read;
    ASSERT_TRUE(ReadLastSetupFiles(read, 1));
    EXPECT_EQ(read[0], SetupFilePath("OLD"));
}

}  // namespace
