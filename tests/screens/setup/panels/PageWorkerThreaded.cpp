// The page worker's drain, the GUI thread's one wait for a page's card work
// before another takes the stream: the job in hand finishes, the jobs not
// yet begun are dropped (their owners told), a stopped thread's end is
// waited for, and the wait has a bound. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "screens/setup/panels/PageWorker.h"
#include "support/CallGate.h"
#include "support/Eventually.h"

namespace screens::panels {
namespace {

using std::chrono::steady_clock;

// The owner's thread is the test's: what the worker posts waits here until
// RunPosted.
class PageWorkerThreaded : public ::testing::Test {
  protected:
    PageWorker::Post Post() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(call));
        };
    }
    void RunPosted() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(posted_);
        }
        for (std::function<void()>& call : calls) call();
    }
    // A card command: `job` on the worker, then its result or its drop here.
    void Command(PageWorker& worker, const std::string& name, std::function<void()> job = {}) {
        worker.Run(
            [this, name, job] {
                if (job) job();
                Ran(name);
            },
            [this, name] { steps.push_back("done " + name); },
            [this, name] { steps.push_back("dropped " + name); });
    }
    void Ran(const std::string& name) {
        std::lock_guard lock(mutex_);
        ran_.push_back(name);
    }
    std::vector<std::string> RanJobs() {
        std::lock_guard lock(mutex_);
        return ran_;
    }
    // Returns once the worker has the held job in hand.
    void HoldFirstJob(PageWorker& worker) {
        gate.Hold();
        Command(worker, "held", [this] { gate.Pass(); });
        ASSERT_TRUE(::test::Eventually([this] { return gate.Held(); }));
    }

    test::CallGate gate;
    std::vector<std::string> steps;  // the owner's thread's

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::string> ran_;
};

// A load held by the card and two asked for behind it, then the end of a
// stopped poll: once every one of them ran, the GUI thread waiting for all
// (3.8 s with a busy bit synchronizer, 12.6 s with a Tarn that does not
// answer). Now the held one ends and shows its result, the two never reach
// the card and their owner hears so, and the poll's end is still waited for.
TEST_F(PageWorkerThreaded, DrainEndsTheJobInHandDropsTheQueuedAndWaitsForAThreadsEnd) {
    PageWorker worker(Post());
    ASSERT_NO_FATAL_FAILURE(HoldFirstJob(worker));
    Command(worker, "second");
    bool pollEnded = false;
    worker.RunToEnd([this] { Ran("poll's end"); }, [&pollEnded] { pollEnded = true; });
    Command(worker, "third");
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.Release();
    });
    const bool ended = worker.Drain(steady_clock::now() + std::chrono::seconds(60));
    releaser.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(RanJobs(), (std::vector<std::string>{"held", "poll's end"}));
    EXPECT_EQ(steps, (std::vector<std::string>{"dropped second", "dropped third", "done held"}));
    EXPECT_TRUE(pollEnded);

    // What the worker posted for the results finds nothing left to run.
    RunPosted();
    EXPECT_EQ(steps.size(), 3u);
}

// A job the card holds past the bound: the drain returns with it still in
// hand, the queued job dropped; the held job's result comes later, by the
// post function, once the card lets it go.
TEST_F(PageWorkerThreaded, DrainReturnsAtItsBoundWithTheJobStillInHand) {
    PageWorker worker(Post());
    ASSERT_NO_FATAL_FAILURE(HoldFirstJob(worker));
    Command(worker, "queued");
    const bool ended = worker.Drain(steady_clock::now() + std::chrono::milliseconds(200));
    EXPECT_FALSE(ended);
    EXPECT_TRUE(gate.Held()) << "the drain outlasted the card's hold";
    EXPECT_EQ(steps, (std::vector<std::string>{"dropped queued"}));

    gate.Release();
    Command(worker, "after");  // the worker goes on as before
    // The results come by the post function, after each job's end.
    ASSERT_TRUE(::test::Eventually([this] {
        RunPosted();
        return steps.size() == 3;
    }));
    EXPECT_EQ(RanJobs(), (std::vector<std::string>{"held", "after"}));
    EXPECT_EQ(steps, (std::vector<std::string>{"dropped queued", "done held", "done after"}));
}

}  // namespace
}  // namespace screens::panels
