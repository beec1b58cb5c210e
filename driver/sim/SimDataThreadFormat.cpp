// The simulator data thread's own format: timing, sync pattern, wave tables
// and the frames built from them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/Clock.h"
#include "common/NumberOps.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryState.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/sim/SimDataThread.h"
#include "driver/sim/SimFormat.h"
#include "setup/FrameHeader.h"
#include "setup/PatternText.h"
#include "setup/TimeTag.h"

namespace driver {

namespace {

// Equal to kWaveTableEntries, so a counter kept below the subframe count stays inside a wave
// table.
constexpr std::uint32_t kMaxSubframes = 1024;
constexpr std::int32_t kMaxFrameNumber = 1023;
constexpr std::uint32_t kMaxWordLength = 16;
constexpr int kPatternBits = 64;
constexpr std::int32_t kRandomMask = 0x7FFF;  // 15 bits, whatever the C library's range

// Limits a word to 1 to 16 bits, so a length of 0 counts as one bit and each value fits a 16-bit
// frame word. The index is not checked; callers keep it below WordsOf.
std::uint32_t WordLength(const setup::DecomSetupRecord& setup, int index) {
    return std::clamp<std::uint32_t>(setup.Words[index].WordLen, 1, kMaxWordLength);
}

// A shift by the full 64 bits is undefined in C++, so that count gets its own case. LowBits(12) is
// 0xFFF.
std::uint64_t LowBits(int count) {
    return count >= kPatternBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// Bounds each loop over the setup's Words array, whatever WordsPerFrame holds.
int WordsOf(const setup::DecomSetupRecord& setup) {
    return std::clamp<int>(setup.WordsPerFrame, 0, setup::kDecomWordEntries);
}

std::uint32_t SubframesOf(const setup::DecomSetupRecord& setup) {
    return std::clamp<std::uint32_t>(setup.NumSubframes, 1, kMaxSubframes);
}

}  // namespace

std::uint32_t SimPeriodMs(double frameRate, std::int32_t framesPerInterrupt) {
    double period = framesPerInterrupt * (frameRate > 0.0 ? 1.0 / frameRate : 1.0) * 1000.0;
    // Written as a negated comparison because each comparison with NaN is false. It also bounds
    // the value before the cast to an integer, which would be undefined for one too large.
    if (!(period <= 3000.0)) period = 3000.0;  // NaN as well
    auto whole = static_cast<std::int64_t>(std::floor(period));
    // Periods above one second lose a millisecond: 1,500 ms gives 1,499, while 1,000 stays 1,000.
    // The 3,000 cap therefore comes out as 2,999.
    if (whole > 1000) --whole;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(whole, kMinSimPeriodMs, kMaxSimPeriodMs));
}

std::int64_t SimBlockNs(double frameRate, std::int32_t framesPerInterrupt) {
    constexpr double kNsPerMs = 1e6;
    const double ns = framesPerInterrupt * (frameRate > 0.0 ? 1.0 / frameRate : 1.0) * 1e9;
    // Takes NaN and overlong blocks out before llround sees them. Six frames at 625 per second
    // pass through as 9,600,000 ns, where SimPeriodMs gives 9 ms.
    if (!(ns <= kMaxSimPeriodMs * kNsPerMs)) return std::int64_t{kMaxSimPeriodMs} * 1'000'000;
    return std::max(static_cast<std::int64_t>(std::llround(ns)),
                    std::int64_t{kMinSimPeriodMs} * 1'000'000);
}

// Returns a count of 0 when the length is 0, the frame has no words or the pattern text cannot be
// converted; the frame builder then places no sync words.
SyncWords PlaceSyncPattern(const setup::DecomSetupRecord& setup) {
    SyncWords sync;
    const int length = std::min<int>(setup.FspLength, kPatternBits);
    const int words = WordsOf(setup);
    if (length <= 0 || words == 0) return sync;
    // The text may fill its array with no terminator, so its length is bounded by the array's
    // size.
    const std::string_view text(setup.Fsp, strnlen(setup.Fsp, sizeof setup.Fsp));
    std::string binary;
    setup::DontCareMask dontCare{};
    std::uint64_t pattern = 0;
    if (!setup::PatternStringToBits(setup.FspRadix, text, binary, dontCare, pattern)) return sync;
    pattern &= LowBits(length);

    const bool leads = setup.PatternLeads == 1;
    int covered = 0;
    // Counts whole words from the pattern's end of the frame until its bits are covered. Each word
    // adds at least one bit and the length is at most 64, so the values array cannot overflow.
    while (covered < length && sync.count < words && sync.count < kPatternBits) {
        covered += static_cast<int>(WordLength(setup, leads ? sync.count : words - 1 - sync.count));
        ++sync.count;
    }
    sync.first = leads ? 0 : words - sync.count;
    if (leads) {
        // Deals the pattern out from its top bit, leaving spare bits at the low end of the last
        // word. 0xFAF320 over 24 bits in 16-bit words leaves a remainder of 8, giving 0xFAF3, then
        // of -8, giving 0x2000.
        int remainder = length;
        for (int k = 0; k < sync.count; ++k) {
            const int bits = static_cast<int>(WordLength(setup, k));
            remainder -= bits;
            const std::uint64_t shifted =
                remainder >= 0 ? pattern >> remainder : pattern << -remainder;
            sync.values[k] = static_cast<std::uint16_t>(shifted & LowBits(bits));
        }
    } else {
        // Deals the pattern out from its lowest bit, last word first, leaving spare bits at the
        // top of the first word. The same 24 bits give 0xF320 in the last word and 0x00FA in the
        // one before.
        int consumed = 0;
        for (int k = sync.count - 1; k >= 0; --k) {
            const int bits = std::min(static_cast<int>(WordLength(setup, sync.first + k)),
                                      std::max(0, length - consumed));
            sync.values[k] = static_cast<std::uint16_t>((pattern >> consumed) & LowBits(bits));
            consumed += bits;
        }
    }
    return sync;
}

// Fills one entry per subframe, so a wave spans one major frame; entries past the subframe count
// stay 0. Table 0 also stays 0, as FormatWordValue takes form 0 for an unused slot.
void BuildWaveTables(WaveTables& tables, std::uint32_t subframes, std::uint32_t wordLength) {
    const auto n =
        static_cast<std::int64_t>(std::clamp<std::uint32_t>(subframes, 1, kMaxSubframes));
    const auto length = static_cast<int>(std::clamp<std::uint32_t>(wordLength, 1, kMaxWordLength));
    const std::int64_t full = (std::int64_t{1} << length) - 1;
    // At least 1, since a single subframe would otherwise make the slope divide by zero.
    const std::int64_t half = std::max<std::int64_t>(1, n / 2);
    const std::int64_t slope = full / half;
    const std::int64_t quarter = (full + 1) / 4;
    // The 0.9 lets truncation reach both ends of the range. For 8 bits mid is 127.9, so a sine of
    // 1 gives 255.8, stored as 255, and one of -1 gives 0.
    const double mid = static_cast<double>(full / 2) + 0.9;
    const double angleStep = 6.28318 / static_cast<double>(n);

    for (auto& table : tables) table.fill(0);
    // Entries wrap within the word, as the card would send them.
    auto store = [&](int table, std::int64_t i, std::int64_t value) {
        tables[table][i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & full));
    };
    std::int64_t randomSum = 32767;
    for (std::int64_t i = 0; i < n; ++i) {
        const double angle = static_cast<double>(i) * angleStep;
        store(1, i, static_cast<std::int64_t>(mid + std::sin(angle) * mid));
        store(2, i, static_cast<std::int64_t>(mid + std::cos(angle) * mid));
        store(3, i, i < half ? quarter : 3 * quarter);
        // Rises for half the major frame and falls for the other. With 8 bits and 64 subframes the
        // slope is 255 / 32 = 7 and the peak 32 * 7 = 224.
        store(4, i, (i < half ? i : 2 * half - i) * slope);
        // The slope is reckoned for half a major frame, so this ramp runs on past the word's range
        // and wraps: in the same case entry 63 is 441, stored as 185.
        store(5, i, i * slope);
        store(6, i, (n - i) * slope);
        // A running sum rather than independent values: each entry lies at most 5,461 above the
        // last on the 16-bit scale, and wraps there.
        randomSum += common::RandomMasked(kRandomMask) / 6;
        // Keeps the top bits of the 16-bit sum, so a shorter word shows the same course more
        // coarsely.
        store(7, i, randomSum >> (kMaxWordLength - length));
    }
}

