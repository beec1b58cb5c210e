/*
 * Runs queued exchanges one at a time on its own thread and gives each `done` step to the post
 * callback.
 */
#include "screens/setup/tarn/TarnWorker.h"

namespace screens::tarn {

TarnWorker::TarnWorker(Post post) : post_(std::move(post)), thread_([this] { Loop(); }) {}

TarnWorker::~TarnWorker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the loop cannot miss the wake-up between its test and its sleep.
        stopping_.store(true);
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void TarnWorker::Run(std::function<void()> exchange, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_.load()) return;
        jobs_.push_back({std::move(exchange), std::move(done)});
    }
    wake_.notify_one();
}

void TarnWorker::Loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            if (stopping_.load()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so Run can queue more jobs meanwhile.
        job.exchange();
        if (!stopping_.load() && job.done) post_(std::move(job.done));
    }
}

}  // namespace screens::tarn
