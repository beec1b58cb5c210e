#pragma once

// The stand-in's Tarn on the far side of a pseudo-terminal: what the library
// writes to the terminal reaches the Tarn, its replies come back.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vcard/TarnResponder.h"

namespace bitsync::test {

class PtyTarn {
  public:
    PtyTarn() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path_ = ::ptsname(master_);
        // The Tarn's power-up chatter is on the line before anyone talks to it.
        std::vector<std::uint8_t> chatter;
        while (tarn_.ReplyWaiting()) chatter.push_back(tarn_.NextReplyByte());
        WriteAll(chatter.data(), chatter.size());
        thread_ = std::thread([this] { Serve(); });
    }
    ~PtyTarn() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
    }
    PtyTarn(const PtyTarn&) = delete;
    PtyTarn& operator=(const PtyTarn&) = delete;

    const std::string& Path() const { return path_; }

    template <class F>
    void WithTarn(F&& f) {
        std::lock_guard lock(tarnLock_);
        f(tarn_);
    }

    // Bytes that reach the library as if the Tarn had sent them.
    void Inject(const std::vector<std::uint8_t>& bytes) {
        std::lock_guard lock(tarnLock_);
        WriteAll(bytes.data(), bytes.size());
    }

    int BytesTaken() const { return taken_.load(); }

  private:
    void WriteAll(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t n = ::write(master_, bytes, count);
            if (n <= 0) return;
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
    }

    void Serve() {
        std::uint8_t buffer[256];
        while (!stop_) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
                // No slave open yet: the master reports a hang-up; wait for one.
                if (ready.revents & POLLHUP) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            taken_ += static_cast<int>(n);
            std::lock_guard lock(tarnLock_);
            for (ssize_t i = 0; i < n; ++i) tarn_.Take(buffer[i]);
            std::vector<std::uint8_t> reply;
            while (tarn_.ReplyWaiting()) reply.push_back(tarn_.NextReplyByte());
            WriteAll(reply.data(), reply.size());
        }
    }

    int master_ = -1;
    std::string path_;
    std::mutex tarnLock_;
    vcard::TarnResponder tarn_;
    std::atomic<bool> stop_{false};
    std::atomic<int> taken_{0};
    std::thread thread_;
};

}  // namespace bitsync::test