// A channel fed through its daughter card's Pell bit synchronizer runs at
// the rate that synchronizer was set to; one fed by the simulator alone, at
// the simulator's.
std::uint32_t simdatathread::StreamBitRate() const {
    if (channel_.Setup().eInputSource != kInputSourceSimulatorOnly) {
        const decomcardclass* card = CardAt(channel_.CardIndex());
        const daughtercardclass* daughter =
            card != nullptr ? card->Daughter(channel_.Channel()) : nullptr;
        if (daughter != nullptr && daughter->Pell() != nullptr)
            return daughter->Pell()->Setup().BitRate;
    }
    return format_->SimBitRate;
}

// Writes the subframe count and bit rate back into the channel's setup as well as reading it,
// which is why the thread must be held. The format must already be loaded, since StreamBitRate may
// read it.
void simdatathread::UpdateTiming() {
    setup::DecomSetupRecord& setup = channel_.Setup();
    sync_ = PlaceSyncPattern(setup);
    const std::int32_t first = std::clamp<std::int32_t>(setup.FirstFrame, 0, kMaxFrameNumber);
    const std::int32_t last = std::clamp<std::int32_t>(setup.LastFrame, 0, kMaxFrameNumber);
    // Both ends count, so frames 0 to 63 make 64 subframes. A last frame below the first gives 1.
    setup.NumSubframes = static_cast<std::uint32_t>(std::max(1, last - first + 1));

    const std::uint32_t bitRate = StreamBitRate();
    // Limited so that a large unsigned rate does not turn negative in the setup's signed field;
    // simBitRate_ keeps it whole.
    setup.BitRate = static_cast<std::int32_t>(std::min<std::uint32_t>(bitRate, INT32_MAX));
    simBitRate_.store(bitRate, std::memory_order_relaxed);
    std::uint64_t frameBits = 0;
    for (int i = 0; i < WordsOf(setup); ++i) frameBits += WordLength(setup, i);
    // 1,000,000 bits per second over 100 words of 16 bits gives 625 frames per second. A rate of 0
    // stands for unknown: the period then counts one second per frame, and the time tags within a
    // block do not advance.
    const double rate = bitRate > 0 && frameBits > 0
                            ? static_cast<double>(bitRate) / static_cast<double>(frameBits)
                            : 0.0;
    frameRate_.store(rate, std::memory_order_relaxed);
    periodMs_.store(SimPeriodMs(rate, setup.FramesPerInterrupt), std::memory_order_relaxed);
    blockNs_.store(SimBlockNs(rate, setup.FramesPerInterrupt), std::memory_order_relaxed);
}

