#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CardFixture.h"
#include "driver/format/CompleteSetup.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/format/FormatMaps.h"
#include "setup/FrameHeader.h"
#include "setup/PatternText.h"
#include "setup/RecordText.h"
#include "support/DefaultSetup.h"

namespace driver::test {
namespace {

using Record = setup::DecomSetupRecord;

constexpr auto Defaults = ::test::DefaultDecomSetup;

struct RegisterWrite {
    int reg;
    int value;
    bool operator==(const RegisterWrite&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RegisterWrite& w) {
    // Goes back to decimal at the end because std::hex stays set on the stream; without that the
    // next register number would print in hexadecimal.
    return out << "reg " << w.reg << " := 0x" << std::hex << w.value << std::dec;
}

class SetupLoadTest : public CardTest {
  protected:
    void TearDown() override {
        // The globals outlive a test, so they are cleared for the next one, which may not open a
        // card.
        gApiOpened = false;
        gNumCards = 0;
        CardTest::TearDown();
    }

    // One card on the export's guards.
    decomcardclass& OpenCard(const std::string& cardFile = "[card]\n") {
        Install(cardFile);
        decomcardclass& card = MakeCard(0, false);
        gNumCards = 1;
        gApiOpened = true;
        return card;
    }

    void Trace(bool on) { ASSERT_EQ(standIn_->traceCardWrites(0, on ? 1 : 0), 1); }

    // Channel A's register writes since Trace(true).
    std::vector<RegisterWrite> Writes() {
        // Each entry is three words: register, write width and value. Room for 4096 entries is
        // ample for the default load, which makes 1308 writes.
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(0, entries.data(), 4096);
        std::vector<RegisterWrite> writes;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(entries[3 * i + 1], 1u) << "byte writes only";
            writes.push_back(
                {static_cast<int>(entries[3 * i]), static_cast<int>(entries[3 * i + 2])});
        }
        return writes;
    }

