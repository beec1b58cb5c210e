#pragma once

// The one QApplication of a test program, on the offscreen platform.
//
// Qt's thread pools (the painter's among them) end their threads in the
// application's destructor, but a pool thread is still leaving, its
// per-thread data not yet freed, when the destructor returns. A process that
// exits in that moment shows the leak checker Qt's per-thread data as lost:
// the end waits for the threads started with the application to be gone.

#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "support/ThreadCount.h"

namespace test {

class OffscreenApplication {
  public:
    explicit OffscreenApplication(char* name) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A sanitizer starts a thread of its own with the process's first
        // thread: let that happen before counting.
        std::thread([] {}).join();
        started_.emplace();
        argv_[0] = name;
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    ~OffscreenApplication() {
        application_.reset();
        started_->WaitUntilEnded(std::chrono::seconds(5));
    }
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

  private:
    std::optional<StartedThreads> started_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application_;
};

}  // namespace test
