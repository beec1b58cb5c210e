#include "screens/setup/panels/PageWorker.h"

namespace screens::panels {

PageWorker::PageWorker(Post post) : post_(std::move(post)), thread_([this] { Loop(); }) {}

PageWorker::~PageWorker() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true);
        dropped.swap(jobs_);
    }
    wake_.notify_all();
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

void PageWorker::Loop() {
    for (;;) {
        Job next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            if (stopping_.load()) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        next.job();
        if (!stopping_.load() && next.done) post_(std::move(next.done));
    }
}

}  // namespace screens::panels
