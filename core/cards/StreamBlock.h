#pragma once

// One stream's area in the card client: where the stream sits on the cards,
// its decommutator setup and BERT settings, its device adapters, the
// driver's frame buffer and event, and its live status.

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/cards/CopyTimeTag.h"
#include "core/cards/StatusArea.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Handles.h"
#include "setup/BertSettings.h"
#include "setup/DecomSetupRecord.h"

namespace core::cards {

class progbitsyncclass;
class progwendclass;
class progsimulatorclass;
class progirigclass;

inline constexpr std::int32_t kLockSearch = 1;
inline constexpr std::int32_t kLockLocked = 2;

// The daughter-device kind of a channel the driver library did not describe
// when the cards opened: its setups are held to the limits every kind has
// (setup::LimitsForCardKind gives the small ones for it).
inline constexpr std::int32_t kUnknownDaughterKind = -1;

struct StreamLiveStatus {
    std::int32_t majorLock = kLockSearch;
    std::int32_t minorLock = kLockSearch;
    std::uint8_t lockDetail = 0;
    std::uint8_t lockExtra = 0;
    double frameTime = 0.0;     // seconds of the year of the latest frame
    std::uint32_t bitRate = 0;  // measured by the card
    double minorFrameRate = 0.0;
    double majorFrameRate = 0.0;
    std::int32_t bitsPerMinorFrame = 0;
    double statusValues[kStatusFieldCount] = {};
    driver::ThreadStatsRecord threadStats = {};
    // The last clock count the driver gave: a refusal soon after it is the
    // driver's one-read-per-second rule, not a failure.
    std::chrono::steady_clock::time_point lastClockRead{};
    bool clockReadOnce = false;
};

struct StreamBlock {
    StreamBlock();
    ~StreamBlock();

    std::uint32_t cardIndex = 0;
    std::uint8_t secondChannel = 0;
    // The channel's daughter-device kind as the driver library reported it
    // when the cards opened (0 none, 1-4 Pell kinds, 5 Wend, 6 Tarn): the
    // driver checks every decommutator setup of the channel against this
    // kind's limits (block bytes, words per frame, subframes).
    std::int32_t daughterKind = kUnknownDaughterKind;
    setup::DecomSetupRecord decom;
    setup::BertSettings bert;  // used in stream 0's block only
    std::unique_ptr<progbitsyncclass> bitsync;
    std::unique_ptr<progwendclass> wend;
    std::unique_ptr<progsimulatorclass> simulator;
    std::unique_ptr<progirigclass> irig;
    void* frameBuffer = nullptr;        // the driver's 128 KB channel buffer
    std::uint8_t* frameCopy = nullptr;  // the latest block, in the status area
    CopyTimeTag copyTimeTag;            // its first frame's time tag, whole
    platform::Handle frameEvent = platform::kInvalidHandle;
    std::uint32_t bufferBytes = 0;
    std::uint32_t blockBytes = 0;
    bool threadRunning = false;
    // The reader stopped for a flush or a dump of the channel's buffer while
    // the stream's run goes on: the next enable hands the run to a new
    // reader, a stop ends it.
    bool readerPaused = false;
    std::uint8_t active = 0;  // 0 with the cards in DOS mode: never started
    StreamLiveStatus live;
};

}  // namespace core::cards