    // The byte last written to channel A's register.
    std::uint32_t Register(int reg) {
        // Reads the register itself, so no trace is needed. Where a load writes a register several
        // times, as it does register 8, only the last byte shows.
        std::uint32_t value = 0;
        EXPECT_EQ(
            standIn_->peek(0, kVcardCardRegisters, static_cast<std::uint32_t>(reg), 1, &value), 1);
        return value;
    }
};

// The default record's fixed register sequence, written out from what the
// card needs: 256 16-bit words with the subframe ID in word 3, FE6B2840
// leading, subframes 0-63, one frame per block, simulator input.
std::vector<RegisterWrite> DefaultSequence() {
    std::vector<RegisterWrite> w;
    auto add = [&](int reg, int value) { w.push_back({reg, value}); };
    add(13, 0x00);  // interrupts off
    add(13, 0x00);
    add(8, 0x00);  // decommutator stopped for the format memory
    // Runs to 256 inclusive, one entry past the last word. The index goes out as high byte and low
    // byte, so entry 256 is 1 in register 7 and 0 in register 6.
    for (int i = 0; i <= 256; ++i) {
        add(7, i >> 8);
        add(6, i & 0xFF);
        // Bit 0x10 marks the last word of the frame (index 255) and 0x20 the subframe-ID word,
        // which is word 3 and so index 2.
        add(4, i == 256 ? 0x0F : i == 255 ? 0x1F : i == 2 ? 0x2F : 0x0F);
        add(5, 0);
    }
    const std::string bits = "11111110011010110010100001000000";
    for (int i = 0; i < 64; ++i) {  // URC pattern, trailing
        add(6, 1);
        // The 32 bits fill the upper half of the 64 positions: position 32 takes the first bit, a
        // 1 written as 3, and position 39 the first 0, written as 2. The test for i < 32 comes
        // first so that i - 32 is never used as a negative index.
        add(1, i < 32 ? 0 : bits[static_cast<std::size_t>(i - 32)] == '1' ? 3 : 2);
    }
    add(6, 1);
    add(2, 31);
    for (int i = 0; i < 64; ++i) {  // frame-sync pattern, leading
        add(6, 0);
        // Here the pattern takes positions 0 to 31 and zeros follow, with a 1 written as 0xFE and
        // a 0 as 0xFF. Register 6 holds 0 for this table and 1 for the URC one.
        add(1, i >= 32 ? 0 : bits[static_cast<std::size_t>(i)] == '1' ? 0xFE : 0xFF);
    }
    add(6, 0);
    add(2, 31);
    add(3, 0xC1);  // polarity normal, tolerance 1
    add(8, 0x90);  // run, right aligned
    // First and last frame share register 10; register 6 tells them apart, 0 ahead of the first
    // frame and 1 ahead of the last.
    add(6, 0);
    add(10, 0);
    add(6, 1);
    add(10, 63);
    add(6, 1);
    add(9, 0x10);
    add(6, 0);
    add(9, 0x5F);
    add(11, 0);
    add(13, 0x00);
    add(0, 0x70);  // simulator input
    add(8, 0x10);  // input code written with the run bit wrapped off
    // Register 4 is written only while bit 0x80 of register 8 is clear, as in the format loop
    // above; the 0x90 that follows sets the bit again.
    add(6, 1);
    add(4, 0);
    add(8, 0x90);
    return w;
}

TEST_F(SetupLoadTest, DefaultsProgramTheCardInTheFixedOrder) {
    decomcardclass& card = OpenCard();
    decomchannelclass& channel = *card.Channel(0);
    Trace(true);
    SendCompleteDecomSetup(channel);
    EXPECT_EQ(Writes(), DefaultSequence());
    Trace(false);
    EXPECT_TRUE(Logged("DECOM SendCompleteDecomSetup Routine START Channel 0", 0));
    EXPECT_TRUE(Logged("SetDecomSourceControlData() to SIMULATOR=0x70", kSourceControlLogCode));
    EXPECT_TRUE(Logged("---end setup data---", 0));
    EXPECT_EQ(LogCount("     iWdNum     255     iWdLen     16     bLSBF      NO     bLeftAlign "
                       "NO     bSlave     NO     bReject    NO"),
              1);
}

TEST_F(SetupLoadTest, RecordFieldsReachTheirRegisters) {
    struct Case {
        const char* name;
        void (*change)(Record&);
        int reg;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"no sync method: last frame 1023", [](Record& r) { r.eSyncMethod = 0; }, 10, 0xFF},
        {"direction down: frames exchanged",
         [](Record& r) {
             // Register 10 takes the first frame and then the last, and the check sees the later
             // byte. It is 63 only because the two are exchanged; written as they stand, the last
             // frame would leave 0.
             r.SubframeDirection = 1;
             r.FirstFrame = 63;
             r.LastFrame = 0;
         },
         10, 63},
        {"major-frame mode: block count 0",
         [](Record& r) {
             // Five frames would give 4, as the next case shows, but major-frame mode overrides
             // the count.
             r.bMajorFrameModeEnable = 1;
             r.FramesPerInterrupt = 5;
         },
         11, 0},
        {"frames per block", [](Record& r) { r.FramesPerInterrupt = 5; }, 11, 4},
        {"inverted, trailing, tolerance 3",
         [](Record& r) {
             r.eDataPolarity = 1;
             r.PatternLeads = 0;
             r.FrameSyncTolerance = 3;
         },
         3, 0x13},
        {"control: burst, G mode, two-bit window",
         [](Record& r) {
             r.bBurstEnable = 1;
             r.bGMode = 1;
             r.eBitWindow = 2;
         },
         8, 0xDC},
        {"TTL2, inverted clock, forced sync",
         [](Record& r) {
             r.eInputSource = 1;
             r.eClockPolarity = 1;
             r.bForceSync = 1;
         },
         0, 0xD8},
        {"G mode and major-frame mode in buffer control",
         [](Record& r) {
             r.bGMode = 1;
             r.bMajorFrameModeEnable = 1;
         },
         13, 0x30},
    };
    decomcardclass& card = OpenCard();
    decomchannelclass& channel = *card.Channel(0);
    for (const Case& c : cases) {
        // The changes go straight into the channel's own record, past the export and its checks.
        // Starting from the defaults each time keeps one case from leaking into the next.
        SetDecomSetupDefaultsDriver(channel.Setup());
        c.change(channel.Setup());
        SendCompleteDecomSetup(channel);
        EXPECT_EQ(Register(c.reg), c.value) << c.name;
    }
}

TEST_F(SetupLoadTest, SlaveInputTakesItsBitsFromRtioText) {
    struct Case {
        const char* file;  // nullptr: no file
        std::uint8_t source;
    };
    // The number is decimal and is held between 0x30 and 0x70: 80 is 0x50 and passes unchanged,
    // 200 lies above 0x70 (112) and comes back as 0x70, and 20 lies below 0x30 (48) and comes back
    // as 0x30. A missing key or a missing file gives 0x30 as well.
    const Case cases[] = {
        {"[AUXSLAVE_0X300X70]\nAUXSLAVE=200\n", 0x70},
        {"[AUXSLAVE_0X300X70]\nAUXSLAVE=20\n", 0x30},
        {"[AUXSLAVE_0X300X70]\nAUXSLAVE=80\n", 0x50},
        {"[AUXSLAVE_0X300X70]\nOTHER=80\n", 0x30},
        {nullptr, 0x30},
    };
    auto record = Defaults();
    record->eInputSource = 3;
    for (const Case& c : cases) {
        // Removing the file first keeps an earlier case's text from serving the case without one.
        // The temporary stream closes at the end of its statement, so the text is written out
        // before the function reads it.
        std::filesystem::remove(Path("RTIO.txt"));
        if (c.file != nullptr) std::ofstream(Path("RTIO.txt")) << c.file;
        EXPECT_EQ(SetDecomSourceControlData(*record), c.source) << (c.file ? c.file : "no file");
    }
    EXPECT_EQ(LogLinesWith("does not exist.  using 0x30 for SLAVE").size(), 1u);
    EXPECT_EQ(LogLinesWith("(bits 4,5,6) value used is 0x50").size(), 1u);
    // An inverted clock counts on the slave input, not on the mezzanine or simulator.
    record->eClockPolarity = 1;
    // The last case left no file, so the slave code is 0x30 and the inverted clock adds 0x80.
    EXPECT_EQ(SetDecomSourceControlData(*record), 0xB0);
    record->eInputSource = 4;
    EXPECT_EQ(SetDecomSourceControlData(*record), 0x20);
    record->eInputSource = 9;
    EXPECT_EQ(SetDecomSourceControlData(*record), 0x80);
}

// A trailing 24-bit pattern with a do-not-care digit, loaded through the
// export on a card with a signal: the frames that arrive carry it.
TEST_F(SetupLoadTest, LoadedFormatComesBackInTheFrames) {
    decomcardclass& card = OpenCard("[card]\nbit-rate = 64000\n");
    decomchannelclass& channel = *card.Channel(0);
    auto record = Defaults();
    record->WordsPerFrame = 10;
    record->WdArrayLength = 10;
    record->FspRadix = setup::kRadixHex;
    setup::SetRecordText(record->Fsp, "FXF320");
    record->FspLength = 24;
    record->PatternLeads = 0;
    record->FramesPerInterrupt = 4;
    ASSERT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), 0);
    // Ten 16-bit words are 20 bytes and the header adds 10, which makes 30; four such frames fill
    // the 120-byte block.
    EXPECT_EQ(record->FrameLength, 30u) << "the channel's record comes back";
    EXPECT_EQ(record->BlockLength, 120u);

    ASSERT_TRUE(EventSet(channel, 10000));
    // Interrupts are stopped and their thread waited for before the buffer is read, so that a
    // later block can't overwrite the frames during the checks.
    channel.DisableInterrupts();
    WaitForInterruptThreads(1);
    const auto* words = reinterpret_cast<const std::uint16_t*>(channel.FrameBuffer());
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const std::uint16_t* data = words + frame * 15 + setup::kFrameHeaderWords;
        for (int word = 0; word < 8; ++word) EXPECT_EQ(data[word], word + 1);
        // The 24 bits F0F320 sit right-aligned across the last two words, so the first of them
        // carries only the top eight bits.
        EXPECT_EQ(data[8], 0x00F0) << "the do-not-care digit is sent as zeros";
        EXPECT_EQ(data[9], 0xF320);
    }
}

