/*
 * Drives the card client through its start and its end: choosing and binding the driver library,
 * opening the cards, numbering their streams, laying out the status area and shutting down. Most
 * tests script the fake library first, then call Start, because the client binds and opens while
 * it is being built. Results are read back from the client's state, from the calls the fake
 * recorded and from the program log. Slots count from 1, while streams, cards and channels count
 * from 0.
 */
#include <cstring>

#include "CardClientFixture.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/WendAdapter.h"

namespace test {
namespace {

using core::cards::CardDllSlot;
using core::cards::CardDllSlotName;
using core::cards::progcardclass;

// Compares each bound pointer with the address looked up by the slot's name through the fixture's
// own handle, so two exports swapped in the table would fail here even if both were bound.
TEST_F(CardClientTest, EverySlotHoldsItsOwnExport) {
    progcardclass& cards = Start();
    ASSERT_TRUE(cards.IsDriverBound());
    for (int slot = 1; slot <= core::cards::kCardDllSlots; ++slot) {
        const std::string name(CardDllSlotName(slot));
        EXPECT_EQ(CardDllSlot(cards.Table(), slot), platform::GetModuleSymbol(fake_, name))
            << "slot " << slot << " " << name;
    }
    // Landmarks of the table: the twins follow the first channel's 22, the
    // revision export is stored last though asked for 34th.
    EXPECT_EQ(CardDllSlotName(12), "OrvaneGetBitsyncMaxInputSource");
    EXPECT_EQ(CardDllSlotName(34), "OrvaneGetBitsyncMaxInputSourceCh2");
    EXPECT_EQ(CardDllSlotName(55), "OrvaneGetBsFspCountCh2");
    EXPECT_EQ(CardDllSlotName(70), "OrvaneDecomLoadSetupAndStart");
    EXPECT_EQ(CardDllSlotName(95), "TarnIsTarnCard");
    EXPECT_EQ(CardDllSlotName(96), "OrvaneGetRevNoAndSerNo");
    // The order is indexed from 0 and holds slot numbers from 1. Up to order[32] request and slot
    // agree (33rd request, slot 33). The 34th request goes to slot 96, so later ones trail by one:
    // order[34] is slot 34 and order[95], the last, is slot 95.
    const auto& order = core::cards::CardDllBindingOrder();
    EXPECT_EQ(order[32], 33);
    EXPECT_EQ(order[33], 96);
    EXPECT_EQ(order[34], 34);
    EXPECT_EQ(order[95], 95);
}

// Both marker files now exist, since SetUp already wrote WINDOWS.DBG, and that pair selects the
// 64-bit debug name. That fake lacks some exports. Binding still succeeds, the empty slots are
// null and the log names what was not found.
TEST_F(CardClientTest, AMissingExportLeavesAnEmptySlotThatFailsLikeAFailedCall) {
    Marker("WINDOWS764.INI");
    LoadFake("ORVANE_W73264d.dll");
    progcardclass& cards = Start();
    ASSERT_TRUE(cards.IsDriverBound());
    EXPECT_EQ(cards.DirectorySuffix(), "/Debug-64");
    EXPECT_EQ(cards.Table().OrvaneDecomEnableInterrupts, nullptr);
    EXPECT_EQ(cards.Table().TarnIsTarnCard, nullptr);
    EXPECT_EQ(LogStarting("Can't Get Proc for TARNIsTarnCardCB").size(), 1u);

    EXPECT_FALSE(cards.EnableDecomInterrupts(0));
    const auto failed = LogStarting("Enable Decom Interrupts Failed For Card ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].number, 1);
    // Starts at 7 so that the 0 checked below must have been written by the failing call.
    std::int32_t status = 7;
    EXPECT_FALSE(cards.GetBitsyncStatus(0, status));
    EXPECT_EQ(status, 0);
}

TEST_F(CardClientTest, MarkerFilesPickTheLibraryName) {
    struct Case {
        std::vector<const char*> markers;
        const char* logLine;
        const char* suffix;
    };
    // The suffix is set from the markers even when no library loads, as the last case shows. Each
    // case looks for a different log line, so a count of one holds although the log runs on
    // through all three.
    const Case cases[] = {
        {{"WINDOWS.DBG"}, "The DLL ORVANE_V732d.dll Loaded Successfully. ", "/Debug-32"},
        {{"WINDOWS.DBG", "WINDOWS764.INI"},
         "The DLL ORVANE_W73264d.dll Loaded Successfully. ",
         "/Debug-64"},
        {{"WINDOWS764.INI"}, "The DLL for Orvane.exe FAILED TO LOAD.", "/uSoft-64"},
    };
    for (const Case& c : cases) {
        // Removes the marker SetUp wrote, so that each case starts from its own list alone.
        std::filesystem::remove(root_ / "WINDOWS.DBG");
        for (const char* marker : c.markers) Marker(marker);
        progcardclass& cards = Start();
        EXPECT_EQ(cards.DirectorySuffix(), c.suffix);
        EXPECT_EQ(LogStarting(c.logLine).size(), 1u) << c.logLine;
        // Start builds the new client before it lets go of the old one, so the old one is dropped
        // here first.
        client_.reset();
        for (const char* marker : c.markers) std::filesystem::remove(root_ / marker);
    }
}

TEST_F(CardClientTest, WithoutTheLibraryEveryCallIsRefused) {
    std::filesystem::remove(root_ / "WINDOWS.DBG");
    Marker("WINDOWS764.INI");  // a name no library here has
    progcardclass& cards = Start();
    EXPECT_FALSE(cards.IsDriverBound());
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The DLL for Orvane.exe FAILED TO LOAD.");
    EXPECT_EQ(boxes[0].caption, "FATAL ERROR");
    EXPECT_EQ(cards.StreamCount(), 0);
    EXPECT_EQ(cards.Stream(0), nullptr);

    // Start may have logged such lines itself, so only the growth is checked: one line for the
    // interrupt call and one for the whole poll, both refused before reaching a library.
    const auto before = LogStarting("The DLL for Orvane.exe is NOT Loaded.").size();
    EXPECT_FALSE(cards.EnableDecomInterrupts(0));
    cards.PollCardStatus();
    const auto refused = LogStarting("The DLL for Orvane.exe is NOT Loaded.  Cannot make call");
    EXPECT_EQ(refused.size(), before + 2);
    EXPECT_EQ(refused.back().number, 255);
}

// The client still binds the library and reports DOS mode, but it has no streams, and a later call
// is refused with its own log line.
TEST_F(CardClientTest, CardsInDosModeAreNeitherOpenedNorCalled) {
    Fake<fake::SetCards>("FakeSetCards")(1, 1, 0);
    progcardclass& cards = Start();
    EXPECT_TRUE(cards.DosMode());
    EXPECT_EQ(cards.StreamCount(), 0);
    for (const auto& call : Calls()) EXPECT_NE(call, "OrvaneOpen");
    EXPECT_FALSE(cards.SendWendResetCmd(0));
    EXPECT_FALSE(LogStarting("A Card for Orvane.exe was found in DOS mode.  Cannot make call "
                             "without reboot of the PC.")
                     .empty());
}

TEST_F(CardClientTest, OpenResults) {
    struct Case {
        std::int32_t result;
        int streams;
        size_t warnings;
    };
    // Result 0 opens the card quietly, 1 leaves no streams, and 5 keeps the stream but logs one
    // warning with number 1.
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{5, 1, 1}}) {
        driver::CardOpenRecord record{};
        SetCard(record, 0, false, 4);
        Open(record, c.result);
        // The log is shared by the three rounds, so warnings are counted from here.
        const auto before = LogStarting("WARNING ").size();
        progcardclass& cards = Start();
        EXPECT_EQ(cards.StreamCount(), c.streams) << "open result " << c.result;
        const auto warnings = LogStarting("WARNING ");
        ASSERT_EQ(warnings.size(), before + c.warnings) << "open result " << c.result;
        if (c.warnings != 0) {
            EXPECT_EQ(warnings.back().number, 1);
        }
        client_.reset();
    }
}

TEST_F(CardClientTest, StreamsAreNumberedCardByCardAndTheTarnServesBothChannels) {
    LoadFakeTarn();
    driver::CardOpenRecord record{};
    SetCard(record, 0, true, 4, 2);  // Pell kinds on both channels
    SetCard(record, 1, false, 5);    // a Wend
    SetCard(record, 2, true, 6, 0);  // a Tarn: channel B inherits it
    Open(record);
    progcardclass& cards = Start();
    ASSERT_EQ(cards.StreamCount(), 5);

    // Card 0 has two channels and takes streams 0 and 1, card 1 takes stream 2, and card 2 takes 3
    // and 4. Stream 5 is past the last one and maps to the first card after them, {3, 0}.
    const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {3, 0}};
    for (int stream = 0; stream < 6; ++stream) {
        std::int32_t card = -1;
        std::int32_t channel = -1;
        cards.StreamToCard(stream, card, channel);
        EXPECT_EQ(std::make_pair(card, channel), expected[stream]) << "stream " << stream;
    }
    ASSERT_NE(cards.Stream(0)->bitsync, nullptr);
    EXPECT_EQ(cards.Stream(0)->bitsync->Model(), 4);
    // Channel B was given kind 2, yet its adapter reports model 0.
    EXPECT_EQ(cards.Stream(1)->bitsync->Model(), 0);
    EXPECT_EQ(cards.Stream(1)->secondChannel, 1);
    EXPECT_EQ(cards.Stream(2)->bitsync, nullptr);
    EXPECT_NE(cards.Stream(2)->wend, nullptr);
    EXPECT_EQ(cards.Stream(4)->bitsync->Model(), 6);
    // The client writes the inherited kind into its own open record: channel B was scripted as 0
    // and reads 6 after Start.
    EXPECT_EQ(cards.OpenRecord().Cards[2].DaughterModelB, 6);
    EXPECT_EQ(cards.OpenRecord().Cards[2].DaughterDetectedB, 1);
    EXPECT_TRUE(cards.CardHasTarn(2));
    EXPECT_FALSE(cards.CardHasTarn(0));
    EXPECT_TRUE(cards.TarnBound());
    // One call for the card, though it carries two streams.
    EXPECT_EQ(TarnCalls(), std::vector<std::string>{"TarnLoadORVADriver 2"});
    for (int stream = 0; stream < 5; ++stream) {
        EXPECT_NE(cards.Stream(stream)->simulator, nullptr);
        EXPECT_NE(cards.Stream(stream)->irig, nullptr);
    }
}

