#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IniBatchKeys.h"

namespace common {
namespace {

// Keys found again ignoring case, apart by section, and every one still
// found once the table holds far more than it was sized for.
TEST(IniBatchKeysTest, FindsEachKeyOfASectionAgainHoweverManyAreAdded) {
    IniBatchKeys keys(2);
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("Word" + std::to_string(i));
    for (std::size_t section = 0; section < 2; ++section) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto number = static_cast<std::uint32_t>(section * 10000 + i);
            EXPECT_EQ(keys.Add(section, names[i], number), std::make_pair(number, true)) << i;
        }
    }
    const std::vector<std::string> upper = {"WORD0", "word4999", "wOrD2500"};
    const std::uint32_t first[] = {0, 4999, 2500};
    for (std::size_t section = 0; section < 2; ++section) {
        for (std::size_t k = 0; k < upper.size(); ++k) {
            const auto number = static_cast<std::uint32_t>(section * 10000 + first[k]);
            EXPECT_EQ(keys.Add(section, upper[k], 99999), std::make_pair(number, false));
        }
    }
    EXPECT_EQ(keys.Add(2, "Word0", 7), std::make_pair(7u, true));
}

}  // namespace
}  // namespace common
