/*
 * Carries log lines from one writing thread to one reading thread and keeps them as the memo's
 * lines. Head and tail only count up and pick a slot by remainder, so their difference is the
 * number of entries waiting.
 */
#include "screens/monitor/analysis/AnalysisLog.h"

#include <algorithm>
#include <cstring>

namespace screens::analysis {

bool LogRing::Push(std::string_view line) noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kLogRingLines) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Line& slot = lines_[head % kLogRingLines];
    slot.length = static_cast<std::uint32_t>(std::min(line.size(), kLogLineBytes));
    std::memcpy(slot.text.data(), line.data(), slot.length);
    // Stored last, with release order, so a reader that sees the new head also sees the slot's
    // text and length.
    head_.store(head + 1, std::memory_order_release);
    return true;
}

std::size_t LogRing::Drain(const std::function<void(std::string_view)>& take) {
    const std::size_t head = head_.load(std::memory_order_acquire);
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t count = head - tail;
    for (; tail != head; ++tail) {
        const Line& slot = lines_[tail % kLogRingLines];
        take(std::string_view(slot.text.data(), slot.length));
    }
    // The slots are given back after the whole pass, not one by one, so no text is overwritten
    // while `take` reads it.
    tail_.store(tail, std::memory_order_release);
    return count;
}

void LogRing::Clear() {
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
    dropped_.store(0, std::memory_order_relaxed);
}

bool AnalysisMemo::Add(std::string line) {
    // The count is tested before the line is added, so the memo can reach 32,001 lines.
    if (lines_.size() > kMemoLineLimit) return false;
    lines_.push_back(std::move(line));
    return true;
}

std::string AnalysisMemo::FileText() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace screens::analysis
