// A stream's setup operations over the card client on the recording fake
// driver library, the live status the update thread takes for the setup
// windows, and the update thread's poll against the setup windows' edits,
// loads and file operations (also under ThreadSanitizer).

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CardClientFixture.h"
#include "common/FileDialogs.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "screens/setup/cardsetup/CardSetupState.h"
#include "screens/setup/decom/DecomSetupRules.h"
#include "screens/setup/streamcards/CardClientStreamCards.h"
#include "screens/setup/streamcards/SetupStatus.h"
#include "support/ScriptedPrompts.h"

namespace test {
namespace {

using screens::streamcards::CardClientStreamCards;

// Adds to the card client fixture the folder that setup files are saved in and the removal of the
// file dialog handler.
class StreamCardsTest : public CardClientTest {
  protected:
    void SetUp() override {
        CardClientTest::SetUp();
        std::filesystem::create_directories(root_ / "USER" / "SERVERFILES" / "DDBASE");
    }
    void TearDown() override {
        // The handler a test installs refers to its local variables, which are gone by now, so it
        // is dropped before the rest is taken down.
        common::SetFileDialogHandler({});
        CardClientTest::TearDown();
    }

    // One card: a Pell bit synchronizer on channel A, a daughter decommutator
    // with a Pell on channel B.
    core::cards::progcardclass& StartPellCard() {
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 4, 2);
        // The card has to be opened on the fake driver before Start builds the streams from it.
        Open(record);
        return Start();
    }

