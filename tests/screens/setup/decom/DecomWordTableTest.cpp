/*
 * Drives DecomWordTable without any window: presses on words build a selection, edits go to the
 * selected words, and the results are read back through Selected, CellText and CopyOut. SetUp has
 * to come first, as it gives the table its entries and count. Press then decides which words a
 * later Apply changes. The table works on its own copy, so the caller sees edits only after
 * CopyOut.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screens/setup/decom/DecomWordTable.h"

namespace screens::decom {
namespace {

// Each entry carries its own index in iWdNum, so a copy that mixed up the order would show when
// the entries are read back. The length of 12 differs from the 8 that the edit test applies.
std::vector<setup::DecomWordEntry> Entries(int count) {
    std::vector<setup::DecomWordEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries[static_cast<std::size_t>(i)].iWdNum = static_cast<std::uint32_t>(i);
        entries[static_cast<std::size_t>(i)].WordLen = 12;
    }
    return entries;
}

std::vector<int> SelectedWords(const DecomWordTable& table) {
    std::vector<int> words;
    for (int w = 0; w < table.Count(); ++w) {
        if (table.Selected(w)) words.push_back(w);
    }
    return words;
}

struct Click {
    int word;
    bool shift, ctrl;
};

struct SelectionCase {
    const char* name;
    std::vector<Click> clicks;
    std::vector<int> selected;
};

TEST(DecomWordTable, SelectionRulesOfClickShiftAndCtrl) {
    // Words count from 0 here. The last case shows that ctrl leaves the anchor alone: the click on
    // 1 sets it, ctrl adds 8, and shift on 3 then selects 1 to 3 and drops 8.
    const SelectionCase cases[] = {
        {"a click selects one word", {{4, false, false}}, {4}},
        {"a second click moves it", {{4, false, false}, {6, false, false}}, {6}},
        {"clicking the selected word keeps it", {{4, false, false}, {4, false, false}}, {4}},
        {"shift selects from the anchor", {{2, false, false}, {6, true, false}}, {2, 3, 4, 5, 6}},
        {"shift backwards", {{6, false, false}, {2, true, false}}, {2, 3, 4, 5, 6}},
        {"shift again replaces the range",
         {{3, false, false}, {7, true, false}, {4, true, false}},
         {3, 4}},
        {"shift on the anchor changes nothing", {{3, false, false}, {3, true, false}}, {3}},
        {"ctrl adds and removes", {{1, false, false}, {5, false, true}, {1, false, true}}, {5}},
        {"ctrl then shift from the click's anchor",
         {{1, false, false}, {8, false, true}, {3, true, false}},
         {1, 2, 3}},
    };
    const auto entries = Entries(10);
    for (const SelectionCase& c : cases) {
        DecomWordTable table;
        table.SetUp(entries.data(), 10);
        for (const Click& click : c.clicks) table.Press(click.word, click.shift, click.ctrl);
        EXPECT_EQ(SelectedWords(table), c.selected) << c.name;
        EXPECT_EQ(table.AnySelected(), !c.selected.empty()) << c.name;
    }
}

TEST(DecomWordTable, EditsChangeOnlyTheSelectedWordsOfTheCopy) {
    auto entries = Entries(10);
    DecomWordTable table;
    table.SetUp(entries.data(), 10);
    table.Press(2, false, false);
    table.Press(6, true, false);
    table.Apply(WordAttribute::WordLength, 8);
    table.Apply(WordAttribute::BitOrder, 1);
    table.Apply(WordAttribute::MasterSlave, 1);
    table.Apply(WordAttribute::PassReject, 1);
    EXPECT_TRUE(table.Changed());
    EXPECT_EQ(entries[3].WordLen, 12u) << "the caller's entries are untouched";
    std::vector<setup::DecomWordEntry> back(10);
    table.CopyOut(back.data());
    for (int w = 0; w < 10; ++w) {
        // The click on 2 and the shift press on 6 select both ends too, so five words change and
        // the other five must keep their old values.
        const bool edited = w >= 2 && w <= 6;
        EXPECT_EQ(back[w].WordLen, edited ? 8u : 12u) << w;
        EXPECT_EQ(back[w].LsbFirst, edited ? 1 : 0) << w;
        EXPECT_EQ(back[w].MSlave, edited ? 1 : 0) << w;
        EXPECT_EQ(back[w].Reject, edited ? 1 : 0) << w;
        EXPECT_EQ(back[w].iWdNum, static_cast<std::uint32_t>(w));
    }
    // CellText takes the row first, then the column. Column 0 holds the row titles, so column 3
    // shows the word with index 2, the first edited one, and column 1 the unedited word 0. Ten
    // words end at column 10, which leaves column 11 empty.
    EXPECT_EQ(table.CellText(0, 3), "3");
    EXPECT_EQ(table.CellText(1, 3), "8");
    EXPECT_EQ(table.CellText(2, 3), "LSB FIRST");
    EXPECT_EQ(table.CellText(3, 3), "SLAVE");
    EXPECT_EQ(table.CellText(4, 3), "REJECT");
    EXPECT_EQ(table.CellText(4, 1), "PASS");
    EXPECT_EQ(table.CellText(2, 0), "Bit Order");
    EXPECT_EQ(table.CellText(1, 11), "");
}

TEST(DecomWordTable, HoldsTheWordCountToTheRecord) {
    const auto entries = Entries(setup::kDecomWordEntries);
    DecomWordTable table;
    // The vector holds just kDecomWordEntries entries, so the count must be cut before anything is
    // copied, or the table would read past its end.
    table.SetUp(entries.data(), 20000);
    EXPECT_EQ(table.Count(), setup::kDecomWordEntries);
    table.SetUp(entries.data(), -3);
    EXPECT_EQ(table.Count(), 0);
    // With a count of 0 even word 0 is out of range, and the press must report nothing changed.
    EXPECT_TRUE(table.Press(0, false, false).Empty());
}

}  // namespace
}  // namespace screens::decom
