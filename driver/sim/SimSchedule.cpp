#include "driver/sim/SimSchedule.h"

#include <algorithm>

namespace driver {

std::int64_t SimSchedule::Next(std::int64_t now, std::int64_t periodNs) {
    if (started_ && now - (slot_ + periodNs) <= kMaxCatchUpNs) {
        slot_ += periodNs;
        return std::max(slot_, lastWake_ + periodNs / 2);
    }
    started_ = true;
    slot_ = now + periodNs;
    return slot_;
}

}  // namespace driver
