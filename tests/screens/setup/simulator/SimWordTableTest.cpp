/*
 * Exercises the simulator's word table without a window. A test loads words of given lengths,
 * presses words to select them, queues the answers the prompts will give and then edits. The
 * results are read back as values, cell texts or a copied-out array. The order matters: an edit
 * applies to the words selected at that moment and takes its numbers from the queued answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Speaker.h"
#include "screens/setup/simulator/SimWordTable.h"
#include "support/Beeps.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using Answer = panels::SetupPrompts::Answer;
using simulator::SimWordTable;

// Each word starts with 16 set bits, so a cut to its length is visible: a word of length 8 must
// come back as 0xFF.
std::vector<setup::SimWordEntry> Entries(std::vector<std::int16_t> lengths) {
    std::vector<setup::SimWordEntry> entries;
    for (std::int16_t length : lengths) entries.push_back({length, 0xFFFF});
    return entries;
}

std::vector<std::uint16_t> Values(const SimWordTable& table) {
    std::vector<std::uint16_t> values;
    for (int w = 0; w < table.Count(); ++w) values.push_back(table.Entry(w).SimValue);
    return values;
}

class SimWordTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
    }
    // The beep setting belongs to the platform and not to the fixture, so it is put back for the
    // tests that follow.
    void TearDown() override { platform::SetBeepWaiting(true); }

    void Load(std::vector<std::int16_t> lengths) {
        // The vector dies when Load returns, while the tests go on reading the table, so the table
        // needs its own copy of the entries.
        const auto entries = Entries(std::move(lengths));
        table.SetUp(entries.data(), static_cast<int>(entries.size()));
    }

    SimWordTable table;
    ScriptedPrompts prompts;
};

TEST_F(SimWordTableTest, MasksAreTheWordLengthsLowBits) {
    // A length n from 0 to 16 gives 2^n - 1, so 3 gives 7. Lengths outside that range are held to
    // its ends: 17 acts as 16 and -2 as 0.
    const std::pair<int, std::uint16_t> masks[] = {{0, 0},       {3, 7},       {8, 0xFF},
                                                   {16, 0xFFFF}, {17, 0xFFFF}, {-2, 0}};
    for (const auto& [length, mask] : masks) EXPECT_EQ(simulator::WordMask(length), mask) << length;
}

TEST_F(SimWordTableTest, ValuesAreCutToTheirWordsWhenLoadedAndWhenEdited) {
    Load({8, 12, 16});
    EXPECT_EQ(Values(table), (std::vector<std::uint16_t>{0xFF, 0xFFF, 0xFFFF}));
    table.Press(0, false, false);
    // Word 0 is 8 bits long, so 0x1234 is stored as 0x34.
    prompts.numbers = {{Answer::Taken, 0x1234}};
    table.SameValue(prompts);
    EXPECT_EQ(table.Entry(0).SimValue, 0x34);
    table.Press(2, false, false);
    // Shortening a word cuts the value it already holds: word 2 goes from 0xFFFF to 0xF without a
    // new value being entered.
    table.SetWordLength(4);
    EXPECT_EQ(table.Entry(2).SimValue, 0xF);
    EXPECT_EQ(table.Entry(2).SimWordLen, 4);
    EXPECT_TRUE(table.Changed());
}

// The count runs in 32 bits; only what is stored is cut to each word.
TEST_F(SimWordTableTest, SequentialValuesCountOnPastTheWordsLength) {
    struct Case {
        std::vector<std::int16_t> lengths;
        std::int32_t start, interval;
        std::vector<std::uint16_t> values;
    };
    // In the first case the count runs 250, 255, 260, and 260 - 256 leaves 4. In the second, word
    // 0 stores 20 cut to 4 bits, which is 4, but the count goes on from 20 to 21; counting from
    // the stored value would give 5. In the third, 65540 and 65550 wrap at 65536 to 4 and 14.
    const Case cases[] = {
        {{8, 8, 8}, 250, 5, {250, 255, 4}},
        {{4, 8, 8}, 20, 1, {4, 21, 22}},
        {{16, 16, 16}, 65530, 10, {65530, 4, 14}},
    };
    for (const Case& c : cases) {
        Load(c.lengths);
        table.Press(0, false, false);
        // With shift, the press on the last word extends the selection from word 0 over the whole
        // table.
        table.Press(static_cast<int>(c.lengths.size()) - 1, true, false);
        // The answers are used in the order of the questions: the start first, then the interval.
        prompts.numbers = {{Answer::Taken, c.start}, {Answer::Taken, c.interval}};
        table.SequentialValues(prompts);
        EXPECT_EQ(Values(table), c.values) << c.start;
    }
    // The list of questions grows over the three cases; its first two entries come from the first
    // case.
    EXPECT_EQ(prompts.asked[0], "Enter Starting Count (0x for hex else decimal) [0-65535]");
    EXPECT_EQ(prompts.asked[1], "Enter Interval (0x for hex else decimal) [0-65535]");
}

TEST_F(SimWordTableTest, ARefusedPromptKeepsItsProposalAndACancelledOneChangesNothing) {
    Load({16, 16, 16});
    table.Press(1, false, false);
    table.Press(2, true, false);
    // The proposal is the value of the word pressed last, 0xFFFF; the
    // interval's is 5.
    prompts.numbers = {{Answer::Refused, 0}, {Answer::Refused, 0}};
    // Word 1 gets the proposed 0xFFFF and word 2 gets 0xFFFF + 5 = 0x10004, cut to 4. Word 0 is
    // not selected and keeps its loaded value.
    table.SequentialValues(prompts);
    EXPECT_TRUE(WarningBeeped());
    EXPECT_EQ(Values(table), (std::vector<std::uint16_t>{0xFFFF, 0xFFFF, 4}));
    // The edit above has set the flag; it is cleared so that the last check sees the cancelled
    // prompt alone.
    table.SetChanged(false);
    prompts.numbers = {{Answer::Cancelled, 0}};
    EXPECT_TRUE(table.SameValue(prompts).Empty());
    EXPECT_FALSE(table.Changed());
}

TEST_F(SimWordTableTest, RandomValuesStayWithinEachWord) {
    Load({3, 16, 5, 8});
    // A plain press selects word 0, and ctrl then adds the others one by one.
    for (int w = 0; w < 4; ++w) table.Press(w, false, w > 0);
    table.RandomValues();
    for (int w = 0; w < 4; ++w) {
        // No bit may be set above the word's length. This holds for whatever numbers are drawn, so
        // the test needs no fixed seed.
        EXPECT_EQ(table.Entry(w).SimValue & ~simulator::WordMask(table.Entry(w).SimWordLen), 0)
            << w;
    }
}

TEST_F(SimWordTableTest, CellsShowNumberLengthAndValueInTheChosenBase) {
    Load({8, 12});
    // The column comes first, then the row. Row 0 holds the headings, so word w stands in row w +
    // 1: row 2 is the 12-bit word, whose 0xFFF shows as 4095. Row 3 lies past the two words and is
    // empty.
    EXPECT_EQ(table.CellText(0, 0), "Word Number");
    EXPECT_EQ(table.CellText(2, 0), "Word Value");
    EXPECT_EQ(table.CellText(0, 2), "2");
    EXPECT_EQ(table.CellText(1, 2), "12");
    EXPECT_EQ(table.CellText(2, 2), "4095");
    table.SetViewHex(true);
    EXPECT_EQ(table.CellText(2, 2), "0x0FFF");
    EXPECT_EQ(table.CellText(2, 3), "");
}

// Shift selects from the anchor to the pressed word, both included, in
// either direction; on the anchor itself that is the anchor alone.
TEST_F(SimWordTableTest, ShiftSelectsFromTheAnchorAndOnTheAnchorTheAnchorAlone) {
    struct Press {
        int word;
        bool shift, ctrl;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<int> selected;
    };
    // The third case also shows that ctrl leaves the anchor where it was: had it moved to word 5,
    // the last press would select 3 to 5.
    const Case cases[] = {
        {"forwards", {{2, false, false}, {5, true, false}}, {2, 3, 4, 5}},
        {"backwards", {{5, false, false}, {2, true, false}}, {2, 3, 4, 5}},
        {"on the anchor after ctrl added a word",
         {{3, false, false}, {5, false, true}, {3, true, false}},
         {3}},
        {"on the anchor after ctrl took it away",
         {{3, false, false}, {3, false, true}, {3, true, false}},
         {3}},
    };
    for (const Case& c : cases) {
        Load({8, 8, 8, 8, 8, 8, 8, 8});
        for (const Press& press : c.presses) table.Press(press.word, press.shift, press.ctrl);
        std::vector<int> selected;
        for (int w = 0; w < table.Count(); ++w) {
            if (table.Selected(w)) selected.push_back(w);
        }
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(table.AnySelected(), !c.selected.empty()) << c.name;
    }
}

TEST_F(SimWordTableTest, OnlyTheSelectedWordsAreEditedAndCopiedBack) {
    Load({16, 16, 16, 16, 16});
    table.Press(1, false, false);
    table.Press(3, false, true);
    prompts.numbers = {{Answer::Taken, 7}};
    table.SameValue(prompts);
    std::vector<setup::SimWordEntry> out(5);
    // CopyOut is given no size, so the array needs room for the five loaded words.
    table.CopyOut(out.data());
    EXPECT_EQ(out[0].SimValue, 0xFFFF);
    EXPECT_EQ(out[1].SimValue, 7);
    EXPECT_EQ(out[2].SimValue, 0xFFFF);
    EXPECT_EQ(out[3].SimValue, 7);
}

}  // namespace
}  // namespace screens::test
