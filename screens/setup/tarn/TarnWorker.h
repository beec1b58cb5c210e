#pragma once

// Where a Tarn window's exchanges run: off the GUI thread, one at a time in
// the order they were asked for, each followed by its `done` step on the
// owner's thread (delivered by the owner's post function). The GUI thread
// never waits for an exchange: asking only queues it.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace screens::tarn {

class TarnExchangeRunner {
  public:
    virtual ~TarnExchangeRunner() = default;
    // `exchange` off the caller's thread, then `done` on the caller's thread.
    virtual void Run(std::function<void()> exchange, std::function<void()> done) = 0;
    // Set once the owner closes: the exchanges' calls answer their failure
    // values from then on.
    virtual const std::atomic<bool>* Stopping() const = 0;
};

class TarnWorker final : public TarnExchangeRunner {
  public:
    using Post = std::function<void(std::function<void()>)>;
    explicit TarnWorker(Post post);
    // Drops the exchanges not yet begun and waits for the one running,
    // whose remaining calls answer at once.
    ~TarnWorker() override;
    TarnWorker(const TarnWorker&) = delete;
    TarnWorker& operator=(const TarnWorker&) = delete;

    void Run(std::function<void()> exchange, std::function<void()> done) override;
    const std::atomic<bool>* Stopping() const override { return &stopping_; }

  private:
    struct Job {
        std::function<void()> exchange;
        std::function<void()> done;
    };
    void Loop();

    Post post_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::thread thread_;
};

}  // namespace screens::tarn
