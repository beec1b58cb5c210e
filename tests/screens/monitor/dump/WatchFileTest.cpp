// The watch list file: what Save writes, the round trip, and files a user's
// hand has been at: each refused with its reason, the list left as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/ScratchRoot.h"
#include "screens/monitor/dump/WatchFile.h"

namespace {

using namespace screens::dump;

class WatchFileTest : public test::ScratchRoot {
  protected:
    // Returns the path of the file it has just written, so a case can be written and read in one
    // expression.
    std::string File(const std::string& name, const std::string& text) {
        WriteFile(name, text);
        return Path(name);
    }
    // Slots 2 to 4 stay empty, so the tests can tell an item's slot from its place in the file.
    static WatchList SampleList() {
        WatchList list;
        list.Set(0, {2, 14});
        list.Set(1, {0, 0});
        list.Set(5, {3, 4});
        return list;
    }
};

TEST_F(WatchFileTest, SaveWritesTheItemsAndTheCount) {
    std::string reason;
    ASSERT_TRUE(SaveWatchFile(Path("list.QUK"), SampleList(), reason));
    // Empty slots are not written, and each item's number is its slot. The count is the highest
    // slot plus one, here 6 for three items, so a reader knows how far to look.
    EXPECT_EQ(ReadFile("list.QUK"),
              "[FRAME DUMP ITEMS]\r\n0_Frame=2\r\n0_Word=14\r\n1_Frame=0\r\n1_Word=0\r\n"
              "5_Frame=3\r\n5_Word=4\r\n\r\n[FRAME DUMP COUNT]\r\nNUMITEMS=6\r\n");
}

TEST_F(WatchFileTest, RoundTripKeepsEachItemInItsSlot) {
    std::string reason;
    ASSERT_TRUE(SaveWatchFile(Path("list.QUK"), SampleList(), reason));
    // An older, longer list saved to the same name leaves nothing behind.
    WatchList longer = SampleList();
    // Slot 3 is empty in the sample list, so a leftover of this longer save would show up as an
    // extra item.
    longer.Set(3, {1, 1});
    ASSERT_TRUE(SaveWatchFile(Path("old.QUK"), longer, reason));
    ASSERT_TRUE(SaveWatchFile(Path("old.QUK"), SampleList(), reason));
    for (const char* name : {"list.QUK", "old.QUK"}) {
        // The recalled list replaces the one shown, row for row.
        WatchList list;
        // Slots 3 and 9 are empty in the file. After the recall slot 3 must be blank and the
        // highest slot 5, not 9, which shows the list is replaced and not merged.
        list.Set(3, {1, 1});
        list.Set(9, {2, 2});
        ASSERT_TRUE(RecallWatchFile(Path(name), 4, 20, list, reason)) << reason;
        EXPECT_EQ(list.Highest(), 5);
        // A record's words 0 to 3 are T1 to T4, word 4 is S1 and the data starts at word 5, so
        // word 14 is W10.
        EXPECT_EQ(list.Item(0).name, "FR2W10");
        EXPECT_EQ(list.Item(1).name, "FR0T1");
        EXPECT_TRUE(list.Item(3).name.empty()) << name;
        EXPECT_EQ(list.Item(5).name, "FR3S1");
        EXPECT_EQ(WatchFileText(list), ReadFile("list.QUK"));
    }
}

TEST_F(WatchFileTest, ItemsOutsideTheFrameAreLeftOutAndAtMost32AreRead) {
    std::string text = "[FRAME DUMP ITEMS]\r\n";
    for (int i = 0; i < 40; ++i) {
        // Frames cycle through 0 to 3 while the word equals the slot, so the frame limit and the
        // word limit each drop different items.
        text += std::to_string(i) + "_Frame=" + std::to_string(i % 4) + "\r\n";
        text += std::to_string(i) + "_Word=" + std::to_string(i) + "\r\n";
    }
    text += "[FRAME DUMP COUNT]\r\nNUMITEMS=40\r\n";
    const WatchFileContents contents = ReadWatchFile(File("forty.QUK", text), 4, 20);
    ASSERT_TRUE(contents.ok) << contents.reason;
    // Slots 0..31 read; words up to 24 fit 20 data words.
    ASSERT_EQ(contents.items.size(), 25u);
    EXPECT_EQ(contents.items.back().slot, 24);
    // A smaller frame keeps fewer.
    EXPECT_EQ(ReadWatchFile(Path("forty.QUK"), 2, 20).items.size(), 13u);
}

TEST_F(WatchFileTest, HostileFilesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The second case lacks the count section and the third lacks an item's word, as when a file
    // is cut off. The binary text gives its length to keep its zero bytes, and its literal is
    // split after \x7F because the E would otherwise be read as another hex digit. The last case
    // is one byte over the size limit.
    const Case cases[] = {
        {"empty", ""},
        {"cut before the count", "[FRAME DUMP ITEMS]\r\n0_Frame=1\r\n0_Word=5\r\n"},
        {"cut inside an item", "[FRAME DUMP ITEMS]\r\n0_Frame=1\r\n[FRAME DUMP COUNT]\r\nNUMITEMS=1\r\n"},
        {"garbage count", "[FRAME DUMP COUNT]\r\nNUMITEMS=lots\r\n"},
        {"negative count", "[FRAME DUMP COUNT]\r\nNUMITEMS=-3\r\n"},
        {"garbage item", "[FRAME DUMP ITEMS]\r\n0_Frame=one\r\n0_Word=5\r\n[FRAME DUMP COUNT]\r\nNUMITEMS=1\r\n"},
        {"binary", std::string("\x7F" "ELF\0\0\x01\x02[FRAME", 12)},
        {"oversized", std::string(kMaxWatchFileBytes + 1, ';')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a filled list, because a refusal that cleared the list or took
        // over part of the file would go unnoticed with an empty one.
        WatchList list = SampleList();
        std::string reason;
        EXPECT_FALSE(RecallWatchFile(File("bad.QUK", c.text), 4, 20, list, reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(WatchFileText(list), WatchFileText(SampleList())) << "the list is unchanged";
    }
    // A missing file and a folder cannot be read as a list at all, and they too must leave the
    // shown one alone.
    WatchList list = SampleList();
    std::string reason;
    EXPECT_FALSE(RecallWatchFile(Path("missing.QUK"), 4, 20, list, reason));
    MakeFolder("folder.QUK");
    EXPECT_FALSE(RecallWatchFile(Path("folder.QUK"), 4, 20, list, reason));
    EXPECT_EQ(WatchFileText(list), WatchFileText(SampleList()));
}

}  // namespace
