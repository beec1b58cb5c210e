/*
 * Carries one stream's readings from the poll to the pure function that computes its published
 * row, so the computation needs no access to cards or adapters.
 */
#pragma once

// The 12 status values a stream publishes, from what the status poll read.

#include <array>
#include <cstdint>

#include "core/cards/StatusArea.h"

namespace core::cards {

// The has flags decide whether a device's fields count; without the flag, their values are
// ignored.
struct StatusInputs {
    bool active = false;
    std::uint32_t numSubframes = 0;
    // Both locks start at 1, the searching state, so inputs left unfilled never count as locked.
    std::int32_t majorLock = 1;
    std::int32_t minorLock = 1;
    double frameTime = 0.0;
    std::uint32_t bitRate = 0;
    std::uint32_t wordAlignment = 0;
    bool hasIrig = false;
    double irigTime = 0.0;
    std::int32_t irigStatus = 0;
    bool hasBitsync = false;
    std::int32_t bitsyncStatus = 0;
    std::uint32_t confidence = 0;
    bool hasWend = false;
    bool wendSignalPresent = false;
    bool wendSignalLocked = false;
    bool wendQualityGood = false;
    double wendDbm = 0.0;
};

std::array<double, kStatusFieldCount> ComputeStatusValues(const StatusInputs& in);

}  // namespace core::cards
