/*
 * Pins the fixed English texts given for Winsock error numbers and errno values, and checks the
 * local host look-up against the machine the test runs on. The error table sends each code through
 * both look-ups, because a number can have a text in one and none in the other. The host test
 * takes gethostname as the truth and accepts either outcome of name resolution, so it does not
 * depend on the network setup.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/NetworkText.h"

namespace common {
namespace {

TEST(NetworkText, ErrorTexts) {
    // The two look-ups answer an unknown code differently: "Unk Error" from the first, an empty
    // text from the second. 10014 is known only to the second, 11001 to 11004 only to the first.
    const struct {
        int code;
        const char* lookup;    // WinsockErrorText
        const char* hostName;  // HostNameErrorText
    } cases[] = {
        {10004, "The (blocking) call was canceled using WSACancelBlockingCall.", ""},
        {10014, "Unk Error", "The namelen parameter is too small."},
        {10036, "A blocking Windows Sockets operation is in progress.",
         "A blocking Windows Sockets operation is in progress."},
        {10050,
         "The Windows Sockets implementation has detected that the network subsystem has failed.",
         "The Windows Sockets implementation has detected that the network subsystem has failed."},
        {10093, "A successful WSAStartup must occur before using this function.",
         "A successful WSAStartup must occur before using this function."},
        {11001, "Authoritative Answer Host not found.", ""},
        {11002, "Non-Authoritative Host not found, or SERVERFAIL.", ""},
        {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP.", ""},
        {11004, "Valid name, no data record of requested type.", ""},
        {0, "Unk Error", ""},
        {-1, "Unk Error", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WinsockErrorText(c.code), c.lookup) << c.code;
        EXPECT_EQ(HostNameErrorText(c.code), c.hostName) << c.code;
    }

    // System codes are errno values, in English whatever the locale.
    EXPECT_EQ(SysErrorText(ENOENT), "No such file or directory\r\n");
    // Old text in the argument shows that a failed look-up replaces it rather than keeping or
    // extending it.
    std::string message = "old";
    GetSysErrorMsg(99999, message);
    EXPECT_EQ(message, "**Error in GetSysErrorMsg**");
    GetSysErrorMsg(0xFFFFFFFFu, message);
    EXPECT_EQ(message, "**Error in GetSysErrorMsg**");
}

TEST(NetworkText, LocalHostNameAndAddress) {
    // A name that is too long may come back without a terminator; the zeroed array and the size
    // less one guarantee it.
    char expected[512] = {};
    ASSERT_EQ(::gethostname(expected, sizeof(expected) - 1), 0);
    std::string name;
    ASSERT_TRUE(GetLocalHostName(name));
    EXPECT_EQ(name, expected);

    std::string address, hostName;
    // Recognisable start values: when resolution fails, these four bytes must come back unchanged.
    std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    if (GetLocalHostAddress(address, hostName, bytes)) {
        EXPECT_EQ(address, std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                               std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
    } else {  // a machine whose name does not resolve
        // On failure the address argument carries an error text instead of an address, and it must
        // be one of the texts pinned above.
        bool known = false;
        for (const int code : {10004, 10036, 10050, 10093, 11001, 11002, 11003, 11004}) {
            known = known || address == WinsockErrorText(code);
        }
        EXPECT_TRUE(known) << address;
        EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    }
    // The host name is filled in on both paths, even when no address was found for it.
    EXPECT_EQ(hostName, expected);
}

}  // namespace
}  // namespace common
