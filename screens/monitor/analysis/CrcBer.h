#pragma once

// `crcberclass`: the running CRC error ratio, errors per bit per second over
// the frames since the last update; it moves only once at least a second
// and at least one frame have passed.

#include <cstdint>

namespace screens::analysis {

class crcberclass {
  public:
    void Init(std::uint32_t wordLength, std::uint32_t wordsPerFrame, std::uint32_t errors,
              std::uint32_t frames, double time);
    // The CRC check was built again (its error count starts from 0 at
    // `frames`, perhaps for a new format): the ratio starts again from
    // there, the next update only takes the time; the peak stays.
    void Restart(std::uint32_t wordLength, std::uint32_t wordsPerFrame, std::uint32_t frames);
    // The first call (no start time yet) only takes the time.
    double Update(std::uint32_t frames, std::uint32_t errors, double time);

    double Ratio() const { return ratio_; }
    double PeakRatio() const { return peakRatio_; }

  private:
    double startTime_ = -1.0;
    std::uint32_t framesAtStart_ = 0;
    std::uint32_t errorsAtStart_ = 0;
    std::uint32_t wordLength_ = 16;
    std::uint32_t wordsPerFrame_ = 64;
    double ratio_ = 0.0;
    double peakRatio_ = 0.0;
};

}  // namespace screens::analysis
