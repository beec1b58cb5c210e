#include <gtest/gtest.h>

#include "platform/AsciiCase.h"
#include "support/ScopedLocale.h"

namespace platform {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLettersWhateverTheLocale) {
    test::TurkishLocale locale;
    ASSERT_TRUE(locale.Active()) << "no Turkish locale (tr_TR) could be had";
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"libTARNIX_V732.so", "libTarnix_V732.so", true},
        {"DISABLED", "disabled", true},
        {"\xC4\xB0", "i", false},         // dotted capital I (UTF-8) is no ASCII letter
        {"\xC4\xB1", "I", false},         // nor is dotless small i
        {"\xC3\x84", "\xC3\xA4", false},  // bytes above 0x7F are compared as they are
        {"ORVANE", "ORVANE_", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_EQ(AsciiLowered("WINDRVR6 \xC4\xB0\xFD"), "windrvr6 \xC4\xB0\xFD");
    EXPECT_EQ(AsciiUppered("orvane_io.dll \xC4\xB1"), "ORVANE_IO.DLL \xC4\xB1");
}

}  // namespace
}  // namespace platform
