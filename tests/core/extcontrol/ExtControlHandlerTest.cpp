/*
 * Drives a controller's command handler through its shared block, against a recording fake driver,
 * and checks both the acknowledgement and what the command touched. Three streams with different
 * devices are opened before each test, so the same command can be right for one stream and refused
 * on another. A test fills the block, sends a command, then compares the driver calls, the log,
 * the page refreshes and the stream's stored records with what it expects. A refused command must
 * leave all but the acknowledgement and the log as they were. Clearing the recorded calls just
 * before a send ties what follows to that one command.
 */
#include <climits>
#include <cstddef>
#include <cstring>

#include "ExtControlFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/WendAdapter.h"
#include "core/extcontrol/ExtControlHandler.h"

namespace test {
namespace {

using namespace core::extcontrol;

// Streams are numbered across the cards in channel order: card 1 has two channels and takes 0 and
// 1, card 2 has one and takes 2. The number is also the Stream value a test puts in the block.
constexpr int kWendStream = 0;     // card 1, channel A: a Wend
constexpr int kBareStream = 1;     // card 1, channel B: no daughter device
constexpr int kBitsyncStream = 2;  // card 2: a bit synchronizer

class ExtControlHandlerTest : public ExtControlTest {
  protected:
    // The order matters: the open record is filled before Open, the client starts after it, and
    // MakeHandler comes last because it dereferences cards_.
    void SetUp() override {
        ExtControlTest::SetUp();
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 5, 0);
        SetCard(record, 1, false, 4);
        Open(record);
        cards_ = &Start();
        ASSERT_EQ(cards_->StreamCount(), 3);
        // The readers capture the fixture, not values, so a test can change appState_ or
        // ownedStream_ after the handler is built and the next command sees it.
        MakeHandler([this] { return appState_; },
                    [this](int stream, SetupPage page) {
                        refreshed_.push_back({stream, page});
                    },
                    [this](int stream) { return stream == ownedStream_; });
    }

    // The stream's records, to see that a refused command changed nothing.
    std::vector<std::uint8_t> StreamRecords(int stream) const {
        // Flattens the decommutator record and then the setup of each device the stream has,
        // skipping null adapters. Two results compare meaningfully only for the same stream, since
        // the devices decide the length and the layout.
        const core::cards::StreamBlock& block = *cards_->Stream(stream);
        std::vector<std::uint8_t> bytes(sizeof(block.decom));
        std::memcpy(bytes.data(), &block.decom, sizeof(block.decom));
        auto append = [&](const auto& record) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
            bytes.insert(bytes.end(), p, p + sizeof(record));
        };
        if (block.bitsync) append(block.bitsync->Setup());
        if (block.wend) append(block.wend->Setup());
        if (block.irig) append(block.irig->Setup());
        return bytes;
    }

    std::int32_t appState_ = core::app::kAppRunning;
    // No real stream has number -1, so nothing is owned by default. A command sent to stream -1
    // would match it, yet must still get kAckBadStream, so the stream number has to be judged
    // ahead of ownership.
    int ownedStream_ = -1;  // the stream the BERT window owns, if any
    // Pages in the order the handler asked for them. Tests compare the whole list, so an extra,
    // missing or reordered refresh fails.
    std::vector<std::pair<int, SetupPage>> refreshed_;
};

