// Which argument lists put the program under the server or ask for SIMSTART.
#include <gtest/gtest.h>

#include "core/server/ServerLink.h"

namespace {

struct ArgumentCase {
    std::vector<std::string> arguments;  // after the program's own name
    bool underServer;
    bool simStart;
};

TEST(ServerArgumentsTest, TheServerWordCountsFirstOfTwoOrSecondOfThree) {
    const ArgumentCase cases[] = {
        {{}, false, false},
        {{"Sarvex8x"}, false, false},  // the word alone
        {{"Sarvex8x", "2"}, true, false},
        {{"sarvex8x", "2"}, false, false},  // case counts
        {{"SARVEX8X", "2"}, false, false},
        {{"2", "Sarvex8x"}, false, false},  // second of only two
        {{"2", "Sarvex8x", "x"}, true, false},
        {{"a", "b", "Sarvex8x"}, false, false},
        {{"Sarvex8x", "SIMSTART"}, true, true},
        {{"SIMSTART", "Sarvex8x"}, false, false},  // the first argument is not looked at
        {{"-tray", "x", "SIMSTART"}, false, true},
        {{"Sarvex8x", "2", "simstart"}, true, false},
    };
    for (const ArgumentCase& c : cases) {
        std::string text;
        for (const auto& argument : c.arguments) text += argument + " ";
        SCOPED_TRACE(text);
        bool simStart = !c.simStart;
        EXPECT_EQ(core::server::IsRunningUnderServer(c.arguments, simStart), c.underServer);
        EXPECT_EQ(simStart, c.simStart);
    }
}

}  // namespace
