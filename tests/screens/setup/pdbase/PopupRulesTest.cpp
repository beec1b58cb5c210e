/*
 * Checks the rules behind the popup without opening the window: the texts made from a parameter's
 * place and record, the search for a typed name, and the list of rows kept for the quick view. The
 * text rules work on values built in the test and need no fixture. The search and the list read a
 * loaded database, so their tests derive from PopupTest and load a stream first.
 */
#include <gtest/gtest.h>

#include "PopupFixture.h"
#include "screens/setup/pdbase/PopupPdbaseRules.h"
#include "setup/RecordText.h"

namespace screens::test {
namespace {

TEST(PopupPlaceTest, PlaceTextByDatabaseType) {
    // Slot k holds k + 1, so each number in a text names the slot it came from. The PCM text reads
    // slots 0, 1, 2 and 4, and both bus types read slots 6 to 10, differing in one label. A type
    // outside 0 to 2 gives an empty text.
    const std::array<std::uint32_t, 12> slots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    EXPECT_EQ(PlaceText(0, slots), "Fr 1  Wd 2  Fr Int 3  Wd Int 5  ");
    EXPECT_EQ(PlaceText(1, slots), "Bus 7  RT 8  Msg 9  WD 10  T/R 11  ");
    EXPECT_EQ(PlaceText(2, slots), "Bus 7  RT 8  SA 9  WD 10  T/R 11  ");
    EXPECT_EQ(PlaceText(3, slots), "");
}

TEST(PopupInfoTest, InfoTextsOfARecord) {
    setup::ParamRecord record{};
    setup::SetRecordText(record.ParamName, "TEMP 1            ");
    record.Msb = 15;
    record.Lsb = 4;
    record.ParamNumBits = 12;
    record.DataFormat = 1;
    record.SpecialProcess = 3;
    record.Euc = 0.5;
    record.PlusB = -3.25;
    // Field k holds 10 + k. The value 12 therefore appears as "Fr Int" in the PCM caption and as
    // "Bus" in the caption of type 2, the same field under two meanings.
    for (int k = 0; k < 8; ++k) record.HardwareField[k] = 10 + k;

    const ParamInfoTexts pcm = MakeParamInfoTexts(0, record);
    EXPECT_EQ(pcm.msb, "15");
    EXPECT_EQ(pcm.lsb, "4");
    EXPECT_EQ(pcm.numBits, "12");
    EXPECT_EQ(pcm.dataFormat, "TWOS COMP");
    EXPECT_EQ(pcm.specialSolve, "Word Swap + Byte Swap");
    EXPECT_EQ(pcm.euc, "0.5");
    EXPECT_EQ(pcm.plusB, "-3.25");
    EXPECT_EQ(pcm.caption, "Param Info : TEMP1 ( Fr 10  Wd 11  Fr Int 12  Wd Int 14   )");
    // The bus fields start at hardware field 2.
    EXPECT_EQ(MakeParamInfoTexts(2, record).caption,
              "Param Info : TEMP1 ( Bus 12  RT 13  SA 14  WD 15  T/R 16   )");
}

// Values 0 to 5 have a text, where 3 joins the texts of 1 and 2, and 5 those of 1 and 4. The value
// 6 is not joined in that way and gives an empty text.
TEST(PopupInfoTest, SpecialProcessTexts) {
    const char* texts[] = {"None",      "Byte Swap",
                           "Word Swap", "Word Swap + Byte Swap",
                           "Reversed",  "Reversed + Byte Swap",
                           ""};
    setup::ParamRecord record{};
    for (int value = 0; value <= 6; ++value) {
        record.SpecialProcess = value;
        EXPECT_EQ(MakeParamInfoTexts(0, record).specialSolve, texts[value]) << value;
    }
}

class PopupFindTest : public PopupTest {};

TEST_F(PopupFindTest, TypedTextsFindTheirNames) {
    // Out of order, so a search over the file order would miss some.
    const setup::pdbaseclass& db = LoadStream(0, {"ZETA", "ALPHABET", "_1ST", "ALPHA", "BETA_2"});
    // exact is the row of the whole name and prefix the lowest row that starts with the typed
    // text, each -1 when there is none. An empty text equals no name but starts every one, hence
    // -1 and 0. Underscores count, so "beta2" does not reach BETA_2.
    struct Case {
        const char* typed;
        std::int32_t exact, prefix;
    } cases[] = {
        {"alpha", 3, 1},
        {"ALP", -1, 1},
        {"a l-p h a", 3, 1},
        {"_1st", 2, 2},
        // A leading digit becomes '_', so "1st" is "_ST".
        {"1st", -1, -1},
        {"1", -1, 2},
        {"zeta", 0, 0},
        {"beta_", -1, 4},
        {"gamma", -1, -1},
        {"", -1, 0},
        {"b e t a _ 2", 4, 4},
        {"beta2", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTypedName(&db, c.typed).row, c.exact) << c.typed;
        EXPECT_EQ(FindTypedPrefix(&db, c.typed), c.prefix) << c.typed;
    }
    // The cleaned and padded name comes back even when no row was found.
    EXPECT_EQ(FindTypedName(&db, "1st").text, "_ST               ");
    EXPECT_EQ(FindTypedName(nullptr, "zeta").row, -1);
    EXPECT_EQ(FindTypedPrefix(nullptr, "zeta"), -1);
}

TEST(PopupFindMessageTest, NotFoundMessage) {
    // The name goes in with its padding, so 13 blanks of padding and one separating blank stand
    // before "Not".
    EXPECT_EQ(NotFoundMessage("GAMMA             "),
              "The parameter GAMMA              Not found..check spelling");
}

class QuickViewTest : public PopupTest {};

TEST_F(QuickViewTest, KeepsTheVisibleRowsOnlyWhileAProjectIsLoaded) {
    const setup::pdbaseclass& db = LoadStream(1, {"A", "B", "C", "D"});
    QuickViewList list;
    // One state below the loaded project, so the list stays empty although the database has four
    // rows.
    list.Update(kAppStateProjectLoaded - 1, 1, &db, 0, 10);
    EXPECT_EQ(list.Count(), 0);

    // The last two arguments are the first visible row and the number of rows. Starting at 1 for
    // two rows keeps B and C, and Name counts from the start of the list, not of the database.
    list.Update(kAppStateProjectLoaded, 1, &db, 1, 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Name(1, 0), "B                 ");
    EXPECT_EQ(list.Description(1, 1).substr(0, 7), "Desc 2 ");

    list.Update(kAppStateProjectLoaded, 1, &db, 2, 10);  // cut at the row count
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Name(1, 1), "D                 ");

    // The fixture created this database but nothing was loaded into it. The update must drop the
    // rows kept before, and asking for a row past the count then gives an empty text.
    const setup::pdbaseclass& empty = *setup::__gPDbaseAry[2];
    list.Update(kAppStateProjectLoaded, 1, &empty, 0, 10);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Name(1, 0), "");
    EXPECT_EQ(list.Description(1, 0), "");
}

TEST_F(QuickViewTest, HoldsAtMost64Rows) {
    Lines names;
    for (int i = 0; i < 70; ++i) names.push_back("P" + std::to_string(i));
    const setup::pdbaseclass& db = LoadStream(0, names);
    QuickViewList list;
    // From row 3 of 70 there are 67 rows left, which the list cuts to 64. Its last entry, 63, is
    // therefore database row 66.
    list.Update(kAppStateProjectLoaded, 0, &db, 3, 100);
    ASSERT_EQ(list.Count(), QuickViewList::kRows);
    EXPECT_EQ(list.Name(0, 63), "P66               ");
}

}  // namespace
}  // namespace screens::test