TEST_F(CardClientTest, WithoutATarnTheBitsyncLibraryIsNotLoaded) {
    progcardclass& cards = Start();
    std::string text;
    // Having no Tarn counts as success: the call returns true while nothing is bound or logged.
    EXPECT_TRUE(cards.LoadTarnDll(text));
    EXPECT_FALSE(cards.TarnBound());
    EXPECT_TRUE(LogStarting("Loading TARNIX DLL").empty());
}

TEST_F(CardClientTest, StreamsPastEightAreLeftOutAndLogged) {
    driver::CardOpenRecord record{};
    // Eight cards with two channels make 16 streams, and the first eight are kept. Stream 7 is
    // therefore card 3, channel 1, and cards 4 to 7 get none.
    for (int card = 0; card < 8; ++card) SetCard(record, card, true, 4, 4);
    Open(record);
    progcardclass& cards = Start();
    EXPECT_EQ(cards.StreamCount(), 8);
    EXPECT_NE(cards.Stream(7), nullptr);
    std::int32_t card = 0;
    std::int32_t channel = 0;
    cards.StreamToCard(7, card, channel);
    EXPECT_EQ(card, 3);
    EXPECT_EQ(channel, 1);
    const auto lines = LogStarting("The cards have 16 streams; streams 9 to 16 are left out");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(CardClientTest, TheStatusAreaIsLaidOut) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, true, 4, 4);
    Open(record);
    progcardclass& cards = Start();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cards.Area());
    // The fields lie at odd offsets, so they are copied out instead of being read through an int
    // pointer.
    auto i32At = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes + offset, sizeof(value));
        return value;
    };
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(i32At(1), 2);
    EXPECT_EQ(i32At(5), 12);
    EXPECT_EQ(i32At(9), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 13), "D__OV_DATAVALID");
    // Names start at byte 13 and are 19 bytes apart, so the twelfth is at 13 + 11 * 19 = 222. The
    // place after it, byte 241, is zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 13 + 11 * 19), "D__OV_DEMOD_QUAL");
    EXPECT_EQ(bytes[13 + 12 * 19], 0);
    // Rows of the two streams are filled from their setups; the rest stay zero.
    for (int row = 0; row < 8; ++row) {
        // Eight rows of 42 bytes from 773 end at 773 + 336 = 1109, the base used for the frame
        // copy below.
        const std::size_t at = 773 + row * 42;
        if (row < 2) {
            EXPECT_EQ(i32At(at + 4), 256) << row;  // words per minor frame
            EXPECT_EQ(bytes[at + 41], 1) << row;
        } else {
            for (std::size_t b = 0; b < 42; ++b) ASSERT_EQ(bytes[at + b], 0) << row;
        }
    }
    EXPECT_EQ(cards.Stream(1)->frameCopy, bytes + 1109 + 2'130'249 + 25);
}

