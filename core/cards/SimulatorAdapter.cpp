/*
 * Holds one stream's simulator setup, waves, filter choice and deviation, and sends them to the
 * card through progcardclass. InitFromOpenRecord replaces the built-in filter corners and
 * deviation with those of the card's channel, and SelectPremodFilter picks among these corners by
 * the setup's bit rate and code. The normal and the held load both end in LoadFrom, which sends
 * the setup first, then the filter and the deviation.
 */
#include "core/cards/SimulatorAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cards/CardClient.h"

namespace core::cards {

std::int32_t UsableFilterCount(std::uint32_t eepromCount) {
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(eepromCount, 1, kPremodFilters));
}

// Picks the upper corner of the pair that encloses the target, so corners must ascend. With
// corners 200, 900, 1600 and a bit rate of 1,000,000 the target is 780 and the index 1; a bi-phase
// code doubles it to 1560 and gives 2.
std::int32_t PremodFilterFor(const std::array<double, kPremodFilters>& corners, std::int32_t count,
                             std::uint32_t bitRate, std::uint32_t outputCode) {
    count = std::clamp(count, 1, kPremodFilters);
    // Bi-phase codes take twice the bandwidth.
    const bool biphase = outputCode == 3 || outputCode == 4 || outputCode == 5 || outputCode == 11;
    const double target = bitRate * 0.78 * (biphase ? 2.0 : 1.0) * 0.001;
    std::int32_t index = 0;
    // Covers a target that no pair encloses: above the last corner the last filter is used, below
    // the first it stays 0.
    if (corners[count - 1] < target) index = count - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (corners[i] <= 0.0) continue;
        // The last entry has no upper neighbour; with 16 filters, reading one would run past the
        // array.
        const bool last = i == count - 1;
        const double low = corners[i];
        const double high = last ? corners[i] : corners[i + 1];
        if (low <= target && target <= high) {
            index = last ? i : i + 1;
            break;
        }
    }
    return index;
}

progsimulatorclass::progsimulatorclass(progcardclass& cards, int stream, std::int32_t cardWord)
    : cards_(cards), cardWord_(cardWord), stream_(stream) {
    setup::SetSimSetupDefaults(setup_, waves_);
    for (int i = 0; i < kPremodFilters; ++i) corners_[i] = 200.0 + 700.0 * i;
}

// card and channel index the record unchecked, so both must be in range. The starting filter is
// the usable one with the largest corner, the first of them if several are equal.
void progsimulatorclass::InitFromOpenRecord(int stream, std::int32_t card,
                                            const driver::CardOpenRecord& record,
                                            std::int32_t channel) {
    stream_ = stream;
    const driver::CardOpenCardBlock& block = record.Cards[card];
    for (int i = 0; i < kPremodFilters; ++i) corners_[i] = block.EepromWords16To31[channel][i];
    deviationValue_ = block.EepromWord66[channel];
    secondDeviationValue_ = std::min(block.EepromWord152[channel], kMaxSecondDeviation);
    filterCount_ = UsableFilterCount(block.EepromWord15[channel]);
    double largest = -1.0;
    for (std::int32_t i = 0; i < filterCount_; ++i) {
        if (corners_[i] > largest) {
            largest = corners_[i];
            filterIndex_ = i;
        }
    }
    deviation_ = static_cast<std::int32_t>(std::lround(deviationValue_));
}

bool progsimulatorclass::ValidateSetup(std::string& text) {
    return cards_.ValidateSimSetup(stream_, setup_, text);
}

void progsimulatorclass::TrackDecomSetup(const setup::DecomSetupRecord& decom) {
    setup_.BitOrder = decom.BitOrder;
    setup_.SubframeMode = decom.eSyncMethod == 3 ? 1 : decom.eSyncMethod;
    setup_.SubframeDirection = decom.SubframeDirection;
    setup_.PatternLeads = decom.PatternLeads;
    setup_.SfIdWordNum = static_cast<std::uint32_t>(decom.SubFrameIdWord);
    setup_.SfIdStartBit = static_cast<std::uint32_t>(decom.SubFrameIdStartBit);
    setup_.CommonWordLength = decom.CommonWordLength;
    setup_.WordsPerMinorFrame = static_cast<std::uint32_t>(decom.WordsPerFrame);
    setup_.NumSubframes = decom.NumSubframes;
    // Clearing first removes the tail of a longer earlier pattern, and copying at most size - 1
    // bytes keeps a terminating zero.
    std::memset(setup_.FrameSyncPattern, 0, sizeof(setup_.FrameSyncPattern));
    std::memcpy(setup_.FrameSyncPattern, decom.Fsp,
                std::min(sizeof(decom.Fsp), sizeof(setup_.FrameSyncPattern) - 1));
    setup_.FsPatternRadix = decom.FspRadix;
    setup_.FrameSyncLength = static_cast<std::uint32_t>(decom.FspLength);
    setup_.FirstSubFrameNum = static_cast<std::uint32_t>(decom.FirstFrame);
    setup_.FacEnable = decom.bFACEnable;
    for (int i = 0; i < setup::kSimWordEntries; ++i) {
        setup_.Words[i].SimWordLen = static_cast<std::int16_t>(decom.Words[i].WordLen & 0xFFFF);
    }
}

// A failed read returns false but still reports the last known underflow.
bool progsimulatorclass::GetUnderflow(bool& underflow) {
    bool flag = false;
    const bool done = cards_.GetSimUnderflow(stream_, flag);
    if (done) underflow_ = flag ? 1 : 0;
    underflow = underflow_ != 0;
    return done;
}

void progsimulatorclass::SelectPremodFilter() {
    SetPremodFilterSelection(
        PremodFilterFor(corners_, filterCount_, setup_.SimBitRate, setup_.SimOutputCode));
}

bool progsimulatorclass::LoadFrom(setup::SimSetupRecord& record, setup::UserDefWaveRecord* waves) {
    // The filter and deviation are sent even after a refused load; the result speaks for the setup
    // alone.
    const bool loaded = cards_.LoadSimSetup(stream_, record, waves, loadingHeld_ != 0);
    cards_.SetSimPremodFilter(stream_, &filterIndex_);
    cards_.SetSimDeviation(stream_, &deviation_);
    return loaded;
}

bool progsimulatorclass::LoadSetup() { return LoadFrom(setup_, waves_.data()); }

bool progsimulatorclass::LoadHeldSetup() {
    heldCopy_ = setup_;
    heldWaves_ = waves_;
    heldCopy_.SimBitRate = 0;
    // LoadFrom reads this flag as its hold argument, so it must be set before the call and cleared
    // after it, whatever the result. It is separate from held_, which stays as it was.
    loadingHeld_ = 1;
    const bool loaded = LoadFrom(heldCopy_, heldWaves_.data());
    loadingHeld_ = 0;
    return loaded;
}

// The index is kept even if the card refuses it, and goes out again with the next load.
bool progsimulatorclass::SetPremodFilterSelection(std::int32_t index) {
    filterIndex_ = index;
    return cards_.SetSimPremodFilter(stream_, &filterIndex_);
}

bool progsimulatorclass::SetDeviation(std::int32_t value) {
    deviation_ = value;
    return cards_.SetSimDeviation(stream_, &deviation_);
}

}  // namespace core::cards