// Puts each slot back at the start its format gives. The subframe counter is left as it stands.
void simdatathread::ResetSlots() {
    for (int i = 0; i < setup::kSimDynamicWords; ++i)
        position_.waves[i].position = format_->DynamicWords[i].WordNum;
    for (int i = 0; i < setup::kSimUniqueWords; ++i)
        position_.patterns[i] = {format_->UniqueWords[i].StartFrame,
                                 format_->UniqueWords[i].StartWord};
}

// Has side effects: a slot that supplies the word moves on to its next place. Call it once per
// word, in ascending order within a frame. Dynamic words come before unique words, and those
// before the word's fixed value; among slots of one kind the lowest index wins.
std::uint16_t simdatathread::FormatWordValue(std::uint32_t word) {
    const std::uint32_t counter = position_.subframeCounter;
    const auto words = static_cast<std::uint32_t>(WordsOf(channel_.Setup()));
    for (int i = 0; i < setup::kSimDynamicWords; ++i) {
        const setup::SimDynamicWord& slot = format_->DynamicWords[i];
        // A wave form above the highest is taken as the highest, which is the user-defined wave.
        const std::uint32_t form = std::min(slot.WaveForm, setup::kSimMaxWaveForm);
        WaveSlot& state = position_.waves[i];
        if (form == 0 || state.position != word) continue;
        std::uint16_t value = 0;
        if (form == setup::kSimMaxWaveForm) {
            const setup::UserDefWaveRecord& wave = userWaves_[i];
            // User waves advance one value per minor frame, like the tables. Subframes beyond the
            // wave's own length send its default value.
            value = counter < std::min<std::uint32_t>(wave.NumWords, kWaveTableEntries)
                        ? wave.Values[counter]
                        : wave.DefaultValue;
        } else {
            value = static_cast<std::uint16_t>(waveTables_[form][counter]);
        }
        // Start word 3 with an interval of 10 in a 25-word frame serves words 3, 13 and 23; 33 is
        // past the end, so it returns to 3 for the next frame. An interval of 0 serves one word
        // per frame.
        state.position += slot.WordInterval;
        if (state.position > words) state.position = slot.WordNum;
        return value;
    }
    const std::uint32_t subframes = SubframesOf(channel_.Setup());
    for (int i = 0; i < setup::kSimUniqueWords; ++i) {
        const setup::SimUniqueWord& slot = format_->UniqueWords[i];
        PatternSlot& state = position_.patterns[i];
        // Unique words are bound to a subframe as well as a word; a start word of 0 turns the slot
        // off.
        if (slot.StartWord == 0 || state.word != word || state.frame != counter) continue;
        if (slot.WordInterval != 0) {
            state.word += slot.WordInterval;
            if (state.word <= words) return static_cast<std::uint16_t>(slot.WordValue);
        }
        // The frame's last occurrence has been served, so the slot goes back to its start word and
        // on to its next frame. With start frame 1, interval 4 and 8 subframes it serves 1 and 5,
        // then 9 is past the end and it returns to 1.
        state.word = slot.StartWord;
        state.frame += slot.FrameInterval;
        if (state.frame >= subframes) state.frame = slot.StartFrame;
        return static_cast<std::uint16_t>(slot.WordValue);
    }
    return format_->Words[word - 1].SimValue;
}

