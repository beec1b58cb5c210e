// The virtual-card file: what it describes, what it refuses, where it is found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "StandIn.h"
#include "platform/Paths.h"

namespace vcard::test {
namespace {

using namespace driver;

// The error is matched as a substring of lastError(), so an entry may stop before the end of the
// full message.
struct BadText {
    const char* text;
    const char* error;
};

TEST_F(StandInTest, BadTextsAreRefusedWithTheirLine) {
    // Two valid cards are in place first, so that the count of 2 after each refusal shows that the
    // old set survived it.
    Cards("[card]\n[card]\n");
    const BadText cases[] = {
        {"channels = 2\n", "line 1: a key before the first [card]"},
        {"[card]\n\nchannels = 3\n", "line 3: channels must be 1 or 2"},
        {"[card]\nchanels = 2\n", "line 2: unknown key 'chanels'"},
        {"[cards]\n", "line 1: unknown section [cards]"},
        {"[card]\njust words\n", "line 2: expected 'key = value'"},
        {"[card]\ninterrupt = 255\n", "line 2: interrupt must be a number 0-254 or none"},
        {"[card]\nsub-vendor = 0x1FFFFFFFF\n", "line 2: sub-vendor must be a 32-bit number"},
        {"[card]\nvendor = 12ab\n", "line 2: vendor must be a 16-bit number"},
        {"[card]\nbridge-eeprom = 128=1\n", "line 2: expected word=value pairs (words 0-127"},
        {"[card]\nchannel-a-eeprom = 3=0x10000\n",
         "line 2: expected word=value pairs (words 0-159"},
        {"[card]\ndaughter-a = pell\n", "line 2: daughter-a must be one of none"},
        {"[card]\nframe-memory = maybe\n", "line 2: frame-memory must be yes or no"},
        {"[card]\nbit-rate = 33000001\n", "line 2: bit-rate must be a number of bits per second"},
    };
    for (const BadText& bad : cases) {
        EXPECT_EQ(standIn_->loadCards(bad.text), -1) << bad.text;
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, bad.error, standIn_->lastError());
        EXPECT_EQ(standIn_->cardCount(), 2) << "a refused text changes nothing";
    }
    std::string many;
    for (int i = 0; i < 17; ++i) many += "[card]\n";
    EXPECT_EQ(standIn_->loadCards(many.c_str()), -1);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "line 17: more than 16 cards",
                        standIn_->lastError());
}

TEST_F(StandInTest, CardsCannotBeReplacedWhileRegistered) {
    // The text mixes both comment signs, an upper-case section name and a key with stray spaces,
    // so opening the card also shows that the parser accepts them.
    OpenedCard card =
        OpenFirst("# one card\n[CARD]\n; spaces and case do not matter\n  Channels = 2  \n");
    // The text itself is valid. The result is -2 rather than the -1 of a bad text, which tells the
    // two refusals apart.
    EXPECT_EQ(standIn_->loadCards("[card]\n"), -2);
    standIn_->Close(card);
    // Once the card is closed the load goes through; an empty text is valid and leaves no cards.
    EXPECT_EQ(standIn_->loadCards(""), 0);
    EXPECT_EQ(standIn_->cardCount(), 0);
}

class CardFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root folder is shared by the whole process, so the old one is kept for TearDown. The
        // process id in the new folder's name keeps test processes running side by side apart.
        oldRoot_ = platform::RootFolder();
        root_ =
            std::filesystem::temp_directory_path() / ("vcard-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "System" / "HardwareConfiguration");
        platform::SetRootFolder(root_.string());
    }
    void TearDown() override {
        ::unsetenv("ORVANE_VCARD_FILE");
        // The old root comes back before the folder is deleted, so the process is not left with a
        // root that no longer exists.
        platform::SetRootFolder(oldRoot_);
        std::filesystem::remove_all(root_);
    }
    void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    std::string oldRoot_;
    std::filesystem::path root_;
};

// The attach reads the file under the root (names in any case, as on
// Windows), or the one the environment names.
TEST_F(CardFileTest, AttachReadsTheFileUnderTheRootOrTheNamedOne) {
    Write(root_ / "System" / "HardwareConfiguration" / "virtualcards.TXT",
          "[card]\n[card]\nchannels = 2\n");
    {
        StandIn standIn;
        // Nothing was loaded by hand here, so the count comes from the file read while the object
        // was constructed.
        EXPECT_EQ(standIn.cardCount(), 2);
        EXPECT_STREQ(standIn.lastError(), "");
    }
    Write(root_ / "Other.txt", "[card]\n");
    ::setenv("ORVANE_VCARD_FILE", "Other.txt", 1);
    {
        StandIn standIn;
        // The variable holds a bare name and the file lies in root_, so the name is looked up
        // under the root. One card instead of two shows which file was read.
        EXPECT_EQ(standIn.cardCount(), 1);
        // A missing file counts as success and clears the card loaded before, unlike a refused
        // text, which leaves the earlier cards in place.
        EXPECT_EQ(standIn.loadCardFile((root_ / "missing.txt").c_str()), 0);
        EXPECT_EQ(standIn.cardCount(), 0) << "a missing file describes no cards";
    }
    Write(root_ / "Other.txt", "[card]\nchannels = two\n");
    {
        StandIn standIn;
        EXPECT_EQ(standIn.cardCount(), 0) << "a corrupt file serves no cards";
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Other.txt: line 2: channels must be 1 or 2",
                            standIn.lastError());
    }
}

}  // namespace
}  // namespace vcard::test
