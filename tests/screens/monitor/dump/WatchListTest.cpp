// The watch list: the typed-entry grammar as a table, adding, erasing and
// the names of the items.

#include <gtest/gtest.h>

#include "screens/monitor/dump/WatchList.h"

namespace {

using namespace screens::dump;

// The expected column counts from the front of the frame: T1 to T4 are columns 0 to 3, S1 is 4,
// and data word n is n + 4, so WD10 is 14 and WD20 is the last column, 24.
TEST(WatchGrammar, TypedEntries) {
    struct Case {
        const char* text;
        std::optional<WatchPlace> place;
    };
    // 4 frames of 20 data words: columns 0..24.
    const Case cases[] = {
        {"FR2WD10", WatchPlace{2, 14}},  {"FR0T1", WatchPlace{0, 0}},
        {"fr3s1", WatchPlace{3, 4}},     {" FR 1 WD 20 ", WatchPlace{1, 24}},
        {"FR1T4", WatchPlace{1, 3}},     {"FR-2WD-10", WatchPlace{2, 14}},
        {"FR2WD21", std::nullopt},       {"FR4WD1", std::nullopt},
        {"WD3", std::nullopt},           {"FR2", std::nullopt},
        {"FRWD3", std::nullopt},         {"FR2WDX", std::nullopt},
        {"FRA2WD3", std::nullopt},       {"FR2WD", std::nullopt},
        {"", std::nullopt},              {"FR99999999999WD1", std::nullopt},
    };
    // Lower case, blanks and a dash before the number are taken. Frames count from 0 and words
    // from 1, so with 4 frames FR4 is refused, and with 20 words WD21 is.
    for (const Case& c : cases) EXPECT_EQ(ParseTypedWatch(c.text, 4, 20), c.place) << c.text;
}

TEST(WatchList, NamesAddingAndErasing) {
    // Names are written with W for a data word, though typed entries use WD.
    EXPECT_EQ(WatchItemName(2, 14), "FR2W10");
    EXPECT_EQ(WatchItemName(0, 0), "FR0T1");
    EXPECT_EQ(WatchItemName(12, 4), "FR12S1");

    WatchList list;
    list.Reset(1);
    EXPECT_EQ(list.Highest(), -1);
    // An item that was never added carries the frame given to Reset.
    EXPECT_EQ(list.Item(5).frame, 1);
    int slot = -1;
    ASSERT_TRUE(list.Add({3, 7}, &slot));
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(list.Add({3, 7})) << "watched already";
    ASSERT_TRUE(list.Add({0, 1}, &slot));
    EXPECT_EQ(slot, 1);
    // Set fills slot 6 directly and leaves 2 to 5 free, so Highest is not a count of the items.
    list.Set(6, {1, 9});
    EXPECT_EQ(list.Highest(), 6);
    EXPECT_EQ(list.Item(6).name, "FR1W5");
    // The first free slot takes the next.
    ASSERT_TRUE(list.Add({2, 2}, &slot));
    EXPECT_EQ(slot, 2);
    // Erasing the highest falls back to the named one before it.
    list.EraseItem(6);
    EXPECT_EQ(list.Highest(), 2);
    list.EraseItem(0);
    EXPECT_EQ(list.Highest(), 2);
    list.EraseAll();
    EXPECT_EQ(list.Highest(), -1);
    for (int i = 0; i < kWatchItems; ++i) EXPECT_TRUE(list.Item(i).name.empty()) << i;
}

TEST(WatchList, ThirtyTwoSlots) {
    WatchList list;
    for (int i = 0; i < kWatchItems; ++i) ASSERT_TRUE(list.Add({i, 5}));
    // Frame 99 is not in the list yet, so only the lack of a free slot can refuse it.
    EXPECT_FALSE(list.Add({99, 5}));
    EXPECT_EQ(list.Highest(), kWatchItems - 1);
}

}  // namespace
