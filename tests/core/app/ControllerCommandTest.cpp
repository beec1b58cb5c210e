/*
 * Runs numbered commands through RunControllerCommand on one atomic state and checks where that
 * state ends. A state the handler sets stays, while a handler that returns without setting one, or
 * throws, gives back the state from before the call.
 */
#include "core/app/ControllerCommand.h"

#include <gtest/gtest.h>

namespace {

using namespace core::app;

TEST(ControllerCommandTest, EveryWayOutLeavesBusy) {
    std::atomic<std::int32_t> state{kAppRunning};
    int ran = 0;
    ControllerCommands commands;
    commands.reloadOptions = [&] {
        ++ran;
        EXPECT_EQ(state.load(), kAppBusy);
        state = kAppRunning;
    };
    commands.loadProject = [&] { state = kAppProjectLoaded; };
    // Stand-alone the project commands return before their work.
    commands.unloadProject = [&] { ++ran; };

    RunControllerCommand(state, 6, commands);
    EXPECT_EQ(state.load(), kAppRunning);
    RunControllerCommand(state, 7, commands);
    EXPECT_EQ(state.load(), kAppProjectLoaded);
    // The unload handler leaves the state alone, so kAppProjectLoaded comes back from before this
    // call, not the kAppRunning the test began with.
    RunControllerCommand(state, 8, commands);
    EXPECT_EQ(state.load(), kAppProjectLoaded);
    // Unknown codes and commands with no handler.
    for (std::uintptr_t code : {0u, 5u, 9u, 11u}) {
        RunControllerCommand(state, code, commands);
        EXPECT_EQ(state.load(), kAppProjectLoaded) << code;
    }
    // One reload and one unload: the four codes in the loop ran neither handler.
    EXPECT_EQ(ran, 2);
}

TEST(ControllerCommandTest, ThrowingCommandStillRestoresTheState) {
    std::atomic<std::int32_t> state{kAppRunning};
    ControllerCommands commands;
    commands.setLiveMode = [] { throw std::runtime_error("card call failed"); };
    EXPECT_THROW(RunControllerCommand(state, 9, commands), std::runtime_error);
    EXPECT_EQ(state.load(), kAppRunning);
}

}  // namespace
