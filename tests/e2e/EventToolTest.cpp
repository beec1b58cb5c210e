// build/bin/orvane_event driven as separate processes, against itself and
// against events this process made through the platform layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Event.h"
#include "support/ChildProcess.h"

namespace {

using test::ChildProcess;

// Runs the event tool as child processes and judges it by its exit status and the line it prints.
// A set or a wait that succeeds exits with 0, a failed or malformed command with 1, and a wait
// that runs out with 2. An event lives only while some process holds it, so each test that needs
// one first starts a holder or creates the event itself.
constexpr const char* kTool = "orvane_event";

// The process id keeps test runs side by side off each other's events; `what` keeps the tests of
// one run apart.
std::string UniqueName(const char* what) {
    return std::string("EventTool ") + what + " " + std::to_string(::getpid());
}

int RunTool(std::vector<std::string> arguments) { return ChildProcess(kTool, std::move(arguments)).Wait(); }

// A `hold` of name, ready once its "ready" line has come; let go by ending
// its input, so the event goes with the last holder as it should.
struct Holder {
    explicit Holder(const std::string& name)
        : process(kTool, {"hold", name}, {}, test::ChildPipes{true, true}) {}
    // The input must close before the wait, since `hold` ends only when its input does. A test may
    // already have done both, so they can run twice.
    ~Holder() {
        process.CloseInput();
        process.Wait();
    }
    ChildProcess process;
};

TEST(EventToolTest, HoldSetAndWaitMeetOnOneEvent) {
    const std::string name = UniqueName("meet");
    Holder holder(name);
    // Without this line read first, `set` could run before the event exists and exit with 1.
    ASSERT_EQ(holder.process.ReadLine(), "ready");

    ChildProcess waiter(kTool, {"wait", name, "10000"}, {}, test::ChildPipes{false, true});
    // The waiter may not be waiting yet; the event stays signalled until a wait takes it, so
    // either order passes.
    EXPECT_EQ(RunTool({"set", name}), 0);
    EXPECT_EQ(waiter.ReadLine(), "signalled");
    EXPECT_EQ(waiter.Wait(), 0);

    // Auto-reset: the one set was taken by the waiter.
    ChildProcess late(kTool, {"wait", name, "50"}, {}, test::ChildPipes{false, true});
    EXPECT_EQ(late.ReadLine(), "timeout");
    EXPECT_EQ(late.Wait(), 2);
}

TEST(EventToolTest, TheToolReachesEventsOfAProcessOfOurs) {
    const std::string name = UniqueName("ours");
    const auto ours = platform::Event::CreateNamed(name, false, false).event;
    ASSERT_TRUE(ours);

    EXPECT_EQ(RunTool({"set", name}), 0);
    // This wait also takes the signal, leaving the event clear for the second half.
    EXPECT_EQ(ours->Wait(0), platform::WaitResult::Signalled);

    ours->Set();
    ChildProcess waiter(kTool, {"wait", name, "10000"}, {}, test::ChildPipes{false, true});
    EXPECT_EQ(waiter.ReadLine(), "signalled");
    EXPECT_EQ(waiter.Wait(), 0);
    // The tool's wait used up the signal set here, so both processes share one event.
    EXPECT_EQ(ours->Wait(0), platform::WaitResult::Timeout);
}

TEST(EventToolTest, SettingAnEventNobodyHoldsFails) {
    EXPECT_EQ(RunTool({"set", UniqueName("missing")}), 1);
}

TEST(EventToolTest, HoldEndsWithItsInputAndTheEventGoesWithIt) {
    const std::string name = UniqueName("end");
    Holder holder(name);
    ASSERT_EQ(holder.process.ReadLine(), "ready");
    // The opened event is a temporary; kept in a variable, it would be another holder and the
    // event would outlive the tool.
    EXPECT_TRUE(platform::Event::OpenNamed(name));

    holder.process.CloseInput();
    EXPECT_EQ(holder.process.Wait(), 0);
    EXPECT_FALSE(platform::Event::OpenNamed(name));
    EXPECT_EQ(RunTool({"set", name}), 1);
}

TEST(EventToolTest, MalformedCommandsFail) {
    const std::string name = UniqueName("malformed");
    // A timeout must be plain digits and below 4294967295, the largest 32-bit value, which is
    // itself refused.
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"pulse", name},
        {"set"},
        {"set", name, "extra"},
        {"wait", name},
        {"wait", name, "soon"},
        {"wait", name, "-5"},
        {"wait", name, "10ms"},
        {"wait", name, "4294967295"},
        {"wait", name, "99999999999"},
    };
    for (const auto& command : commands) {
        std::string shown;
        for (const auto& word : command) shown += word + " ";
        EXPECT_EQ(RunTool(command), 1) << shown;
    }
}

}  // namespace
