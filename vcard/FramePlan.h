#pragma once

#include <cstdint>
#include <vector>

#include "vcard/ChannelFormat.h"

namespace vcard {

// The frame block a started channel makes, worked out once when the channel
// starts so that making a block allocates nothing: frames of five header
// words (time tag, status with the subframe counter) and the format's data
// words, in which the frame-sync pattern stands where the format puts it and
// every other word holds its own number in the frame (word 1 first), cut to
// its length.
class FramePlan {
  public:
    // False when the format memory holds no word marked last of the frame.
    // `blockCount` is register 11 (frames per block - 1); a block never
    // outgrows the channel's frame window.
    bool Build(const ChannelFormat& format, std::uint8_t blockCount);

    std::uint32_t WordsPerFrame() const { return static_cast<std::uint32_t>(data_.size()); }
    std::uint32_t BitsPerFrame() const { return bitsPerFrame_; }
    std::uint32_t FramesPerBlock() const { return framesPerBlock_; }
    std::uint32_t FrameBytes() const { return (WordsPerFrame() + 5) * 2; }
    std::uint32_t BlockBytes() const { return FrameBytes() * framesPerBlock_; }
    std::uint16_t FirstFrame() const { return firstFrame_; }

    // Writes one block into the window. Frame k carries the time
    // firstSeconds + k x framePeriod (seconds of the year) and the subframe
    // number `counter`, which moves on frame by frame.
    void Write(std::uint8_t* window, double firstSeconds, double framePeriod,
               std::uint16_t& counter) const;
    // Moves the counter on by `blocks` blocks' frames without writing them.
    void Skip(std::uint16_t& counter, std::uint64_t blocks = 1) const;

  private:
    void LaySyncPattern(const ChannelFormat& format);
    std::uint16_t NextFrame(std::uint16_t counter) const;

    std::vector<std::uint16_t> data_;
    std::vector<std::uint16_t> formatWords_;
    std::uint32_t bitsPerFrame_ = 0;
    std::uint32_t framesPerBlock_ = 0;
    std::uint16_t firstFrame_ = 0;
    std::uint16_t lastFrame_ = 0;
};

}  // namespace vcard
