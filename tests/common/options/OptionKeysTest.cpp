#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "common/options/OptionKeys.h"
#include "platform/AsciiCase.h"

namespace common::options {
namespace {

// Each key has a place of its own in the file and a field of its own in the
// record: two rows sharing either would lose one value on every save (the
// round trip cannot see a shared field, as both rows carry the same value).
TEST(OptionKeys, EveryKeyHasItsOwnNameAndField) {
    std::set<std::pair<std::string, std::string>> names;
    std::set<std::size_t> fields;
    for (const OptionKey& key : OptionKeys()) {
        EXPECT_TRUE(names.emplace(platform::AsciiLowered(key.section),
                                  platform::AsciiLowered(key.key))
                        .second)
            << "[" << key.section << "] " << key.key;
        EXPECT_TRUE(fields.insert(key.offset).second) << key.key;
        EXPECT_LT(key.offset, sizeof(OptionsRecord)) << key.key;
        EXPECT_NE(key.savedBy, 0) << key.key;
    }
}

}  // namespace
}  // namespace common::options
