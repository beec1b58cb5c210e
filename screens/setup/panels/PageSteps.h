#pragma once

// Steps the device pages' rules share: the bit-rate prompt and the short
// settle after a command to the card.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <thread>

#include "common/Speaker.h"
#include "screens/setup/panels/SetupPrompts.h"

namespace screens::panels {

// Asks for a rate in lower .. upper starting at `rate`. True with the rate
// to store (a refused entry sounds the error beep and keeps the rate);
// false when cancelled or with no prompts.
inline bool AskBitRate(SetupPrompts* prompts, const char* prompt, std::uint32_t& rate,
                       std::uint32_t upper, std::int32_t lower) {
    using Answer = SetupPrompts::Answer;
    if (prompts == nullptr) return false;
    std::int32_t value = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, INT32_MAX));
    const Answer answer = prompts->AskInteger(
        prompt, value, static_cast<std::int32_t>(std::min<std::uint32_t>(upper, INT32_MAX)), lower);
    if (answer == Answer::Cancelled) return false;
    if (answer == Answer::Refused) common::SpeakerErrorBeep();
    rate = static_cast<std::uint32_t>(value);
    return true;
}

// Sleeps `ms`, through `sleep` when given (tests count the waits).
inline void SleepMs(const std::function<void(int)>& sleep, int ms) {
    if (sleep) {
        sleep(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

}  // namespace screens::panels
