#pragma once

// Where a setup page's card work runs: off the GUI thread, one job at a
// time in the order they were asked for, each followed by its `done` step
// on the owner's thread (delivered by the owner's post function). The GUI
// thread never waits for a job: asking only queues it. The one exception is
// Drain, for the moment something else is to take what the jobs use: the
// job in hand finishes, the card commands not yet begun are dropped, and
// the wait has a bound.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "screens/setup/panels/PageDeadline.h"

namespace screens::panels {

class PageJobRunner {
  public:
    virtual ~PageJobRunner() = default;
    // `job` off the caller's thread, then `done` on the caller's thread; or,
    // when a drain drops the job before it began, `dropped` there in place
    // of both (the card never saw it).
    virtual void Run(std::function<void()> job, std::function<void()> done,
                     std::function<void()> dropped) = 0;
    // Set once the owner closes: a job in hand may end early.
    virtual const std::atomic<bool>* Stopping() const = 0;
};

class PageWorker final : public PageJobRunner {
  public:
    using Post = std::function<void(std::function<void()>)>;
    explicit PageWorker(Post post);
    // Drops the jobs not yet begun and waits for the one running.
    ~PageWorker() override;
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    void Run(std::function<void()> job, std::function<void()> done,
             std::function<void()> dropped) override;
    // A job no drain drops: it ends what the page began (a stopped poll's
    // thread), which must be over before another takes the stream.
    void RunToEnd(std::function<void()> job, std::function<void()> done);
    const std::atomic<bool>* Stopping() const override { return &stopping_; }

    // The owner's thread: drops the jobs not yet begun that may be dropped
    // (running their `dropped` steps here), then waits until the job in hand
    // and those that may not be dropped have ended, running the `done` steps
    // here, in order, as the jobs end; what was posted for them then finds
    // nothing left. Returns false when `deadline` came first: what is still
    // running goes on, and its `done` steps come by the post function.
    bool Drain(PageDeadline deadline);

  private:
    struct Job {
        std::function<void()> job;
        std::function<void()> done;
        std::function<void()> dropped;
        bool droppable = true;
    };
    // The `done` steps of the jobs that have ended, oldest first. Shared
    // with the calls handed to the post function, which may outlive the
    // worker.
    struct Finished {
        std::mutex mutex;
        std::deque<std::function<void()>> steps;
        // Runs the steps there are now; false when there were none.
        bool RunAll();
    };
    void Queue(Job job);
    // Takes the droppable jobs not yet begun off the queue and runs their
    // `dropped` steps, in order.
    void DropQueued();
    void Loop();

    Post post_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool running_ = false;  // a job is in hand; under mutex_
    std::shared_ptr<Finished> finished_ = std::make_shared<Finished>();
    std::thread thread_;
};

}  // namespace screens::panels