TEST_F(ExtControlHandlerTest, RefusalsGetTheirAcknowledgementAndRunNothing) {
    struct Case {
        int stream;
        std::int32_t cmd;
        std::int32_t ack;
    };
    // Each row has one thing wrong. The bad streams carry valid commands; the bad commands go to
    // existing streams and are either outside 1 to 16 or meant for a device that stream lacks.
    const Case cases[] = {
        {-1, kCmdReadDecom, kAckBadStream},
        {INT_MIN, kCmdLoadDecom, kAckBadStream},
        {3, kCmdReadDecom, kAckBadStream},  // one past the last
        {8, kCmdReadDecom, kAckBadStream},
        {kBareStream, 0, kAckBadCommand},
        {kBareStream, 17, kAckBadCommand},
        {kBareStream, -1, kAckBadCommand},
        {kBareStream, INT_MIN, kAckBadCommand},
        {kBareStream, kCmdLoadBitsync, kAckBadCommand},
        {kBareStream, kCmdReadBitsync, kAckBadCommand},
        {kBareStream, kCmdWriteBitsync, kAckBadCommand},
        {kBareStream, kCmdLoadWend, kAckBadCommand},
        {kBareStream, kCmdReadWend, kAckBadCommand},
        {kBareStream, kCmdWriteWend, kAckBadCommand},
        {kWendStream, kCmdWriteBitsync, kAckBadCommand},
        {kBitsyncStream, kCmdWriteWend, kAckBadCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stream " + std::to_string(c.stream) + " cmd " + std::to_string(c.cmd));
        ClearCalls();
        EXPECT_EQ(Send(c.stream, c.cmd), c.ack);
        EXPECT_TRUE(NewCalls().empty());
    }
    // Checked once after the loop, as neither list is cleared between rows: a single refresh or
    // hook event from any refusal would show here.
    EXPECT_TRUE(refreshed_.empty());
    EXPECT_TRUE(hooks_.events.empty());
}

TEST_F(ExtControlHandlerTest, EachCommandLogsOneLineWithItsAcknowledgement) {
    Send(kWendStream, kCmdReadWend);
    // A refused command is logged too, with the stream and command exactly as sent, even when the
    // stream does not exist.
    Send(-3, 9);
    const auto lines = LogStarting("Got Ext Ctrl Cmd : ");
    ASSERT_EQ(lines.size(), 2u);
    // The whole text is compared, so the two blanks at the end are part of the expected line.
    EXPECT_EQ(lines[0].text, "Got Ext Ctrl Cmd : Stream 0  Cmd 12  CmdAck 1  ");
    EXPECT_EQ(lines[1].text, "Got Ext Ctrl Cmd : Stream -3  Cmd 9  CmdAck 4  ");
}

TEST_F(ExtControlHandlerTest, WithAProjectLoadedOnlyTheDecomWriteIsRefused) {
    appState_ = core::app::kAppProjectLoaded;
    // The read fills the block with the stream's own valid record, so the write that follows can
    // be refused only for the application's state.
    ASSERT_EQ(Send(kBitsyncStream, kCmdReadDecom), kAckAccepted);
    EXPECT_EQ(Send(kBitsyncStream, kCmdWriteDecom), kAckProjectLoaded);
    // Checks come first: a bad record is reported as such.
    block_->Decom.WordsPerFrame = 0;
    EXPECT_EQ(Send(kBitsyncStream, kCmdWriteDecom), kAckInvalidSetup);
    ClearCalls();
    // The block still holds the record with no words. The load is accepted all the same, because
    // it runs the record the stream already has and not the one in the block.
    EXPECT_EQ(Send(kBitsyncStream, kCmdLoadDecom), kAckAccepted);
    EXPECT_FALSE(NewCalls().empty());
    block_->Irig = cards_->Stream(kBitsyncStream)->irig->Setup();
    EXPECT_EQ(Send(kBitsyncStream, kCmdWriteIrig), kAckAccepted);
}

// The BERT window's thread owns its stream's records while it lives: a
// controller neither reads nor writes them, nor runs the stream.
TEST_F(ExtControlHandlerTest, EveryCommandOnAStreamTheBertWindowOwnsIsRefused) {
    ownedStream_ = kBitsyncStream;
    // Valid records in the block leave ownership as the only ground for refusing the write
    // commands.
    block_->Decom = cards_->Stream(kBitsyncStream)->decom;
    block_->Bitsync = cards_->Stream(kBitsyncStream)->bitsync->Setup();
    block_->Irig = cards_->Stream(kBitsyncStream)->irig->Setup();
    const std::vector<std::uint8_t> records = StreamRecords(kBitsyncStream);
    const auto sent = std::make_unique<ExtControlBlock>(*block_);
    for (std::int32_t cmd = kFirstCmd; cmd <= kLastCmd; ++cmd) {
        // This stream has no Wend, so these three are refused as bad commands whoever owns the
        // stream.
        if (cmd == kCmdLoadWend || cmd == kCmdReadWend || cmd == kCmdWriteWend) continue;
        SCOPED_TRACE("cmd " + std::to_string(cmd));
        ClearCalls();
        EXPECT_EQ(Send(kBitsyncStream, cmd), kAckStreamInBertMode);
        EXPECT_TRUE(NewCalls().empty());
    }
    EXPECT_EQ(StreamRecords(kBitsyncStream), records);
    // The comparison starts at Decom because Send itself rewrites the stream, command and
    // acknowledgement fields ahead of it.
    EXPECT_EQ(std::memcmp(&block_->Decom, &sent->Decom,
                          sizeof(ExtControlBlock) - offsetof(ExtControlBlock, Decom)),
              0)
        << "nothing read into the block";
    EXPECT_TRUE(refreshed_.empty());
    // Commands 1 to 16 less the three Wend ones leave 13, each logging one refusal.
    EXPECT_EQ(LogStarting("Ext Ctrl Cmd refused : Stream 2 is in BERT mode").size(), 13u);
    EXPECT_EQ(Send(kBareStream, kCmdReadDecom), kAckAccepted) << "the other streams run";
}

TEST_F(ExtControlHandlerTest, InvalidRecordsAreRefusedAndChangeNothing) {
    // Taken from the running adapter, so that model + 1 in the table below is a mismatch whatever
    // model the fake reports.
    const std::uint32_t model = cards_->Stream(kBitsyncStream)->bitsync->Model();
    struct Case {
        const char* name;
        int stream;
        std::int32_t cmd;
        std::function<void(ExtControlBlock&)> spoil;
    };
    // Several values sit just past a limit whose last good value is accepted in the read-back
    // test: a bit-sync rate of 100,000,000 against 99,999,999, and a Wend output code of 19
    // against 18.
    const Case cases[] = {
        {"no words", kBitsyncStream, kCmdWriteDecom, [](auto& b) { b.Decom.WordsPerFrame = 0; }},
        {"too many words", kBitsyncStream, kCmdWriteDecom,
         [](auto& b) { b.Decom.WordsPerFrame = 16384; }},
        {"sync text without its zero", kBitsyncStream, kCmdWriteDecom,
         [](auto& b) { std::memset(b.Decom.Fsp, '1', sizeof b.Decom.Fsp); }},
        {"damaged direction", kBitsyncStream, kCmdWriteDecom,
         [](auto& b) { b.Decom.SubframeDirection = 7; }},
        {"bit-sync model", kBitsyncStream, kCmdWriteBitsync,
         [model](auto& b) { b.Bitsync.Model = model + 1; }},
        {"bit-sync input", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.InputSource = 12; }},
        {"bit-sync input code", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.InputCode = 0xFFFFFFFF; }},
        {"bit-sync output code", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.OutputCode = 19; }},
        {"bit-sync bandwidth", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.LoopBandwidth = 8; }},
        {"bit-sync negative bandwidth", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.LoopBandwidth = -1; }},
        {"bit-sync rate", kBitsyncStream, kCmdWriteBitsync, [](auto& b) { b.Bitsync.BitRate = 0; }},
        {"bit-sync rate of nine digits", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.BitRate = 100'000'000; }},
        {"bit-sync rate all bits set", kBitsyncStream, kCmdWriteBitsync,
         [](auto& b) { b.Bitsync.BitRate = 0xFFFFFFFF; }},
        {"IRIG format", kBitsyncStream, kCmdWriteIrig, [](auto& b) { b.Irig.SourceFormat = 3; }},
        {"IRIG generator", kBitsyncStream, kCmdWriteIrig,
         [](auto& b) { b.Irig.GeneratorFormat = 0xFFFFFFFF; }},
        {"IRIG track mode", kBitsyncStream, kCmdWriteIrig,
         [](auto& b) { b.Irig.GeneratorTrackMode = 3; }},
        {"Wend rate", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.BitRate = 29'999; }},
        {"Wend rate for PCM FM", kWendStream, kCmdWriteWend,
         [](auto& b) { b.Wend.BitRate = 23'000'000; }},
        {"Wend demodulation", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.DemodType = 2; }},
        {"Wend FM index", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.FmDemodIndex = 16; }},
        {"Wend bandwidth", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.BitsyncLoopBw = 9; }},
        {"Wend input code", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.InputCode = 32; }},
        {"Wend output code", kWendStream, kCmdWriteWend, [](auto& b) { b.Wend.OutputCode = 19; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid record of the stream's own, then one field spoilt.
        for (std::int32_t read : {kCmdReadDecom, kCmdReadIrig}) ASSERT_EQ(Send(c.stream, read), 1);
        // The table uses only the Wend and bit-sync streams, so any stream other than the Wend one
        // can be read as a bit synchronizer.
        ASSERT_EQ(Send(c.stream, c.stream == kWendStream ? kCmdReadWend : kCmdReadBitsync), 1);
        c.spoil(*block_);
        const auto before = StreamRecords(c.stream);
        ClearCalls();
        EXPECT_EQ(Send(c.stream, c.cmd), kAckInvalidSetup);
        EXPECT_TRUE(NewCalls().empty());
        EXPECT_TRUE(StreamRecords(c.stream) == before);  // no 256 KB dump on failure
    }
    EXPECT_TRUE(refreshed_.empty());
    // One line for each case: no refusal goes unlogged or is logged twice, and the valid reads add
    // none.
    EXPECT_EQ(LogStarting("Ext Ctrl setup refused : ").size(), std::size(cases));
}

