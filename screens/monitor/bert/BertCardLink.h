#pragma once

// The BERT window's thread for its card calls. A reload of the whole BERT
// setup reprograms the decommutator, the simulator and the daughter card
// (seconds over a daughter card's link), and a bit synchronizer's status
// read can take up to a second: none of it may hold up the GUI thread. The
// window posts each card call here as a job; the jobs run one at a time,
// in order, on this thread, which alone touches the stream's BERT settings
// and adapters while the window lives. When a job has run, its `done` part
// runs on the GUI thread, in order, at the window's next delivery.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace screens::bert {

class BertCardLink {
  public:
    using Work = std::function<void()>;

    BertCardLink();
    // Waits for the running job; the queued ones are dropped undone.
    ~BertCardLink();
    BertCardLink(const BertCardLink&) = delete;
    BertCardLink& operator=(const BertCardLink&) = delete;

    // GUI thread: `job` runs on the link's thread, then `done` on the GUI
    // thread (DeliverFinished).
    void Post(Work job, Work done);
    // GUI thread: runs the `done` of every finished job, oldest first.
    void DeliverFinished();
    // GUI thread: jobs posted and not yet delivered.
    int Outstanding() const { return outstanding_; }

  private:
    void Run();

    struct Entry {
        Work job;
        Work done;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queued_;
    std::deque<Work> finished_;
    bool stopping_ = false;
    int outstanding_ = 0;  // GUI thread only
    std::thread thread_;
};

}  // namespace screens::bert
