// The attach and detach in this process: the simulation file and the marker
// files decide the mode, the cards served and their stream numbers; the
// detach leaves no card, output or thread behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <thread>

#include "AttachFixture.h"
#include "driver/card/SharedMemOutput.h"
#include "support/PlainFormat.h"
#include "support/ThreadCount.h"

namespace driver::test {
namespace {

// This and the next two texts are matched against whole log entries, so spacing counts, including
// the double space after each arrow.
constexpr char kSimulationLine[] = "SIMULATION MODE ->  HARDWARE WRITES NOT MADE, JUST SIMULATED";
constexpr char kDebugLine[] = "DEBUG LOGGING MODE ->  HARDWARE WRITES WILL BE LOGGED";
constexpr char kSharedMemLine[] =
    "SHARED MEMORY OUTPUT MODE ->  DATA OUTPUTS THROUGH SHARED MEMORY AS WELL AS NORMAL MODE";

// Gives the stream numbers 0 to count - 1, the result when streams are numbered without a gap: 3
// gives 0, 1, 2, and 0 gives an empty list.
std::vector<int> Sequence(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

using ::test::StartedThreads;

TEST_F(AttachTest, SimulationFileDecidesTheCardsAndTheirStreams) {
    // A file that is present but names no usable count (0, absent, unreadable or negative) gives 2
    // cards, while a missing file gives none and leaves simulation off. From 1 to 8 the count is
    // taken as it is. Above that 8 cards are served and the cut is logged.
    const struct {
        const char* name;
        const char* file;  // null: no simulation file
        int cards;
        bool clampLogged;
    } cases[] = {
        {"no file", nullptr, 0, false},
        {"count 0", "[SIMULATED STREAM INFO]\nNumSimulatedCards=0\n", 2, false},
        {"count absent", "[SIMULATED STREAM INFO]\nOther=5\n", 2, false},
        {"count unreadable", "[SIMULATED STREAM INFO]\nNumSimulatedCards=two\n", 2, false},
        {"count negative", "[SIMULATED STREAM INFO]\nNumSimulatedCards=-3\n", 2, false},
        {"count 1", "[SIMULATED STREAM INFO]\nNumSimulatedCards=1\n", 1, false},
        {"count 8", "[SIMULATED STREAM INFO]\nNumSimulatedCards=8\n", 8, false},
        {"count 16", "[SIMULATED STREAM INFO]\nNumSimulatedCards=16\n", 8, true},
        {"count 40", "[SIMULATED STREAM INFO]\nNumSimulatedCards=40\n", 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the row before, so that each row sees its own file or none.
        std::filesystem::remove_all(Path("SYSTEM"));
        if (c.file != nullptr) WriteSimulationFile(c.file);
        // The log keeps growing over the rows, so this mark limits the counting below to what this
        // attach wrote.
        const int logEntriesBefore = static_cast<int>(Log().size());

        Attach();
        EXPECT_EQ(gSimulateMode.load(), c.file != nullptr);
        EXPECT_EQ(gNumCards.load(), c.cards);
        for (int i = 0; i < kMaxCards; ++i) {
            // Cards fill the slots from 0 without a gap and the slots after them stay null. The
            // check is fatal because the next lines use the pointer.
            ASSERT_EQ(CardAt(i) != nullptr, i < c.cards) << "slot " << i;
            if (i >= c.cards) continue;
            EXPECT_FALSE(CardAt(i)->HasTwoChannels());
            EXPECT_EQ(CardAt(i)->Channel(1), nullptr) << "a simulated card has channel A only";
            EXPECT_EQ(CardAt(i)->ChannelType(0), "ORVA");
        }
        EXPECT_EQ(Streams(), Sequence(c.cards));

        const std::vector<LogEntry> log = Log();
        int simulationLines = 0, totalLines = 0, clampLines = 0;
        for (std::size_t i = static_cast<std::size_t>(logEntriesBefore); i < log.size(); ++i) {
            // Each comparison yields 0 or 1, so the sums count matching entries and a line logged
            // twice fails the test.
            simulationLines += log[i].text == kSimulationLine;
            totalLines += log[i].text == "  Total Orvane Cards " + std::to_string(c.cards);
            // A partial match, because the whole entry also holds text around this phrase.
            clampLines += log[i].text.find("cards served, using 8") != std::string::npos;
        }
        EXPECT_EQ(simulationLines, c.file != nullptr ? 1 : 0);
        EXPECT_EQ(totalLines, 1);
        EXPECT_EQ(clampLines, c.clampLogged ? 1 : 0);

        // Detaching inside the loop returns the count and all slots to empty, which is what the
        // next row's attach starts from.
        Detach();
        EXPECT_EQ(gNumCards.load(), 0);
        for (int i = 0; i < kMaxCards; ++i) EXPECT_EQ(CardAt(i), nullptr);
    }
}

// The reader alone keeps the count within 0 to 16: 17 becomes 16 and -1 becomes 0. The limit of 8
// cards and the default of 2 are not applied here but later in the attach, so a file asking for 16
// reads as 16 and ends as 8 cards.
TEST_F(AttachTest, SimulatedCountIsReadAndBounded) {
    const struct {
        const char* text;
        std::int32_t count;
    } cases[] = {
        {"[SIMULATED STREAM INFO]\nNumSimulatedCards=3\n", 3},
        {"[SIMULATED STREAM INFO]\nNumSimulatedCards=16\n", 16},
        {"[SIMULATED STREAM INFO]\nNumSimulatedCards=17\n", 16},
        {"[SIMULATED STREAM INFO]\nNumSimulatedCards=-1\n", 0},
        {"[OTHER]\nNumSimulatedCards=3\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        WriteSimulationFile(c.text);
        EXPECT_EQ(ReadSimulatedCardCount(SimulationFilePath()), c.count) << c.text;
    }
    std::filesystem::remove_all(Path("SYSTEM"));
    // A missing file reads as 0, the same as a missing section. The attach treats the two
    // differently, no cards against two, so this result alone cannot tell it whether to simulate.
    EXPECT_EQ(ReadSimulatedCardCount(SimulationFilePath()), 0) << "no file";
}

// Channels are numbered card by card, channel A before B, and numbering stops
// at the eighth stream.
TEST_F(AttachTest, RealCardsNumberPresentChannelsUpToEightStreams) {
    // In the first row the two-channel card takes streams 0 and 1 and the next card takes 2. In
    // the second, seven cards take 0 to 6, channel A of the eighth takes 7, and its channel B gets
    // -1: the channel is present but has no stream.
    const struct {
        const char* name;
        std::string cards;
        std::vector<int> streams;
    } cases[] = {
        {"two-channel card first", "[card]\nchannels = 2\n[card]\n", {0, 1, 2}},
        {"seven one-channel cards, then a two-channel card",
         [] {
             std::string text;
             for (int i = 0; i < 7; ++i) text += "[card]\n";
             return text + "[card]\nchannels = 2\n";
         }(),
         {0, 1, 2, 3, 4, 5, 6, 7, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cards(c.cards);
        Attach();
        EXPECT_FALSE(gSimulateMode.load());
        EXPECT_EQ(Streams(), c.streams);
        EXPECT_TRUE(Library().plugInRegistered);
        // A count of exactly 1 works without a starting mark because the rows end with different
        // totals, 2 cards and then 8.
        EXPECT_EQ(LogCount("  Total Orvane Cards " + std::to_string(gNumCards.load())), 1);
        Detach();
        // Checked after the detach of each row, so a registration or plug-in left over is blamed
        // on the row that leaked it.
        EXPECT_EQ(standIn_->liveCount(kVcardLiveRegistrations), 0u) << "every card closed";
        EXPECT_EQ(standIn_->liveCount(kVcardLivePlugIns), 0u) << "the plug-in closed";
    }
}

TEST_F(AttachTest, CardReportDescribesEveryCard) {
    // The first card sets its interrupt and the second does not, so the report shows 5 for one and
    // 11 for the other. The report numbers cards and channels from 1, while CardAt and Channel
    // count from 0.
    Cards("[card]\nchannels = 2\ninterrupt = 5\n[card]\n");
    Attach();
    const std::vector<std::string> expected = {
        std::string(48, '^'),
        "Done Counting Cards on ATTACH.  Cards Found Are:",
        "  Total Orvane Cards 2",
        "--   Orvane card info found for card 1 -------",
        "  Interrupt used is 5",
        "  Num Channels used is 2",
        "   Signature for channel 1 is ORVA",
        "      Firmware Version = 0040",
        "      Premod Filters = ",
        "         Filter 1 : 0.0 kHz",
        "      Min Deviation = 0.0 kHz",
        "      Max Deviation = 0.0 kHz",
        "     Daughter Card Model NONE",
        "   Signature for channel 2 is ORVA",
        "      Firmware Version = 0040",
        "      Premod Filters = ",
        "         Filter 1 : 0.0 kHz",
        "      Min Deviation = 0.0 kHz",
        "      Max Deviation = 0.0 kHz",
        "     Daughter Card Model NONE",
        "--   Orvane card info found for card 2 -------",
        "  Interrupt used is 11",
        "  Num Channels used is 1",
        "   Signature for channel 1 is ORVA",
        "      Firmware Version = 0040",
        "      Premod Filters = ",
        "         Filter 1 : 0.0 kHz",
        "      Min Deviation = 0.0 kHz",
        "      Max Deviation = 0.0 kHz",
        "     Daughter Card Model NONE",
        "---------------------------------",
        "---------------------------------",
    };
    std::vector<std::string> report;
    for (const LogEntry& entry : Log()) {
        // Starting over at each line of 48 carets drops what was logged before the report, and
        // keeps the last report should there be several.
        if (entry.text == expected.front()) report.clear();
        report.push_back(entry.text);
    }
    // Must come before the resize, which would fill a short report with empty strings and hide how
    // much was really logged.
    ASSERT_GE(report.size(), expected.size());
    // Cuts off what the attach logged after the report, so the comparison covers the report alone.
    report.resize(expected.size());
    EXPECT_EQ(report, expected);
}

// The flag and its log line are separate columns because they can differ: a debug marker in
// simulation mode sets the flag but logs no line. The place of the marker matters, since the debug
// file counts in the configuration folder and not in the root, while its letter case does not.
TEST_F(AttachTest, MarkerFilesSwitchTheModes) {
    const struct {
        const char* name;
        bool simulation;
        const char* marker;
        bool debug, sharedMem, dmaOff;
        bool debugLine, sharedMemLine;
    } cases[] = {
        {"debug, hardware", false, "SYSTEM/HARDWARECONFIGURATION/debugorva.txt", true, false, false,
         true, false},
        {"debug, simulation: no line", true, "SYSTEM/HARDWARECONFIGURATION/debugorva.txt", true,
         false, false, false, false},
        {"debug marker in the root does not count", false, "debugorva.txt", false, false, false,
         false, false},
        {"shared memory, simulation", true, "EnableOrvaneSharedMemMode.txt", false, true, false,
         false, true},
        {"shared memory, hardware", false, "EnableOrvaneSharedMemMode.txt", false, true, false,
         false, true},
        {"DMA off", false, "ForceOrvaneDMAModeOff.txt", false, false, true, false, false},
        {"marker name in another case", false, "forceorvanedmamodeoff.TXT", false, false, true,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("SYSTEM"));
        // Removes markers left in the root by the row before. Files ending in .Log are spared,
        // because the counts below rely on a log that carries on over the rows.
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            if (entry.path().extension() != ".Log") std::filesystem::remove_all(entry.path());
        if (c.simulation) WriteSimulationFile("[SIMULATED STREAM INFO]\nNumSimulatedCards=1\n");
        WriteFile(c.marker, "");
        Cards("[card]\n");
        // Both counts are taken before the attach and subtracted afterwards, since earlier rows
        // may have logged the same line.
        const int debugBefore = LogCount(kDebugLine);
        const int sharedBefore = LogCount(kSharedMemLine);

        Attach();
        EXPECT_EQ(gDebugLogging.load(), c.debug);
        EXPECT_EQ(gSharedMemOutput.load(), c.sharedMem);
        EXPECT_EQ(gForceDmaOff.load(), c.dmaOff);
        // The global flag is not enough: it has to reach the card object made during the attach.
        EXPECT_EQ(CardAt(0)->NoDma(), c.dmaOff);
        EXPECT_EQ(LogCount(kDebugLine) - debugBefore, c.debugLine ? 1 : 0);
        EXPECT_EQ(LogCount(kSharedMemLine) - sharedBefore, c.sharedMemLine ? 1 : 0);
        // The output of stream 0 exists in shared memory mode alone, with simulated and real cards
        // alike, and is gone after the detach.
        EXPECT_EQ(SharedMemOutput(0) != nullptr, c.sharedMem);
        Detach();
        EXPECT_EQ(SharedMemOutput(0), nullptr) << "outputs freed at detach";
        // Put back by hand so that the next row does not begin with the debug flag of this one.
        gDebugLogging = false;
    }
}

// The warning and its two tones come before any card is made, in simulation too.
TEST_F(AttachTest, DmaOffWarnsBeforeTheCards) {
    WriteSimulationFile("[SIMULATED STREAM INFO]\nNumSimulatedCards=1\n");
    WriteFile("ForceOrvaneDMAModeOff.txt", "");
    Attach();
    const std::vector<LogEntry> log = Log();
    // The size of the log stands for not found, as no entry has that index. The check after the
    // loop uses it to make sure the warning was logged at all.
    std::size_t warning = log.size(), simulation = log.size();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].text.find("You have set the flag to disable DMA transfers.") !=
            std::string::npos)
            warning = i;
        if (log[i].text == kSimulationLine) simulation = i;
    }
    ASSERT_LT(warning, log.size());
    EXPECT_LT(warning, simulation);
    const std::string& entry = log[warning].text;
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // entry begins with a line break and the dashed line.
    EXPECT_EQ(entry.rfind("\r\n-------------------------------------------\r\n", 0), 0u);
    // The warning names the full path of the marker, so the operator can see which file to remove.
    EXPECT_NE(entry.find("you must remove the file " + Path("ForceOrvaneDMAModeOff.txt") +
                         "\r\n\r\nIt is assumed"),
              std::string::npos);
    EXPECT_NE(entry.find("ramifications (like losing data).\r\n"), std::string::npos);
    // The whole record is compared: the 800 tone comes before the 700 one, and any further beep
    // would fail the test.
    const std::vector<platform::BeepRecord> expected = {{800, 50}, {700, 50}};
    EXPECT_EQ(platform::RecordedBeeps(), expected);
}

// A card in DOS mode: the operator is told to reboot, no card object is made,
// and every guarded call answers 30 whatever card it names.
TEST_F(AttachTest, CardInDosModeStopsTheAttach) {
    Cards("[card]\nbridge-eeprom = 10=0xFFFF 11=0x800A 12=4\n");
    Attach();
    EXPECT_TRUE(gNeedsReboot.load());
    // The card is counted although its slot stays empty. Code that walks the slots up to gNumCards
    // therefore has to expect a null card in this state.
    EXPECT_EQ(gNumCards.load(), 1);
    EXPECT_EQ(CardAt(0), nullptr);
    const std::vector<platform::UnattendedBox> boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Need to Reboot");
    EXPECT_EQ(boxes[0].text,
              "Found a card with a problem (probably in DOS mode).  See Error Log\r\n"
              "You Need to REBOOT the PC");
    EXPECT_EQ(LogCount(std::string(48, '^')), 0) << "no card report";

    // Set by hand because the attach alone does not open the API for callers, and the answer
    // wanted here is the one about the reboot.
    gApiOpened = true;
    // Starts at a value that is no expected answer, so a call that leaves the code unwritten is
    // noticed.
    std::int32_t code = -1;
    // Card 0 was counted, while 99 and -1 name no card. All three get the same answer, which shows
    // that the reboot state is checked before the card number.
    for (std::int32_t card : {0, 99, -1}) {
        EXPECT_FALSE(CheckCardArg(card, &code));
        EXPECT_EQ(code, kStatusNeedsReboot) << card;
    }
}

// EEPROM words that fit no mode are logged, but the card is still served.
TEST_F(AttachTest, CardOfUndeterminedModeIsServed) {
    Cards("[card]\nbridge-eeprom = 10=0x1234 11=8 12=0\n");
    Attach();
    EXPECT_FALSE(gNeedsReboot.load());
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
    // The problem is reported in the log alone: no message box appears and no reboot is asked for,
    // unlike for a card in DOS mode.
    EXPECT_TRUE(Logged(" Can't determine Mode (Flat or Page) of Card, Check Error Logs", 1));
    ASSERT_NE(CardAt(0), nullptr);
    gApiOpened = true;
    std::int32_t code = -1;
    // With no reboot pending, the same guard lets the card through and writes kStatusOk over the
    // -1.
    EXPECT_TRUE(CheckCardArg(0, &code));
    EXPECT_EQ(code, kStatusOk);
}

// A channel whose card keeps interrupting while the library goes: the detach
// joins the card's interrupt thread and releases every kernel object.
TEST_F(AttachTest, DetachJoinsTheInterruptThreads) {
    std::thread([] {}).join();  // the sanitizer's own thread, before counting
    // Taken before the attach, so the threads counted later are those started since this point.
    const StartedThreads started;
    Cards("[card]\nchannels = 2\n[card]\n");
    Attach();
    for (int card = 0; card < 2; ++card) {
        decomchannelclass& channel = *CardAt(card)->Channel(0);
        // The frame layout is set before the start, which loads this setup into the card.
        channel.Setup().WordsPerFrame = 16;
        channel.Setup().FramesPerInterrupt = 4;
        ASSERT_TRUE(CardAt(card)->LoadSetupAndStart(0));
    }
    // Both wait threads must be blocked in the kernel before the block is injected, one pending
    // wait for each card.
    ASSERT_TRUE(Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == 2; }));
    // The block is as long as the transfer the channel worked out from its setup, so one injection
    // makes one complete block. An empty one would prove nothing, hence the fatal check.
    const std::vector<std::uint8_t> block(CardAt(0)->Channel(0)->TransferSize().bytes, 0x5A);
    ASSERT_FALSE(block.empty());
    ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), static_cast<std::uint32_t>(block.size())),
              1);
    // Just the first card gets a block. The detach thus meets one thread that has handled an
    // interrupt and one that has waited since its start, and must end both.
    ASSERT_TRUE(Eventually([&] { return ::test::BlocksMoved(*CardAt(0)->Channel(0)) == 1; }));
    // Shows that threads really were running; otherwise the count of 0 after the detach would mean
    // nothing.
    EXPECT_GT(started.Count(), 0u);

    Detach();
    // Counted at once and without polling: the detach has to wait for its threads to end, not
    // merely tell them to stop.
    EXPECT_EQ(started.Count(), 0u) << "an interrupt thread was left running";
    // These counts are also exact straight after the detach. Waits, enabled interrupts,
    // registrations and DMA locks are counted apart, so a failure shows which kind of object was
    // left behind.
    EXPECT_EQ(standIn_->liveCount(kVcardLivePendingWaits), 0u);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveRegistrations), 0u);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 0u);
    EXPECT_EQ(LogCount("DllDetatch Success"), 1);
}

}  // namespace
}  // namespace driver::test
