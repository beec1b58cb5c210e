#pragma once

// In-process byte links for the protocol and export tests, on a fake clock
// so that no test waits a real second: every read attempt moves the clock
// by one poll step.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "bitsync/links/TarnCom.h"
#include "support/FakeClock.h"
#include "vcard/TarnResponder.h"

namespace bitsync::test {

inline constexpr double kPollStepSeconds = 0.010;

// A reply frame as the Tarn sends it: 'E', 0, the command, the payload length, the payload.
inline std::vector<std::uint8_t> TarnReply(std::uint16_t command,
                                           const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> reply(6 + payload.size());
    const auto length = static_cast<std::uint16_t>(payload.size());
    reply[0] = 'E';
    reply[2] = static_cast<std::uint8_t>(command);
    reply[3] = static_cast<std::uint8_t>(command >> 8);
    reply[4] = static_cast<std::uint8_t>(length);
    reply[5] = static_cast<std::uint8_t>(length >> 8);
    std::copy(payload.begin(), payload.end(), reply.begin() + 6);
    return reply;
}

// What the test links share: whole frames go to WriteBuffer.
class InProcessLink : public TTarnCom {
  public:
    bool Open() override { return true; }
    bool WriteHeader(const std::uint8_t* header) override { return WriteBuffer(header, 6); }
    bool WriteWithRts(const std::uint8_t* b, int n) override { return WriteBuffer(b, n); }
    bool PulseRtsAndWrite(const std::uint8_t* b, int n) override { return WriteBuffer(b, n); }
    bool ReadBytes(std::uint8_t* bytes, int count) override { return ReadEachByte(bytes, count); }
    void Close() override {}
};

// Bytes the test queues, each readable once the clock reaches its time.
class ScriptedLink final : public InProcessLink {
  public:
    explicit ScriptedLink(::test::FakeClock& clock) : clock_(clock) {}

    // `atMs`: milliseconds after the request was written.
    void Queue(const std::vector<std::uint8_t>& bytes, std::int64_t atMs = 0) {
        for (std::uint8_t b : bytes) queue_.push_back({b, atMs});
    }
    void FailWrites() { failWrites_ = true; }
    // The last request frame written.
    const std::vector<std::uint8_t>& Written() const { return written_; }
    int Drained() const { return drained_; }

    bool WriteByte(std::uint8_t byte) override { return WriteBuffer(&byte, 1); }
    bool WriteBuffer(const std::uint8_t* bytes, int count) override {
        if (failWrites_) return false;
        written_.assign(bytes, bytes + count);
        writtenAt_ = clock_.Counter();
        return true;
    }
    bool ReadByte(std::uint8_t& byte) override {
        const std::int64_t elapsedMs = (clock_.Counter() - writtenAt_) / 1000;
        if (!queue_.empty() && !queue_.front().stray && queue_.front().atMs <= elapsedMs) {
            byte = queue_.front().byte;
            queue_.pop_front();
            return true;
        }
        clock_.Advance(kPollStepSeconds);
        return false;
    }
    std::uint32_t Drain() override {
        while (!queue_.empty() && queue_.front().stray) {
            queue_.pop_front();
            ++drained_;
        }
        return 0;
    }

    // Bytes waiting before the next request (left by an earlier exchange).
    void QueueStray(const std::vector<std::uint8_t>& bytes) {
        for (auto b = bytes.rbegin(); b != bytes.rend(); ++b) queue_.push_front({*b, 0, true});
    }

  private:
    struct Pending {
        std::uint8_t byte;
        std::int64_t atMs;
        bool stray = false;
    };
    ::test::FakeClock& clock_;
    std::deque<Pending> queue_;
    std::vector<std::uint8_t> written_;
    std::int64_t writtenAt_ = 0;
    bool failWrites_ = false;
    int drained_ = 0;
};

// The stand-in's Tarn answering in the test process.
class ResponderLink final : public InProcessLink {
  public:
    explicit ResponderLink(::test::FakeClock& clock) : clock_(clock) {}
    vcard::TarnResponder& Tarn() { return tarn_; }
    int Frames() const { return frames_; }

    bool WriteByte(std::uint8_t byte) override {
        tarn_.Take(byte);
        return true;
    }
    bool WriteBuffer(const std::uint8_t* bytes, int count) override {
        ++frames_;
        for (int i = 0; i < count; ++i) tarn_.Take(bytes[i]);
        return true;
    }
    bool ReadByte(std::uint8_t& byte) override {
        if (tarn_.ReplyWaiting()) {
            byte = tarn_.NextReplyByte();
            return true;
        }
        clock_.Advance(kPollStepSeconds);
        return false;
    }
    std::uint32_t Drain() override {
        std::uint32_t n = 0;
        while (tarn_.ReplyWaiting()) {
            tarn_.NextReplyByte();
            ++n;
        }
        return n;
    }

  private:
    ::test::FakeClock& clock_;
    vcard::TarnResponder tarn_;
    int frames_ = 0;
};

}  // namespace bitsync::test