    std::string SetupFile(const std::string& name) const {
        return (root_ / "USER" / "SERVERFILES" / "DDBASE" / name).string();
    }
};

TEST_F(StreamCardsTest, DescribesTheStreamAndReachesItsDevices) {
    core::cards::progcardclass& cards = StartPellCard();
    // Index 1 is the card's second stream, the daughter on channel B.
    CardClientStreamCards daughter(cards, 1);
    const screens::streamcards::StreamDevices devices = daughter.Devices();
    EXPECT_TRUE(devices.daughter);
    EXPECT_TRUE(devices.bitsync);
    EXPECT_TRUE(devices.simulator);
    EXPECT_TRUE(devices.irig);
    EXPECT_FALSE(devices.wend);
    EXPECT_FALSE(devices.tarnCard);
    EXPECT_EQ(devices.bitsyncChannel, 2);
    EXPECT_EQ(devices.cardKind, 2);
    EXPECT_EQ(devices.setupKind, 2) << "channel B's daughter device: the driver's limits";

    // The two rates differ, so that a mix-up of the sources would show: source 4 gives the bit
    // synchronizer's rate and 5 the simulator's. Source 0 has no rate here and returns false.
    cards.Stream(1)->bitsync->Setup().BitRate = 3'000'000;
    cards.Stream(1)->simulator->Setup().SimBitRate = 700'000;
    std::int32_t rate = 0;
    EXPECT_TRUE(daughter.SourceBitRate(4, rate));
    EXPECT_EQ(rate, 3'000'000);
    EXPECT_TRUE(daughter.SourceBitRate(5, rate));
    EXPECT_EQ(rate, 700'000);
    EXPECT_FALSE(daughter.SourceBitRate(0, rate));

    daughter.SetTarnInputRouting(2);
    // The routing is kept per stream: setting it through the daughter leaves stream 0 at 0.
    EXPECT_EQ(cards.TarnInputRouting(1), 2);
    EXPECT_EQ(cards.TarnInputRouting(0), 0);

    // Set Defaults: every record, the simulator following the decommutator.
    daughter.Decom().WordsPerFrame = 40;
    // 40 and 12 both differ from the default of 256, so finding 256 in both records shows that
    // each was really reset.
    cards.Stream(1)->simulator->Setup().WordsPerMinorFrame = 12;
    daughter.SetSetupDefaults();
    EXPECT_EQ(daughter.Decom().WordsPerFrame, 256);
    EXPECT_EQ(cards.Stream(1)->simulator->Setup().WordsPerMinorFrame, 256u);
}

TEST_F(StreamCardsTest, SetupFilesRoundTripAndARefusedFileChangesNothing) {
    core::cards::progcardclass& cards = StartPellCard();
    CardClientStreamCards first(cards, 0);
    CardClientStreamCards second(cards, 1);
    first.Decom().WordsPerFrame = 123;
    ASSERT_TRUE(first.SaveSetupFile(SetupFile("A.BOV")));
    // A setup file is not tied to the stream that saved it: stream 1 takes over the 123 saved from
    // stream 0, and the file's name with it.
    ASSERT_TRUE(second.LoadSetupFile(SetupFile("A.BOV")));
    EXPECT_EQ(second.Decom().WordsPerFrame, 123);
    EXPECT_EQ(second.SetupFileName(), SetupFile("A.BOV"));
    ASSERT_TRUE(first.ExportAsciiSetupFile(SetupFile("A.AOV")));

    std::ofstream(SetupFile("BAD.BOV"), std::ios::binary) << "not a setup";
    // 77 is in neither file, so a refused load that had written part of a record, or reset it,
    // would be noticed.
    second.Decom().WordsPerFrame = 77;
    EXPECT_FALSE(second.LoadSetupFile(SetupFile("BAD.BOV")));
    EXPECT_FALSE(second.ImportAsciiSetupFile(SetupFile("MISSING.AOV")));
    EXPECT_EQ(second.Decom().WordsPerFrame, 77);
    // The name must change after a successful load only; otherwise it would point to a file whose
    // contents are not in use.
    EXPECT_EQ(second.SetupFileName(), SetupFile("A.BOV"));
    ASSERT_TRUE(second.ImportAsciiSetupFile(SetupFile("A.AOV")));
    EXPECT_EQ(second.Decom().WordsPerFrame, 123);
}

TEST_F(StreamCardsTest, TheSetupStatusIsTheStreamsLiveStatus) {
    core::cards::progcardclass& cards = StartPellCard();
    core::cards::StreamBlock& block = *cards.Stream(1);
    // The live fields are written directly, with no poll in between, so the snapshot can be
    // checked against known numbers.
    block.decom.NumSubframes = 16;
    block.live.minorLock = 2;
    block.live.majorLock = 0;
    block.live.lockDetail = 1;
    block.live.lockExtra = 1;
    block.live.bitRate = 4'000'000;
    screens::streamcards::SetupStatusSnapshots snapshots{};
    // One call fills the snapshots of the streams present; the index is the stream's number.
    screens::streamcards::ComputeSetupStatus(cards, snapshots);
    const screens::streamcards::SetupStatusSnapshot& status = snapshots[1];
    EXPECT_EQ(status.minorPerMajor, 16);
    EXPECT_EQ(status.minorLock, 2);
    EXPECT_EQ(status.majorLock, 0);
    EXPECT_TRUE(status.clockValid);
    EXPECT_TRUE(status.polarityInverted);
    EXPECT_EQ(status.bitRate, 4'000'000u);
    EXPECT_TRUE(status.hasBitsync);
    EXPECT_EQ(status.bitsyncState, block.bitsync->LastStatus());
    EXPECT_EQ(snapshots[2].minorPerMajor, 1) << "no stream: left alone";
}

// The update thread's tick (its turn, the poll, the setup status) against a
// setup window's edits, loads and file operations on the test's thread.
TEST_F(StreamCardsTest, TheUpdateThreadsPollAndTheSetupWindowsEditsTakeTurns) {
    core::cards::progcardclass& cards = StartPellCard();
    common::CommandTurn periodicTurn;
    CardClientStreamCards stream(cards, 0);
    screens::test::ScriptedPrompts prompts;
    screens::decom::DecomPageEnvironment environment;
    // The page rules, the setup window and the update thread must share this one turn. With
    // separate ones, an edit could run in the middle of a poll.
    environment.periodicTurn = &periodicTurn;
    environment.prompts = &prompts;
    screens::decom::DecomSetupRules rules(stream, environment);
    screens::cardsetup::CardSetupEnvironment windowEnvironment;
    windowEnvironment.periodicTurn = &periodicTurn;
    screens::cardsetup::CardSetupState window(stream, windowEnvironment);
    std::string chosen = SetupFile("TURNS.BOV");
    // Saving and recalling get the same name, so each recall reads the file that the save just
    // before it wrote.
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) -> std::optional<std::string> { return chosen; });

    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    screens::streamcards::SetupStatusSnapshots snapshots{};
    // From here to the join nothing may leave the test early, as a failing ASSERT would:
    // destroying a thread that is still joinable ends the program.
    std::thread update([&] {
        while (!stop.load()) {
            // The thread does not wait for the turn. If a setup operation holds it, the loop
            // starts over and looks at the stop flag again. Once taken, the turn is held until the
            // end of the pass, over the poll and the status.
            const std::unique_lock<std::mutex> turn = periodicTurn.TryTurn();
            if (!turn.owns_lock()) continue;
            // The snapshots need no lock of their own, since nothing but this thread touches them
            // while it runs.
            cards.PollCardStatusThen(
                true, [&] { screens::streamcards::ComputeSetupStatus(cards, snapshots); });
            ticks.fetch_add(1);
        }
    });
    for (int round = 0; round < 20; ++round) {
        // The remainder keeps the tolerance within 0 to 15 over the twenty rounds.
        rules.ChooseSyncTolerance(round % 16);
        // The count rises by one a round, from 100 to 119, the value expected after the last
        // round.
        prompts.numbers = {{screens::panels::SetupPrompts::Answer::Taken, 100 + round}};
        rules.EditWordsPerFrame();
        rules.Refresh();
        rules.LoadDecom();
        window.SaveAs();
        window.Recall();
    }
    // The flag must be set before the join, or the join would never return. After it, the stream
    // can be read without taking the turn.
    stop.store(true);
    update.join();
    // At least one pass must have got the turn; otherwise the test would have shown nothing about
    // the two sides together.
    EXPECT_GT(ticks.load(), 0);
    EXPECT_EQ(stream.Decom().WordsPerFrame, 119);
    EXPECT_EQ(stream.SetupFileName(), chosen);
    EXPECT_TRUE(cards.Stream(0)->threadRunning);
}

}  // namespace
}  // namespace test