TEST_F(SetupLoadTest, RecordThatStaysInvalidNeverReachesTheChannel) {
    struct Case {
        const char* name;
        void (*change)(Record&);
        std::int32_t status;
    };
    const Case cases[] = {
        {"pattern of 65 bits", [](Record& r) { r.FspLength = 65; }, 10},
        {"pattern of 2 bits", [](Record& r) { r.FspLength = 2; }, 10},
        {"common word length 0", [](Record& r) { r.CommonWordLength = 0; }, 10},
        {"no words", [](Record& r) { r.WordsPerFrame = 0; }, 11},
        {"negative words", [](Record& r) { r.WordsPerFrame = -7; }, 11},
        {"16,384 words", [](Record& r) { r.WordsPerFrame = 16384; }, 11},
        {"URC pattern of 33 bits",
         [](Record& r) {
             // Method 3 has to be set as well, because the URC length matters only there; the
             // random test below makes the same distinction.
             r.eSyncMethod = 3;
             r.UrcFspLength = 33;
         },
         16},
        {"subframe-ID word 0 with a trailing pattern",
         [](Record& r) {
             // The trailing pattern matters: behind a leading one, word 0 would already be refused
             // with 14 for lying under the pattern, and the check for 15 would not be reached.
             r.PatternLeads = 0;
             r.SubFrameIdWord = 0;
         },
         15},
        {"no frames per interrupt", [](Record& r) { r.FramesPerInterrupt = 0; }, 17},
    };
    decomcardclass& card = OpenCard();
    decomchannelclass& channel = *card.Channel(0);
    auto before = std::make_unique<Record>(channel.Setup());
    for (const Case& c : cases) {
        auto record = Defaults();
        c.change(*record);
        Trace(true);
        EXPECT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), c.status) << c.name;
        EXPECT_TRUE(Writes().empty()) << c.name;
        EXPECT_EQ(std::memcmp(&channel.Setup(), before.get(), sizeof(Record)), 0) << c.name;
    }
    Trace(false);
    // Every refusal logs exactly one such line, and the log counts cards from 1, so card 0 appears
    // as card 1.
    EXPECT_EQ(LogLinesWith("Decom card 1 channel 0 has invalid setup ").size(), std::size(cases));
}

