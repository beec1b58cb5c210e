/*
 * Checks that a stream's setup survives a trip through its binary and ASCII files, and that a
 * failed load leaves the compared records alone. The tests mark the records, save them, mark them
 * differently and load, so an old value that returns can only have come from the file. A binary
 * load also becomes the stream's last setup file, while an ASCII import does not.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CardClientFixture.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "setup/files/UserWaveFile.h"

namespace test {
namespace {

using core::cards::progcardclass;
using core::cards::StreamBlock;

class StreamSetupFilesTest : public CardClientTest {
  protected:
    // One card: a Pell bit synchronizer on channel A, a daughter
    // decommutator with a Pell on channel B.
    progcardclass& Cards() {
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 4, 2);
        Open(record);
        return Start();
    }

    // Marks the stream's records so a load can be seen to take them.
    static void Mark(StreamBlock& block, int mark) {
        // One field or more in each record carries the mark, so a record that a load skips shows
        // up by its stale value.
        block.decom.bGMode = static_cast<std::uint8_t>(mark);
        block.decom.iChkFrm = static_cast<std::int16_t>(mark);
        block.simulator->Setup().CommonWordValue = static_cast<std::uint32_t>(mark);
        block.irig->Setup().ReaderTrackMode = static_cast<std::uint32_t>(mark);
        // A stream may have no bit synchronizer, so this adapter is tested before use.
        if (block.bitsync) block.bitsync->Setup().KnownErrorMode = static_cast<std::uint8_t>(mark);
    }

    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    static void WriteText(const std::string& path, const std::string& text) {
        // Binary mode keeps the \r\n in the text as written on every platform. The temporary
        // stream closes at the end of the statement, so the file is complete before a load opens
        // it.
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(StreamSetupFilesTest, ASavedStreamLoadsBackAndBecomesItsSetupFile) {
    progcardclass& cards = Cards();
    StreamBlock& block = *cards.Stream(0);
    Mark(block, 1);
    ASSERT_TRUE(cards.SaveStreamSetupFile(0, Path("S.BOV")));
    Mark(block, 0);
    ASSERT_TRUE(cards.LoadStreamSetupFile(0, Path("S.BOV")));
    EXPECT_EQ(block.decom.bGMode, 1);
    EXPECT_EQ(block.simulator->Setup().CommonWordValue, 1u);
    EXPECT_EQ(block.irig->Setup().ReaderTrackMode, 1u);
    EXPECT_EQ(cards.LastSetupFile(0), Path("S.BOV"));
    // Stream 99 does not exist on this card, and both directions must refuse it by returning
    // false.
    EXPECT_FALSE(cards.SaveStreamSetupFile(99, Path("X.BOV")));
    EXPECT_FALSE(cards.LoadStreamSetupFile(99, Path("S.BOV")));
}

// A file that fails half-way used to leave the stream's records
// half-overwritten and was still recorded as the stream's setup.
TEST_F(StreamSetupFilesTest, AFailedLoadChangesNothingAndIsNotRecorded) {
    progcardclass& cards = Cards();
    StreamBlock& block = *cards.Stream(0);
    Mark(block, 1);
    ASSERT_TRUE(cards.SaveStreamSetupFile(0, Path("S.BOV")));
    const std::string full = Bytes(Path("S.BOV"));
    // Cut inside the simulator record: the decommutator section is whole.
    std::ofstream(Path("CUT.BOV"), std::ios::binary).write(full.data(), 262'397 + 1000);
    // Set after the save, so whatever name the save may have recorded cannot hide a change made by
    // the failed load.
    cards.LastSetupFile(0) = "BEFORE.BOV";
    Mark(block, 0);
    // A copy of the whole record lets memcmp catch a change in any byte, not just in the marked
    // fields. The cut comes after the decommutator section, so a loader that wrote each section
    // straight into the stream would fail here.
    const setup::DecomSetupRecord before = block.decom;
    EXPECT_FALSE(cards.LoadStreamSetupFile(0, Path("CUT.BOV")));
    EXPECT_EQ(std::memcmp(&block.decom, &before, sizeof(before)), 0);
    EXPECT_EQ(cards.LastSetupFile(0), "BEFORE.BOV");

    // The text holds a decommutator section and nothing for the other records. Its bGMode=YES
    // would turn the marked 0 into 1 if the import applied what it had read before failing.
    WriteText(Path("CUT.AOV"), "[DecomSetup_]\r\nFileVersion=3\r\nbGMode=YES\r\n");
    EXPECT_FALSE(cards.LoadStreamAsciiSetupFile(0, Path("CUT.AOV")));
    EXPECT_EQ(block.decom.bGMode, 0);
}

TEST_F(StreamSetupFilesTest, ExportThenImportGivesTheSameRecords) {
    progcardclass& cards = Cards();
    StreamBlock& block = *cards.Stream(0);
    Mark(block, 1);
    // Both copies are taken before the second Mark, since the import has to bring back these exact
    // bytes.
    const setup::DecomSetupRecord decom = block.decom;
    const setup::SimSetupRecord sim = block.simulator->Setup();
    ASSERT_TRUE(cards.SaveStreamAsciiSetupFile(0, Path("S.AOV")));
    Mark(block, 0);
    cards.LastSetupFile(0) = "KEPT.BOV";
    ASSERT_TRUE(cards.LoadStreamAsciiSetupFile(0, Path("S.AOV")));
    EXPECT_EQ(std::memcmp(&block.decom, &decom, sizeof(decom)), 0);
    EXPECT_EQ(std::memcmp(&block.simulator->Setup(), &sim, sizeof(sim)), 0);
    EXPECT_EQ(block.irig->Setup().ReaderTrackMode, 1u);
    EXPECT_EQ(cards.LastSetupFile(0), "KEPT.BOV");
}

TEST_F(StreamSetupFilesTest, UserWavesLoadForDynamicWordsThatUseThem) {
    progcardclass& cards = Cards();
    core::cards::progsimulatorclass& simulator = *cards.Stream(0)->simulator;
    setup::UserDefWaveRecord wave{};
    wave.NumWords = 2;
    wave.Values[0] = 77;
    setup::WriteUserDefWaveFile(Path("W.ORVNSimUserWave"), wave);
    // Word 1 uses the user wave form and word 2 does not, though both name the same file. After
    // the round trip word 1 keeps its name and samples, while word 2's name comes back empty.
    simulator.Setup().DynamicWords[1].WaveForm = setup::kSimMaxWaveForm;
    simulator.Setup().DynamicWords[2].WaveForm = 1;
    simulator.WaveFileNames()[1] = Path("W.ORVNSimUserWave");
    simulator.WaveFileNames()[2] = Path("W.ORVNSimUserWave");
    ASSERT_TRUE(cards.SaveStreamSetupFile(0, Path("S.BOV")));
    // Clearing the wave means the 2 words and the value 77 must come from the load, not from
    // memory.
    simulator.Waves()[1] = {};
    ASSERT_TRUE(cards.LoadStreamSetupFile(0, Path("S.BOV")));
    EXPECT_EQ(simulator.Waves()[1].NumWords, 2u);
    EXPECT_EQ(simulator.Waves()[1].Values[0], 77);
    EXPECT_EQ(simulator.WaveFileNames()[1], Path("W.ORVNSimUserWave"));
    EXPECT_EQ(simulator.WaveFileNames()[2], "");
}

}  // namespace
}  // namespace test