// In major frame mode the stream's load takes the frames per interrupt from
// the subframe count: that is the value checked, whatever the record holds.
// The default record has 256 words a minor frame: at most 251 frames of 522
// bytes fit the card's 131,072-byte block.
TEST_F(ExtControlHandlerTest, AMajorFrameRecordIsCheckedWithTheFramesPerInterruptItLoads) {
    struct Case {
        std::uint32_t subframes;
        std::int16_t recordFrames;  // what the record says, replaced by the load
        std::int32_t ack;
    };
    // At 522 bytes a frame, 251 subframes make 131,022 bytes and fit, while 252 make 131,544 and
    // do not. The row with 16 needs just 8,352 bytes, though its recorded 1000 frames would need
    // 522,000.
    const Case cases[] = {
        {0, 1, kAckInvalidSetup},     // no frame a block: the card would never deliver
        {1024, 1, kAckInvalidSetup},  // 534,528 bytes a block
        {252, 1, kAckInvalidSetup},  {251, 1, kAckAccepted},
        {16, 1000, kAckAccepted},  // the record's own value counts for nothing
        {1, 0, kAckAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("subframes " + std::to_string(c.subframes));
        // Later rounds read back what the last accepted round stored. That does no harm, as the
        // three fields that matter here are set again below and the words per frame stay at the
        // default.
        ASSERT_EQ(Send(kBitsyncStream, kCmdReadDecom), kAckAccepted);
        block_->Decom.bMajorFrameModeEnable = 1;
        block_->Decom.NumSubframes = c.subframes;
        block_->Decom.FramesPerInterrupt = c.recordFrames;
        const auto before = StreamRecords(kBitsyncStream);
        ClearCalls();
        ASSERT_EQ(Send(kBitsyncStream, kCmdWriteDecom), c.ack);
        if (c.ack != kAckAccepted) {
            EXPECT_TRUE(NewCalls().empty());
            EXPECT_TRUE(StreamRecords(kBitsyncStream) == before);
            continue;
        }
        // The last number is the frames per interrupt handed to the driver. The call is matched
        // whole, since as a prefix the text for 1 subframe would also match the one for 16.
        const std::string load = "OrvaneDecomLoadSetupAndStart 1 0 " + std::to_string(c.subframes);
        bool loaded = false;
        for (const auto& call : NewCalls()) loaded |= call == load;
        EXPECT_TRUE(loaded) << load;
        ASSERT_EQ(Send(kBitsyncStream, kCmdReadDecom), kAckAccepted);
        // The stream keeps the replaced value, so a controller reads back what was loaded and not
        // the count it sent.
        EXPECT_EQ(block_->Decom.FramesPerInterrupt, static_cast<std::int16_t>(c.subframes));
    }
}

TEST_F(ExtControlHandlerTest, ARecordAppliedThroughTheBlockIsReadBackTheSame) {
    struct Case {
        const char* name;
        int stream;
        std::int32_t read;
        std::int32_t write;
        SetupPage page;
        std::function<void(ExtControlBlock&)> edit;
        std::function<std::vector<std::uint8_t>(const ExtControlBlock&)> record;
        const char* cardCall;
    };
    auto bytes = [](const auto& record) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
        return std::vector<std::uint8_t>(p, p + sizeof(record));
    };
    const Case cases[] = {
        {"decom", kBitsyncStream, kCmdReadDecom, kCmdWriteDecom, SetupPage::Decom,
         [](auto& b) { b.Decom.FramesPerInterrupt = 3; },
         [&](const auto& b) { return bytes(b.Decom); }, "OrvaneDecomLoadSetupAndStart 1 0 3"},
        {"bit-sync", kBitsyncStream, kCmdReadBitsync, kCmdWriteBitsync, SetupPage::Bitsync,
         [](auto& b) {
             b.Bitsync.BitRate = 2'000'000;
             b.Bitsync.OutputCode = 3;
         },
         [&](const auto& b) { return bytes(b.Bitsync); }, "OrvaneLoadBitsyncSetup"},
        {"bit-sync at the highest rate", kBitsyncStream, kCmdReadBitsync, kCmdWriteBitsync,
         SetupPage::Bitsync, [](auto& b) { b.Bitsync.BitRate = 99'999'999; },
         [&](const auto& b) { return bytes(b.Bitsync); }, "OrvaneLoadBitsyncSetup"},
        {"IRIG", kBitsyncStream, kCmdReadIrig, kCmdWriteIrig, SetupPage::Irig,
         [](auto& b) {
             b.Irig.SourceFormat = 2;
             b.Irig.ReaderTrackMode = 1;
         },
         [&](const auto& b) { return bytes(b.Irig); }, "OrvaneDecomIrigLoadSetup"},
        {"Wend", kWendStream, kCmdReadWend, kCmdWriteWend, SetupPage::Wend,
         [](auto& b) {
             b.Wend.DemodType = 1;
             b.Wend.BitRate = 22'000'000;
             b.Wend.OutputCode = 18;
         },
         [&](const auto& b) { return bytes(b.Wend); }, "OrvaneLoadWendSetup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Send(c.stream, c.read), kAckAccepted);
        c.edit(*block_);
        // Copied before the write, so the comparison at the end is with what the controller sent
        // even if the handler were to alter the block.
        const auto applied = c.record(*block_);
        refreshed_.clear();
        ClearCalls();
        ASSERT_EQ(Send(c.stream, c.write), kAckAccepted);
        bool reached = false;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test that ignores the arguments after the call's name.
        for (const auto& call : NewCalls()) reached |= call.rfind(c.cardCall, 0) == 0;
        EXPECT_TRUE(reached) << c.cardCall;
        EXPECT_EQ(refreshed_, (std::vector<std::pair<int, SetupPage>>{{c.stream, c.page}}));
        // Clears everything after the three leading command fields. Without this, a read that
        // copied nothing would pass on the bytes left over from the write.
        std::memset(reinterpret_cast<char*>(block_.get()) + sizeof(std::int32_t) * 3, 0,
                    sizeof(ExtControlBlock) - sizeof(std::int32_t) * 3);
        ASSERT_EQ(Send(c.stream, c.read), kAckAccepted);
        EXPECT_TRUE(c.record(*block_) == applied);
    }
}

// A read-back never names a setup the card did not take: a bit-sync record
// whose load fails leaves the stream with the one it had.
TEST_F(ExtControlHandlerTest, ABitsyncRecordTheCardRefusesIsNotReadBack) {
    ASSERT_EQ(Send(kBitsyncStream, kCmdReadBitsync), kAckAccepted);
    const setup::BitsyncSetupRecord had = block_->Bitsync;
    block_->Bitsync.BitRate = 1'200'000;
    block_->Bitsync.OutputCode = 3;
    // Makes the driver's load fail for the write below; it is set after the first read, so that
    // had holds the setup from before the failure.
    Result("OrvaneLoadBitsyncSetup", 5);
    // The command is still acknowledged as accepted: the acknowledgement covers the checks on the
    // record, not the card's result. The controller learns of the failure by reading back, and the
    // log names it.
    ASSERT_EQ(Send(kBitsyncStream, kCmdWriteBitsync), kAckAccepted);
    ASSERT_EQ(Send(kBitsyncStream, kCmdReadBitsync), kAckAccepted);
    EXPECT_EQ(std::memcmp(&block_->Bitsync, &had, sizeof had), 0);
    EXPECT_EQ(LogStarting("Load Bitsync Failed For Card: ").size(), 1u);
}

// Command 5 applies the decommutator and every device setup the stream has;
// the setup window shows each of them.
TEST_F(ExtControlHandlerTest, LoadAllRefreshesThePageOfEverySetupItApplied) {
    using Pages = std::vector<std::pair<int, SetupPage>>;
    struct Case {
        int stream;
        Pages pages;
    };
    // Every stream of these cards has an IRIG reader.
    const Case cases[] = {
        {kWendStream,
         {{kWendStream, SetupPage::Decom},
          {kWendStream, SetupPage::Irig},
          {kWendStream, SetupPage::Wend}}},
        {kBitsyncStream,
         {{kBitsyncStream, SetupPage::Decom},
          {kBitsyncStream, SetupPage::Irig},
          {kBitsyncStream, SetupPage::Bitsync}}},
        {kBareStream, {{kBareStream, SetupPage::Decom}, {kBareStream, SetupPage::Irig}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        refreshed_.clear();
        ASSERT_EQ(Send(c.stream, kCmdLoadAll), kAckAccepted);
        EXPECT_EQ(refreshed_, c.pages);
    }
}

TEST_F(ExtControlHandlerTest, AReadDecomSetupWrittenBackUnchangedReloadsTheStream) {
    ASSERT_EQ(Send(kWendStream, kCmdReadDecom), kAckAccepted);
    const auto before = StreamRecords(kWendStream);
    ClearCalls();
    // Drops the events from starting the client, so that the last event checked below belongs to
    // this write.
    hooks_.events.clear();
    ASSERT_EQ(Send(kWendStream, kCmdWriteDecom), kAckAccepted);
    const auto calls = NewCalls();
    ASSERT_FALSE(calls.empty());
    // The stream has to be stopped before its setup is replaced, so disabling interrupts must be
    // the very first driver call, even for an unchanged record.
    EXPECT_EQ(calls.front().rfind("OrvaneDecomDisableInterrupts", 0), 0u);
    bool loaded = false;
    for (const auto& call : calls) loaded |= call.rfind("OrvaneDecomLoadSetupAndStart 0 0", 0) == 0;
    EXPECT_TRUE(loaded);
    EXPECT_EQ(hooks_.events.back(), "start 0");
    // The reload must not alter the stored setup: a record read and written back leaves every byte
    // of the stream's records the same.
    EXPECT_TRUE(StreamRecords(kWendStream) == before);
}

}  // namespace
}  // namespace test
