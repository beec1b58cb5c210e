/*
 * Loads small databases through pdbaseclass and checks name searches, the lookup tables named by
 * the header, and the progress messages sent to the main window. LoadNames builds a version 26
 * text file from a list of names and loads it into the fixture's database, so a record's index is
 * its position in that list. The last tests cover how hardware fields map to display slots and how
 * the global array of databases is created and freed.
 */
#include <gtest/gtest.h>

#include "PdbaseFixture.h"
#include "common/LibGlobals.h"
#include "setup/pdbase/ParamDatabase.h"

namespace setup::pdb {
namespace {

class ParamDatabaseTest : public PdbaseTest {
  protected:
    // A text database whose names are in no order, one of them twice.
    void LoadNames(const Lines& names) {
        Lines params;
        // The position also goes into the CVT column, so records that share a name still differ.
        for (std::size_t i = 0; i < names.size(); ++i) {
            params.push_back(Tabbed(Columns26(names[i], std::to_string(i))));
        }
        WriteDb("NAMES.PDB", TextFile(Header26(), params));
        db_.LoadFromFile(0, DbPath("NAMES.PDB"));
    }
    pdbaseclass db_{0};
};

TEST_F(ParamDatabaseTest, SearchesFindEveryRecordWhateverTheFileOrder) {
    const Lines names = {"ZETA", "ALPHA", "MIKE", "BRAVO", "ALPHA2", "MIKE", "9LIVES"};
    LoadNames(names);
    ASSERT_EQ(db_.ParamCount(), 7);
    // Keys are normalised like stored names: "AL PHA" loses its space, and the stored "9LIVES"
    // answers to "_LIVES". Of the two MIKE records the earlier one, index 2, is returned. An empty
    // prefix gives record 0, which is ZETA here and not the first by name.
    const struct {
        const char* key;
        std::int32_t exact;
        std::int32_t prefix;
    } cases[] = {
        {"ZETA", 0, 0},   {"ALPHA", 1, 1},  {"ALPHA2", 4, 4},  {"BRAVO", 3, 3}, {"MIKE", 2, 2},
        {"AL PHA", 1, 1}, {"_LIVES", 6, 6}, {"ZETA  ", 0, 0},  {"A", -1, 1},    {"AL", -1, 1},
        {"M", -1, 2},     {"NOPE", -1, -1}, {"ZETAX", -1, -1}, {"", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db_.FindParamExact(c.key), c.exact) << c.key;
        EXPECT_EQ(db_.FindParamPrefix(c.key), c.prefix) << c.key;
    }
    // The file order is what the popup lists.
    EXPECT_EQ(RecordText(db_.Record(0)->ParamName), "ZETA              ");

    db_.Clear();
    EXPECT_EQ(db_.FindParamExact("ZETA"), -1);
    EXPECT_EQ(db_.FindParamPrefix(""), -1);
    EXPECT_EQ(db_.FileName(), "");
    EXPECT_EQ(db_.Record(0), nullptr);
}

TEST_F(ParamDatabaseTest, LookupTablesComeFromTheDatabasesFolder) {
    // The header made by Header26 names "mytables", so this file must exist before LoadNames runs.
    WriteDb("MYTABLES.LUT", JoinLines({"2", "1", "x", "VOLTS", "2", "0", "0", "10", "100"}));
    LoadNames({"A"});
    ASSERT_EQ(db_.Luts().count, 1);
    EXPECT_EQ(RecordText(db_.Luts().tables[0].Name), "VOLTS");
    EXPECT_DOUBLE_EQ(db_.Luts().tables[0].Interpolate(2.5), 25.0);

    db_.Clear();  // the tables stay until the next load
    EXPECT_EQ(db_.Luts().count, 1);
    // With the file gone, the next load has to drop the tables that Clear kept.
    std::filesystem::remove(Path("PDBASE/MYTABLES.LUT"));
    LoadNames({"A"});
    EXPECT_EQ(db_.Luts().count, 0);
}

TEST_F(ParamDatabaseTest, ProgressIsSentEveryHundredRecordsOfEitherLoader) {
    int window = 0;
    const platform::Handle handle = platform::RegisterWindow(&window);
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> sent;
    // wParam carries the database index and lParam the number of records done. For 250 records
    // that means 100 and 200; the last 50 send nothing.
    platform::SetSendMessageHandler([&](void* native, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) -> std::intptr_t {
        EXPECT_EQ(native, &window);
        EXPECT_EQ(message, 0x8002u);
        sent.emplace_back(wParam, lParam);
        return 0;
    });

    Lines params(250, Tabbed(Columns26()));
    WriteDb("P.PDB", TextFile(Header26(), params));
    PdbaseHeader header{};
    header.FileVersion = 26.0;
    WriteDb("Q.PBIN", RecordFile(header, std::vector<ParamRecord>(250, MakeRecord("R", 1))));
    pdbaseclass db(5);
    for (const char* name : {"P.PDB", "Q.PBIN"}) {
        sent.clear();
        common::KelLibGlobals.mainWindow = 0;  // no main window: nothing sent
        db.LoadFromFile(5, DbPath(name));
        EXPECT_TRUE(sent.empty()) << name;
        common::KelLibGlobals.mainWindow = handle;
        db.LoadFromFile(5, DbPath(name));
        EXPECT_EQ(db.ParamCount(), 250);
        EXPECT_EQ(sent, (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{5, 100}, {5, 200}}))
            << name;
    }
    // The handler captures local variables by reference, so it must be removed before they go out
    // of scope; the global window handle is reset for the tests that follow.
    common::KelLibGlobals.mainWindow = 0;
    platform::SetSendMessageHandler({});
    platform::CloseHandle(handle);
}

TEST(HardwareFieldsTest, DisplaySlotsByDatabaseType) {
    // Distinct values show where each field lands. Type 1 puts the first two fields in slots 0 and
    // 1 and the next five in slots 6 to 10; type 2 fills only the latter, and type 0 puts six
    // fields in slots 0 to 5. The eighth field is not shown for these types.
    const std::array<std::uint32_t, 8> fields = {1, 2, 3, 4, 5, 6, 7, 8};
    using Slots = std::array<std::uint32_t, 12>;
    const struct {
        std::uint32_t type;
        Slots slots;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {1, {1, 2, 0, 0, 0, 0, 3, 4, 5, 6, 7, 0}},
        {2, {0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 7, 0}},
        {3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(GetHardwareFieldsForDisplay(c.type, fields), c.slots);

    ParamRecord record{};
    for (std::uint32_t i = 0; i < 8; ++i) record.HardwareField[i] = fields[i];
    EXPECT_EQ(GetHardwareFieldsForDisplay(1, record), cases[1].slots);
}

TEST(PDbaseAryTest, OneDatabaseForEachStream) {
    CreatePDbaseAry();
    for (std::uint32_t i = 0; i < kPdbaseCount; ++i) {
        ASSERT_NE(__gPDbaseAry[i], nullptr);
        EXPECT_EQ(__gPDbaseAry[i]->Index(), i);
        EXPECT_EQ(__gPDbaseAry[i]->ParamCount(), 0);
        // A search in a database that has loaded nothing must answer -1.
        EXPECT_EQ(__gPDbaseAry[i]->FindParamExact("A"), -1);
    }
    FreePDbaseAry();
    EXPECT_EQ(__gPDbaseAry[0], nullptr);
}

}  // namespace
}  // namespace setup::pdb
