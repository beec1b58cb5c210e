/*
 * Spaces block builds on a fixed grid and turns grid instants into seconds of the year; BuildAt
 * only proposes a place, and Built must follow before the grid moves on.
 */
#include "driver/sim/SimSchedule.h"

#include <algorithm>
#include <cmath>

namespace driver {

namespace {

constexpr double kNsPerSecond = 1e9;

}  // namespace

std::int64_t SimSchedule::BuildAt(std::int64_t now, std::int64_t periodNs) {
    if (!haveLast_ || now - (lastDue_ + periodNs) > kMaxCatchUpNs) {
        haveLast_ = false;
        due_ = now + periodNs;
        return due_;
    }
    due_ = lastDue_ + periodNs;
    // With period 100, last due 100 and last built 180, the place is 200 but the build waits until
    // 230.
    return std::max(due_, lastBuilt_ + periodNs / 2);
}

void SimSchedule::Built(std::int64_t now) {
    lastDue_ = due_;
    lastBuilt_ = now;
    haveLast_ = true;
}

double SimTimeBase::SecondsOfYear(std::int64_t atNs, std::int64_t nowNs, double secondsNow) {
    const double kept = baseSeconds_ + static_cast<double>(nowNs - baseNs_) / kNsPerSecond;
    if (!set_ || std::fabs(secondsNow - kept) > kMaxDriftSeconds) {
        baseNs_ = nowNs;
        baseSeconds_ = secondsNow;
        set_ = true;
    }
    return baseSeconds_ + static_cast<double>(atNs - baseNs_) / kNsPerSecond;
}

}  // namespace driver
