/*
 * Passes work between two queues under one mutex: Post fills queued_, Run moves each entry through
 * its job into finished_, and DeliverFinished empties that, while outstanding_ stays outside the
 * lock.
 */
#include "screens/monitor/bert/BertCardLink.h"

namespace screens::bert {

// thread_ is the last member declared, so the mutex, queues and flag that Run uses exist before it
// starts.
BertCardLink::BertCardLink() : thread_([this] { Run(); }) {}

BertCardLink::~BertCardLink() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queued_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void BertCardLink::Post(Work job, Work done) {
    ++outstanding_;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back({std::move(job), std::move(done)});
    }
    wake_.notify_one();
}

void BertCardLink::DeliverFinished() {
    std::deque<Work> finished;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out, so a done part can call Post, which takes this mutex.
        finished.swap(finished_);
    }
    for (Work& done : finished) {
        --outstanding_;
        if (done) done();
    }
}

void BertCardLink::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (stopping_) return;
        Entry entry = std::move(queued_.front());
        queued_.pop_front();
        // Unlocked during the job, so Post and DeliverFinished need not wait for it.
        lock.unlock();
        if (entry.job) entry.job();
        lock.lock();
        finished_.push_back(std::move(entry.done));
    }
}

}  // namespace screens::bert
