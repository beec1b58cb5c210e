// Counting the installed cards at attach over a table of virtual-card
// fixtures: the EEPROM mode table, DOS mode, missing interrupts, and the log.
#include <gtest/gtest.h>

#include <vector>

#include "DriverFixture.h"
#include "driver/bridge/CardEnumeration.h"
#include "driver/library/LibraryFlags.h"

namespace driver::test {
namespace {

// Installs sets of virtual cards, lets CountInstalledCards look for them and checks everything it
// reports: the count, a mode byte for each card, the attention and reboot flags, and the log. Most
// situations are rows of one table run by a single parameterised test, which looks for chosen log
// lines among the others. A separate test compares the complete run of entries for one healthy
// card, in order. This constant marks mode bytes that the count has not written; real modes here
// are 0 and 1.
constexpr std::uint8_t kUntouched = 0xEE;

// One row of the table. The text in cards is the card file to install. The name becomes part of
// the test's name, so it must be unique and hold only characters that googletest accepts there.
struct EnumerationCase {
    const char* name;
    const char* cards;
    int count;
    std::vector<std::uint8_t> modes;  // per counted card, kUntouched when not checked
    bool attention;                   // left set: a card lacks its interrupt
    bool needsReboot;
    std::vector<LogEntry> lines;  // among the log's entries

