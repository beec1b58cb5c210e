/*
 * Runs queued jobs one by one on its own thread and brings their closing steps back to the owner.
 * Loop takes a job from jobs_, runs it with no lock held, then puts its done step on the shared
 * finished list and posts a call that empties that list. Drain empties the same list directly, so
 * a step runs once, whichever comes first. Where both locks are needed, mutex_ is taken before the
 * list's own.
 */
#include "screens/setup/panels/PageWorker.h"

namespace screens::panels {

bool PageWorker::Finished::RunAll() {
    // Swapped out so that the steps run unlocked: a step may queue more work without a deadlock.
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex);
        ready.swap(steps);
    }
    for (std::function<void()>& step : ready) step();
    return !ready.empty();
}

// thread_ is declared last, so Loop starts with the other members already built.
PageWorker::PageWorker(Post post) : post_(std::move(post)), thread_([this] { Loop(); }) {}

PageWorker::~PageWorker() {
    std::deque<Job> dropped;
    {
        // Set under the lock, or Loop could test the flag, miss the wake and sleep on.
        std::lock_guard lock(mutex_);
        stopping_.store(true);
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    idle_.notify_all();
    thread_.join();
    // Gone after the lock: a dropped job may own what takes a while to end.
    dropped.clear();
}

void PageWorker::Run(std::function<void()> job, std::function<void()> done,
                     std::function<void()> dropped) {
    Queue({std::move(job), std::move(done), std::move(dropped), true});
}

void PageWorker::RunToEnd(std::function<void()> job, std::function<void()> done) {
    Queue({std::move(job), std::move(done), {}, false});
}

void PageWorker::Queue(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_.load()) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PageWorker::DropQueued() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        std::deque<Job> kept;
        for (Job& job : jobs_) (job.droppable ? dropped : kept).push_back(std::move(job));
        jobs_.swap(kept);
    }
    for (Job& job : dropped) {
        job.job = nullptr;
        if (job.dropped) job.dropped();
    }
}

bool PageWorker::Drain(PageDeadline deadline) {
    // The results of the jobs that ended before come first, as they would have.
    finished_->RunAll();
    for (;;) {
        // Again after each round: a `done` step may have asked for more.
        DropQueued();
        bool idle = false;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested once more at the deadline, so an idle worker counts as idle
            // even when the deadline has passed.
            idle = idle_.wait_until(lock, deadline, [this] {
                return stopping_.load() || (jobs_.empty() && !running_);
            });
        }
        const bool ran = finished_->RunAll();
        if (!idle) return false;
        if (!ran) return true;
    }
}

void PageWorker::Loop() {
    for (;;) {
        Job next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            if (stopping_.load()) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        next.job();
        // What the job owned goes before a drain may go on.
        next.job = nullptr;
        next.dropped = nullptr;
        bool ended = false;
        {
            // running_ and the done step change under one lock, so a drain that sees the worker
            // idle also finds the step.
            std::lock_guard lock(mutex_);
            running_ = false;
            if (!stopping_.load() && next.done) {
                std::lock_guard steps(finished_->mutex);
                finished_->steps.push_back(std::move(next.done));
                ended = true;
            }
        }
        idle_.notify_all();
        if (ended) post_([finished = finished_] { finished->RunAll(); });
    }
}

}  // namespace screens::panels