TEST_F(SetupLoadTest, CorrectionsThatMakeARecordValidStillLoad) {
    decomcardclass& card = OpenCard();
    decomchannelclass& channel = *card.Channel(0);

    auto record = Defaults();
    record->WordsPerFrame = 10;
    record->WdArrayLength = 10;
    // 10,000 frames of 30 bytes exceed the 131072 bytes allowed; 131072 / 30 is 4369, rounded
    // down. Register 11 then gets the low byte of 4368 (0x1110), which is 0x10.
    record->FramesPerInterrupt = 10000;
    EXPECT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), 0);
    EXPECT_EQ(record->FramesPerInterrupt, 4369);
    EXPECT_EQ(channel.Setup().FramesPerInterrupt, 4369);
    EXPECT_EQ(Register(11), (4369u - 1) & 0xFF);
    EXPECT_EQ(LogLinesWith("Max Frames Per Interrupt is 4.37e+03").size(), 1u);

    record = Defaults();
    record->WordsPerFrame = 100;
    record->PcmInputCode = 25;
    EXPECT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), 0);
    EXPECT_EQ(record->PcmInputCode, 0);
    EXPECT_EQ(channel.Setup().WordsPerFrame, 100);

    // A corrupt record (no such subframe direction) loads as the defaults.
    record = Defaults();
    record->WordsPerFrame = 100;
    record->SubframeDirection = 2;
    EXPECT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), 0);
    EXPECT_EQ(record->WordsPerFrame, 256);
    EXPECT_EQ(record->SubframeDirection, 0u);
    EXPECT_EQ(channel.Setup().WordsPerFrame, 256);
    EXPECT_TRUE(Logged("INVALID SUBFRAME DIRECTION, CORRECTING TO COUNTS UP", 2));
}

