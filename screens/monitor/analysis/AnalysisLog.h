#pragma once

// The analysis window's log on both sides of the data-ready thread: the
// entries the frame analysis makes travel in a fixed ring (one writer, the
// thread; one reader, the GUI thread; nothing allocated or waited for) into
// the window's memo, which takes an entry while it holds 32,000 lines or
// fewer.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace screens::analysis {

inline constexpr std::size_t kLogLineBytes = 160;
inline constexpr std::size_t kLogRingLines = 4096;
inline constexpr std::size_t kMemoLineLimit = 32'000;
inline constexpr char kLogFullMessage[] = "You need to clear the log before any more entries";

class LogRing {
  public:
    // Writer: false (the entry is counted as dropped) when the ring is full.
    bool Push(std::string_view line) noexcept;
    // Reader: every entry pushed so far, oldest first; the entries dropped
    // since the last drain.
    std::size_t Drain(const std::function<void(std::string_view)>& take);
    std::uint32_t TakeDropped() { return dropped_.exchange(0, std::memory_order_relaxed); }
    // Reader, with the writer stopped or held: forgets every entry.
    void Clear();

  private:
    struct Line {
        std::array<char, kLogLineBytes> text{};
        std::uint32_t length = 0;
    };
    std::array<Line, kLogRingLines> lines_{};
    std::atomic<std::size_t> head_{0};  // next to write
    std::atomic<std::size_t> tail_{0};  // next to read
    std::atomic<std::uint32_t> dropped_{0};
};

// The memo's lines (GUI thread).
class AnalysisMemo {
  public:
    // Taken while the memo holds kMemoLineLimit lines or fewer; false after.
    bool Add(std::string line);
    void Clear() { lines_.clear(); }
    std::size_t LineCount() const { return lines_.size(); }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines as a file holds them: each ended by CR LF.
    std::string FileText() const;

  private:
    std::vector<std::string> lines_;
};

}  // namespace screens::analysis