    // Found by googletest through the argument's type, so that a failing case is shown by its name
    // instead of its raw bytes.
    friend void PrintTo(const EnumerationCase& c, std::ostream* out) { *out << c.name; }
};

// These two stand before the table because its rows copy them, and objects in one file are
// initialised in the order they are written.
const std::string kTotal1 = "  Total cards of this type found is 1";
// Logged for an undetermined mode as well, so this line alone does not mean that a reboot is asked
// for.
const LogEntry kDosModeFound{255, "Found a card in DOS mode.  You NEED to consult Factory"};

// The bridge-eeprom entries are word=value pairs. With 0xFFFF in word 10 and 4 in word 12, a word
// 11 of 0x800A gives mode 1 and 0xC00A gives mode 0, and both ask for a reboot. Lines about one
// card use its number, counted from 1, as their code. A card without an interrupt is still counted
// and its mode still read, and an undetermined first card does not keep the second from being
// checked. A foreign sub-vendor is not counted at all.
const EnumerationCase kCases[] = {
    {"FlatOneChannelMode0", "[card]\n", 1, {0}, false, false, {{0, kTotal1}}},
    {"FlatTwoChannelsMode1", "[card]\nchannels = 2\n", 1, {1}, false, false, {{0, kTotal1}}},
    {"DosMode800A",
     "[card]\nbridge-eeprom = 10=0xFFFF 11=0x800A 12=4\n",
     1,
     {1},
     false,
     true,
     {{1, "   Card in DOS Mode Consult Factory."}, kDosModeFound, {0, kTotal1}}},
    {"DosModeC00A",
     "[card]\nbridge-eeprom = 10=0xFFFF 11=0xC00A 12=4\n",
     1,
     {0},
     false,
     true,
     {{1, "   Card in DOS Mode Consult Factory."}, kDosModeFound}},
    // Words that fit no mode ask for attention, not for a reboot.
    {"UndeterminedMode",
     "[card]\nbridge-eeprom = 10=0x1234 11=8 12=0\n",
     1,
     {kUntouched},
     false,
     false,
     {{1, " Can't determine Mode (Flat or Page) of Card, Check Error Logs"}, kDosModeFound}},
    {"OneMemorySpaceIsNotChecked",
     "[card]\nframe-memory = no\nbridge-eeprom = 10=0xFFFF 11=0x800A 12=4\n",
     1,
     {kUntouched},
     false,
     false,
     {{0, kTotal1}}},
    {"MissingInterrupt",
     "[card]\ninterrupt = none\n",
     1,
     {0},
     true,
     false,
     {{1,
       "  Cannot find an interrupt for card 1 You Need to fix this problem (see device manager) "
       "and reboot"},
      {0, kTotal1 + "  BUT you need to fix the interrupt problem first"}}},
    {"SecondCardInDosMode",
     "[card]\n[card]\nbridge-eeprom = 10=0xFFFF 11=0x800A 12=4\n",
     2,
     {0, 1},
     false,
     true,
     {{2, "   Card in DOS Mode Consult Factory."}, {0, "  Total cards of this type found is 2"}}},
    {"UndeterminedBeforeDosMode",
     "[card]\nbridge-eeprom = 10=0x1234 11=8 12=0\n[card]\nbridge-eeprom = 10=0xFFFF "
     "11=0x800A 12=4\n",
     2,
     {kUntouched, 1},
     false,
     true,
     {{1, " Can't determine Mode (Flat or Page) of Card, Check Error Logs"},
      {2, "   Card in DOS Mode Consult Factory."},
      kDosModeFound}},
    {"WrongSubVendor",
     "[card]\nsub-vendor = 0x12345678\n",
     0,
     {},
     false,
     false,
     {{0, "NO CARDS TO LOG INFO ON"}, {0, "  Found 0 Cards Installed"}}},
    {"NoCards",
     "",
     0,
     {},
     false,
     false,
     {{0, "  Found 0 Cards Installed"},
      {0, "  Error Found is P9080_CountCards->no cards found. Error code=0\n"}}},
};

class CardEnumerationTest : public DriverTest,
                            public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(CardEnumerationTest, CountsChecksAndLogs) {
    const EnumerationCase& c = GetParam();
    Cards(c.cards);
    // A global that outlives the test, so it is cleared before the count and again at the end. The
    // checks in between are EXPECTs, which do not leave the function early.
    gNeedsReboot = false;
    bool attention = false;
    std::uint8_t modes[8];
    // Zero would not do as a filler, since it is a valid mode.
    std::fill(std::begin(modes), std::end(modes), kUntouched);
    CardInfoRecord cards[8] = {};
    EXPECT_EQ(
        CountInstalledCards("ORVANE", true, 0x10B5, 0x9056, 0x0500B00B, attention, modes, 8, cards),
        c.count);
    // Compares only the entries a row lists; the row for a missing mode expects the filler to be
    // still there.
    for (std::size_t i = 0; i < c.modes.size(); ++i) EXPECT_EQ(modes[i], c.modes[i]) << i;
    EXPECT_EQ(attention, c.attention);
    EXPECT_EQ(gNeedsReboot, c.needsReboot);
    for (const LogEntry& line : c.lines) EXPECT_TRUE(Logged(line.text, line.code)) << line.text;
    // Counting opens cards to look at them, and none may stay registered afterwards.
    EXPECT_EQ(standIn_->liveCount(kVcardLiveRegistrations), 0u) << "every card closed again";
    gNeedsReboot = false;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CardEnumerationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, CountingLogsTheIdentitiesAndEachCard) {
    Cards("[card]\nchannels = 2\n");
    bool attention = false;
    std::uint8_t modes[8] = {};
    CardInfoRecord cards[8] = {};
    ASSERT_EQ(CountInstalledCards("ORVANE", false, 0x10B5, 0x9056, 0x0500B00B, attention, modes, 8,
                                  cards),
              1);
    // Identities are logged in hexadecimal but addresses in decimal: 3758096384 is 0xE0000000 and
    // 3892314112 is 0xE8000000. The Mem Direct addresses differ from run to run, so they are taken
    // from the record that the same call filled in.
    const std::vector<LogEntry> expected = {
        {170313, std::string(55, '-')},
        {0, "Counting installed cards for cardname ORVANE"},
        {2270, "  Vendor ID 10B5"},
        {2271, "  Device ID 9056"},
        {2272, "  Sub Vendor ID 0500B00B"},
        {0,
         "PCI Card Info for Card Index 0\r\n"
         "Bus      2\r\n"
         "Slot     1\r\n"
         "Function 0\r\n"
         "  Physical Info for card ->\r\n"
         "   NumMemAddresses 2\r\n"
         "      Mem Bytes            MemIndex(0)  256\r\n"
         "      Mem Address          MemIndex(0)  3221225472\r\n"
         "      Mem Direct           MemIndex(0)  " +
             std::to_string(cards[0].userAddress[0]) +
             "\r\n"
             "      Mem Physical Address MemIndex(0)  3758096384\r\n"
             "      Mem Bytes            MemIndex(1)  262144\r\n"
             "      Mem Address          MemIndex(1)  3355443200\r\n"
             "      Mem Direct           MemIndex(1)  " +
             std::to_string(cards[0].userAddress[1]) +
             "\r\n"
             "      Mem Physical Address MemIndex(1)  3892314112\r\n"
             "      Interrupt     10\r\n"
             "      I/O Address   4096\r\n"
             "      I/O Bytes     256\r\n"},
        {0, "  Total cards of this type found is 1"},
    };
    const std::vector<LogEntry> log = Log();
    // Must stop the test on failure: with a shorter log the unsigned subtraction below would wrap
    // round and index far outside the vector.
    ASSERT_GE(log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Aligns the two lists at their ends, so earlier entries do not matter. With 10 entries
        // logged and 7 expected, the comparison starts at entry 3.
        const LogEntry& entry = log[log.size() - expected.size() + i];
        EXPECT_EQ(entry.code, expected[i].code) << i;
        EXPECT_EQ(entry.text, expected[i].text) << i;
    }
}

}  // namespace
}  // namespace driver::test
