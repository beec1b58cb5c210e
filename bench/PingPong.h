#pragma once

// The two sides of the event ping-pong and its anchor, the bare futex
// ping-pong, taken in turns of kTurn round trips each so both meet the same
// load while neither disturbs the other's spin.
#include <atomic>
#include <cstdint>
#include <memory>

#include "FutexAnchor.h"
#include "platform/Event.h"

namespace bench {

inline constexpr long kTurn = 64;

// The events are used as the data path uses them, as objects, with no
// handle look-up per block.
struct Parties {
    std::shared_ptr<platform::Event> ping, pong;
    std::atomic<std::uint32_t>* futexPing;
    std::atomic<std::uint32_t>* futexPong;
    bool shared;  // the words lie in memory shared between processes
};

// The answering side, in turns, until `stop` says so or a wait fails
// (between processes, until the peer is killed). The asking side's round
// trip n (from 0) is an event's, and after each kTurn-th it makes kTurn
// anchor round trips.
template <class Stop>
void Answer(const Parties& p, Stop&& stop) {
    while (!stop()) {
        for (long n = 0; n < kTurn && !stop();) {
            const platform::WaitResult result = p.ping->Wait(100);
            if (result == platform::WaitResult::Signalled) {
                p.pong->Set();
                ++n;
            } else if (result != platform::WaitResult::Timeout) {
                return;
            }
        }
        for (long n = 0; n < kTurn && !stop(); ++n) {
            FutexTake(*p.futexPing, p.shared);
            FutexSet(*p.futexPong, p.shared);
        }
    }
}

}  // namespace bench