// Random values in the fields the checks read: what the export loads is in
// range for the card and the buffers, and what it refuses leaves the channel
// as it was.
TEST_F(SetupLoadTest, RandomRecordsLoadOnlyInRange) {
    decomcardclass& card = OpenCard();
    decomchannelclass& channel = *card.Channel(0);
    std::mt19937 random(99);
    auto near = [&](int low, int high) {
        // About one draw in six comes from -35000 to 34999 instead of the given range; the casts
        // below narrow it, so 34999 becomes -30537 in a 16-bit field. The usual range includes
        // both ends: near(1, 16) picks from sixteen values.
        return random() % 6 == 0 ? static_cast<int>(random() % 70000) - 35000
                                 : low + static_cast<int>(random() % (high - low + 1));
    };
    int loaded = 0;
    for (int round = 0; round < 40; ++round) {
        auto record = Defaults();
        record->WordsPerFrame = static_cast<std::int16_t>(near(1, 400));
        record->WdArrayLength = record->WordsPerFrame;
        record->CommonWordLength = static_cast<std::uint8_t>(near(1, 16));
        record->FspLength = static_cast<std::int16_t>(near(3, 64));
        record->UrcFspLength = static_cast<std::int16_t>(near(3, 32));
        record->eSyncMethod = static_cast<std::uint32_t>(random() % 4);
        record->SubFrameIdWord = static_cast<std::int16_t>(near(0, 20));
        record->SubFrameIdStartBit = static_cast<std::int16_t>(near(0, 16));
        record->FramesPerInterrupt = static_cast<std::int16_t>(near(1, 600));
        record->PatternLeads = random() % 2;
        // A 2 is the corrupt direction, which turns the record into the defaults.
        record->SubframeDirection = random() % 3;
        // Taken anew each round, since a load that succeeds changes the channel's record.
        auto before = std::make_unique<Record>(channel.Setup());
        const std::int32_t status = OrvaneDecomLoadSetupAndStart(0, 0, record.get());
        const Record& now = channel.Setup();
        if (status != 0) {
            EXPECT_TRUE(status >= 10 && status <= 17) << status;
            EXPECT_EQ(std::memcmp(&now, before.get(), sizeof(Record)), 0) << "round " << round;
            continue;
        }
        ++loaded;
        EXPECT_GE(now.WordsPerFrame, 1);
        EXPECT_LE(now.WordsPerFrame, 16383);
        EXPECT_GE(now.CommonWordLength, 1);
        EXPECT_GE(now.FspLength, 3);
        EXPECT_LE(now.FspLength, 64);
        EXPECT_GE(now.FramesPerInterrupt, 1);
        EXPECT_LE(now.BlockLength, kFrameBufferBytes);
        if (now.eSyncMethod == 3) {
            EXPECT_GE(now.UrcFspLength, 3);
            EXPECT_LE(now.UrcFspLength, 32);
        }
    }
    EXPECT_GT(loaded, 0) << "some records are valid";
}

TEST_F(SetupLoadTest, DebugLogNamesEachStepInOrder) {
    decomcardclass& card = OpenCard();
    gDebugLogging = true;
    SendCompleteDecomSetup(*card.Channel(0));
    const char* steps[] = {"DisableInterrupts()....", "SetformatMemory()",
                           "SetUrcSyncPattern()",     "SetUrcTolerance()",
                           "SetFrameSyncPattern()",   "SetFspThreshold()",
                           "SetPolControlReg()",      "SetControlReg()",
                           "SetFirstLastFrame()",     "SetMajFsMode()",
                           "SetMajFsPos()",           "SetBlockCount()",
                           "SetBufferControl()",      "SetSourceControl()",
                           "SetDecomInputCode()",     "** Calling GetFrameLockState()"};
    std::vector<std::string> logged;
    for (const LogEntry& entry : Log()) logged.push_back(entry.text);
    auto at = logged.begin();
    for (const char* step : steps) {
        // Each search resumes at the previous hit, so a step logged too early isn't found; other
        // lines may lie between the steps.
        at = std::find(at, logged.end(), std::string(step));
        ASSERT_NE(at, logged.end()) << step << " missing or out of order";
    }
    EXPECT_EQ(LogLinesWith("Major Frame State     : ").size(), 1u);
    EXPECT_EQ(LogLinesWith("Data Polarity Inverted  : ").size(), 1u);
    EXPECT_EQ(logged.back(), "DECOM SendCompleteDecomSetup Routine END");
}

}  // namespace
}  // namespace driver::test
