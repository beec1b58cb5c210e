// The program's table of the bit-sync library's entry points against the
// built library: every name it asks for is exported.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CardLibrary.h"
#include "core/cards/BitsyncDllTable.h"

namespace {

using BitsyncDllTableLibraryTest = ::test::CardLibraryTest;

TEST_F(BitsyncDllTableLibraryTest, EveryEntryIsFoundInTheBuiltLibrary) {
    const platform::Handle tarnix = platform::LoadModule("Tarnix_V732.dll");
    ASSERT_NE(tarnix, platform::kInvalidHandle) << platform::ModuleErrorText();
    core::cards::BitsyncDllTable table;
    EXPECT_EQ(core::cards::BindBitsyncDllTable(tarnix, table), 99);
    for (const char* name : core::cards::kBitsyncDllNames) {
        EXPECT_NE(platform::GetModuleSymbol(tarnix, name), nullptr) << name;
    }
    const std::set<std::string> distinct(core::cards::kBitsyncDllNames.begin(),
                                         core::cards::kBitsyncDllNames.end());
    EXPECT_EQ(distinct.size(), 98u);
    EXPECT_EQ(table.TarnGetFSP_Enabled, table.TarnGetFSP_EnabledAgain);
    EXPECT_NE(table.TarnBorGetSoftBitValues, nullptr);
    platform::FreeModule(tarnix);
}

}  // namespace
