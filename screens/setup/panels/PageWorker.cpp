#include "screens/setup/panels/PageWorker.h"

namespace screens::panels {

bool PageWorker::Finished::RunAll() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex);
        ready.swap(steps);
    }
    for (std::function<void()>& step : ready) step();
    return !ready.empty();
}

PageWorker::PageWorker(Post post) : post_(std::move(post)), thread_([this] { Loop(); }) {}

PageWorker::~PageWorker() {
    std::deque<Job> dropped;
    {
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

void PageWorker::Run(std::function<void()> job, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_.load()) return;
        jobs_.push_back({std::move(job), std::move(done)});
    }
    wake_.notify_one();
}

void PageWorker::Drain() {
    do {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return stopping_.load() || (jobs_.empty() && !running_); });
    } while (finished_->RunAll());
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
        bool ended = false;
        {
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