TEST_F(CardClientTest, LedsFlashOffAndOnThenReturnToNormal) {
    progcardclass& cards = Start();
    ClearCalls();
    cards.LedFlashCounter(0) = 0;
    // The calls alternate, off at even places and on at odd ones, up to place 100. Place 101 sets
    // the LEDs back to normal and the counter goes idle, so 105 ticks make 102 calls.
    for (int tick = 0; tick < 105; ++tick) cards.FlashCardLeds(0);
    const auto calls = NewCalls();
    ASSERT_EQ(calls.size(), 102u);
    EXPECT_EQ(calls[0], "OrvaneSetCardLedsOff 0");
    EXPECT_EQ(calls[1], "OrvaneSetCardLedsOn 0");
    EXPECT_EQ(calls[100], "OrvaneSetCardLedsOff 0");
    EXPECT_EQ(calls[101], "OrvaneSetCardLedsNormal 0");
    EXPECT_EQ(cards.LedFlashCounter(0), core::cards::kLedIdle);
}

TEST_F(CardClientTest, DestructionStopsTheStreamsBeforeTheLibraryGoes) {
    progcardclass& cards = Start();
    cards.LoadDecomSetupAndStart(0);
    ASSERT_TRUE(cards.Stream(0)->threadRunning);
    ClearCalls();
    // The fixture holds its own handle to the fake, so the recorded calls can still be read after
    // the client is gone. The disable call in that list shows that the library was still bound
    // when the stream was stopped.
    client_.reset();
    EXPECT_EQ(hooks_.events.back(), "stop 0");
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"OrvaneDecomDisableInterrupts 0 0"});
}

}  // namespace
}  // namespace test