// The staging buffer must have room for all the block's frames, each with its header; the size is
// not checked here.
bool simdatathread::BuildFramesFromFormat(double time) {
    const setup::DecomSetupRecord& setup = channel_.Setup();
    const int words = WordsOf(setup);
    const int frames = setup.FramesPerInterrupt;
    const std::uint32_t subframes = SubframesOf(setup);
    const auto first =
        static_cast<std::uint32_t>(std::clamp<std::int32_t>(setup.FirstFrame, 0, kMaxFrameNumber));
    const int shift = SimSfidShift(setup.SubFrameIdStartBit, first + subframes - 1);
    // An SFID word of 0 gives -1, which matches no word, so the frames then carry no SFID.
    const int sfidIndex = setup.SubFrameIdWord - 1;
    const double rate = frameRate_.load(std::memory_order_relaxed);
    const double step = rate > 0.0 ? 1.0 / rate : 0.0;

    SetLockState(kLockLocked, kLockLocked, true);
    std::uint32_t& counter = position_.subframeCounter;
    // The setup may have fewer subframes than when the last block was built, so a counter now out
    // of range starts again.
    if (counter >= subframes) counter = 0;
    const FramePosition start = position_;
    auto* frame = reinterpret_cast<std::uint16_t*>(staging_.get());
    for (int k = 0; k < frames; ++k, frame += words + setup::kFrameHeaderWords) {
        // Checked once per frame, so a hold need not wait for the whole block. Restoring the
        // counter and slots together lets the abandoned frames be built again without a gap in the
        // stream.
        if (HoldRequested()) {
            position_ = start;
            return false;
        }
        const std::uint32_t number = (counter + first) & setup::kFrameCounterMask;
        // Reckoned from the block's start rather than added up, so rounding does not gather. At
        // 625 frames per second the third frame lies 3.2 ms after the first.
        setup::PackTimeTag(frame, time + k * step);
        frame[4] = static_cast<std::uint16_t>(number | setup::kSimulatedStatusBits);
        std::uint16_t* data = frame + setup::kFrameHeaderWords;
        for (int j = 0; j < words; ++j) {
            // The SFID takes precedence over the sync pattern, and both over the format. Words
            // taken by either do not reach FormatWordValue, so no slot advances on them.
            if (j == sfidIndex)
                data[j] = SimSfidValue(counter + first, shift);
            else if (j >= sync_.first && j < sync_.first + sync_.count)
                data[j] = sync_.values[j - sync_.first];
            else
                data[j] = FormatWordValue(static_cast<std::uint32_t>(j + 1));
        }
        // Carries on across blocks, so a major frame need not begin with one. With 64 subframes
        // and 10 frames per block, the seventh block starts at 60 and wraps to 0 after four
        // frames.
        if (++counter >= subframes) counter = 0;
    }
    return true;
}

}  // namespace driver
