/*
 * Keeps a baseline of time, frames and errors and turns the growth since then into a ratio, moving
 * the baseline each time a new ratio is made.
 */
#include "screens/monitor/analysis/CrcBer.h"

namespace screens::analysis {

void crcberclass::Init(std::uint32_t wordLength, std::uint32_t wordsPerFrame,
                       std::uint32_t errors, std::uint32_t frames, double time) {
    wordLength_ = wordLength;
    wordsPerFrame_ = wordsPerFrame;
    errorsAtStart_ = errors;
    framesAtStart_ = frames;
    startTime_ = time;
    ratio_ = 0.0;
    peakRatio_ = 0.0;
}

void crcberclass::Restart(std::uint32_t wordLength, std::uint32_t wordsPerFrame,
                          std::uint32_t frames) {
    const double peak = peakRatio_;
    // Init clears the peak, hence the copy around it; the start time of -1 makes the next Update
    // take the time alone.
    Init(wordLength, wordsPerFrame, 0, frames, -1.0);
    peakRatio_ = peak;
}

double crcberclass::Update(std::uint32_t frames, std::uint32_t errors, double time) {
    if (startTime_ < 0.0) {
        startTime_ = time;
        return ratio_;
    }
    const double elapsed = time - startTime_;
    // Counters only grow between resets; unsigned differences stay right
    // over their wrap.
    const std::uint32_t newFrames = frames - framesAtStart_;
    if (elapsed < 1.0 || newFrames < 1) return ratio_;
    const double bits = double(wordLength_) * double(wordsPerFrame_) * double(newFrames);
    // With 16-bit words, 64 a frame, 100 new frames are 102,400 bits; 2 errors in them over 2
    // seconds give about 9.77e-6. A format without bits gives 0 instead of a division by zero.
    ratio_ = bits > 0.0 ? (double(errors - errorsAtStart_) / bits) / elapsed : 0.0;
    startTime_ = time;
    framesAtStart_ = frames;
    errorsAtStart_ = errors;
    if (ratio_ > peakRatio_) peakRatio_ = ratio_;
    return ratio_;
}

}  // namespace screens::analysis
