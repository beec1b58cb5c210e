#pragma once

// The external frame source: another process's frame blocks, offered to a
// simulated stream through the mapping "DATA QX FPI SHARED MEMORY"<n> and
// announced by the auto-reset event "DATA QX FPI SHARED EVENT"<n>.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/WaitResult.h"
#include "setup/DecomSetupRecord.h"

namespace platform {
class Event;
class Mapping;
}  // namespace platform

namespace driver {

inline constexpr std::size_t kExternalSourceBytes = 327727;
inline constexpr const char* kExternalSourceMappingName = "DATA QX FPI SHARED MEMORY";
inline constexpr const char* kExternalSourceEventName = "DATA QX FPI SHARED EVENT";

// The head of the mapping as producer and thread share it; the block's data
// words (frame after frame, no headers) follow it.
#pragma pack(push, 1)
struct ExternalSourceHeader {
    std::uint8_t Unused0[8];
    std::uint16_t WordsPerFrame;
    std::uint8_t CommonWordLength;
    std::uint8_t MsbFirst;   // 1 when the decommutator's bit order is 0
    std::uint16_t SfidWord;  // 1-based
    std::uint8_t SfidStartBit;
    std::uint8_t Unused15;
    std::uint16_t NumSubframes;
    std::uint8_t FirstFrame;
    std::uint8_t CountsUp;  // 1 when the subframe direction is 0
    std::uint16_t FramesPerBlock;
    std::uint8_t Unused22[2];
    std::int32_t BitRate;
    std::uint8_t Unused28[4];
    double FrameRate;  // frames per second; 0: unknown
    std::uint8_t Unused40[8];
};
#pragma pack(pop)

static_assert(offsetof(ExternalSourceHeader, WordsPerFrame) == 8);
static_assert(offsetof(ExternalSourceHeader, CommonWordLength) == 10);
static_assert(offsetof(ExternalSourceHeader, MsbFirst) == 11);
static_assert(offsetof(ExternalSourceHeader, SfidWord) == 12);
static_assert(offsetof(ExternalSourceHeader, SfidStartBit) == 14);
static_assert(offsetof(ExternalSourceHeader, NumSubframes) == 16);
static_assert(offsetof(ExternalSourceHeader, FirstFrame) == 18);
static_assert(offsetof(ExternalSourceHeader, CountsUp) == 19);
static_assert(offsetof(ExternalSourceHeader, FramesPerBlock) == 20);
static_assert(offsetof(ExternalSourceHeader, BitRate) == 24);
static_assert(offsetof(ExternalSourceHeader, FrameRate) == 32);
static_assert(sizeof(ExternalSourceHeader) == 48);

inline constexpr std::size_t kExternalSourceDataWords =
    (kExternalSourceBytes - sizeof(ExternalSourceHeader)) / 2;

// The names of stream n's mapping and event.
std::string ExternalSourceMappingName(int stream);
std::string ExternalSourceEventName(int stream);

// The source's header with the fields the setup fixes (the producer adds its
// bit rate, frame rate and data).
ExternalSourceHeader ExternalHeaderFor(const setup::DecomSetupRecord& setup);

// Whether the source's blocks have the setup's format: words, word length,
// bit order, subframes and frames per block always; with more than one
// subframe also the SFID word and start bit, first frame and direction.
bool FormatMatchesExternal(const ExternalSourceHeader& source,
                           const setup::DecomSetupRecord& setup);

// One stream's source as the simulator data thread opens it: the event is
// opened or created, the mapping opened or created and viewed whole.
// Failures are logged with the stream number + 1; without a view the
// thread still waits on the event.
class extsharedmeminclass {
  public:
    explicit extsharedmeminclass(int stream);
    ~extsharedmeminclass();
    extsharedmeminclass(const extsharedmeminclass&) = delete;
    extsharedmeminclass& operator=(const extsharedmeminclass&) = delete;

    // The mapping's bytes; null without a view.
    const std::uint8_t* View() const { return view_; }
    // Waits on the source's event; Failed when there is none.
    platform::WaitResult WaitForBlock(std::uint32_t timeoutMs);

  private:
    int stream_;
    std::shared_ptr<platform::Event> event_;
    std::shared_ptr<platform::Mapping> mapping_;
    const std::uint8_t* view_ = nullptr;
};

}  // namespace driver
