// orvane_frame_source STREAM [WORDS FRAMES SUBFRAMES PERIOD_MS BLOCKS]
//
// A producer outside the system that feeds a simulated stream's external
// frame source: creates (or opens) "DATA QX FPI SHARED MEMORY"<STREAM> and
// "DATA QX FPI SHARED EVENT"<STREAM>, describes a format of WORDS 16-bit
// words (default 256), FRAMES frames per block (1) and SUBFRAMES subframes
// (64) with the SFID in word 3 from bit 5, and every PERIOD_MS ms (4)
// writes a block and sets the event, BLOCKS times (0: until killed).
// Word j (1-based) of every frame holds 0x1000 + j, the SFID word the
// subframe counter. Exit code 0 when done, 2 on bad arguments or when the
// objects cannot be had.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/NumberOps.h"
#include "driver/sim/SimDataThreadExternal.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

namespace {

constexpr int kSfidWord = 3;
constexpr int kSfidStartBit = 5;

long Argument(int argc, char** argv, int index, long fallback) {
    return index < argc ? std::strtol(argv[index], nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STREAM [WORDS FRAMES SUBFRAMES PERIOD_MS BLOCKS]\n",
                     argv[0]);
        return 2;
    }
    const long stream = Argument(argc, argv, 1, 0);
    const long words = Argument(argc, argv, 2, 256);
    const long frames = Argument(argc, argv, 3, 1);
    const long subframes = Argument(argc, argv, 4, 64);
    const long periodMs = Argument(argc, argv, 5, 4);
    const long blocks = Argument(argc, argv, 6, 0);
    const std::size_t dataWords = static_cast<std::size_t>(std::max(0L, words)) *
                                  static_cast<std::size_t>(std::max(0L, frames));
    if (stream < 0 || stream > 7 || words < kSfidWord || words > 65535 || frames < 1 ||
        frames > 65535 || subframes < 1 || subframes > 1024 || periodMs < 1 || blocks < 0 ||
        dataWords > driver::kExternalSourceDataWords) {
        std::fprintf(stderr, "arguments out of range\n");
        return 2;
    }

    const auto event = platform::Event::CreateNamed(
                           driver::ExternalSourceEventName(static_cast<int>(stream)), false, false)
                           .event;
    const auto mapping =
        platform::Mapping::Create(driver::ExternalSourceMappingName(static_cast<int>(stream)),
                                  driver::kExternalSourceBytes)
            .mapping;
    if (!event || !mapping || mapping->Size() < driver::kExternalSourceBytes) {
        std::fprintf(stderr, "cannot create the source's mapping and event\n");
        return 2;
    }

    driver::ExternalSourceHeader header{};
    header.WordsPerFrame = static_cast<std::uint16_t>(words);
    header.CommonWordLength = 16;
    header.MsbFirst = 1;
    header.SfidWord = kSfidWord;
    header.SfidStartBit = kSfidStartBit;
    header.NumSubframes = static_cast<std::uint16_t>(subframes);
    header.FirstFrame = 0;
    header.CountsUp = 1;
    header.FramesPerBlock = static_cast<std::uint16_t>(frames);
    header.FrameRate = 1000.0 * static_cast<double>(frames) / static_cast<double>(periodMs);
    header.BitRate =
        static_cast<std::int32_t>(header.FrameRate * 16.0 * static_cast<double>(words));
    // The reader takes the counter from the SFID bits at and below the start
    // bit, right-aligned to the counter's width.
    const int counterBits = common::BitWidth(static_cast<std::uint32_t>(subframes - 1));
    const int shift = std::max(0, kSfidStartBit - counterBits + 1);

    auto* bytes = static_cast<std::uint8_t*>(mapping->Data());
    std::memcpy(bytes, &header, sizeof header);
    auto* data = reinterpret_cast<std::uint16_t*>(bytes + sizeof header);
    long counter = 0;
    auto next = std::chrono::steady_clock::now();
    for (long block = 0; blocks == 0 || block < blocks; ++block) {
        for (long k = 0; k < frames; ++k, counter = (counter + 1) % subframes) {
            std::uint16_t* frame = data + k * words;
            for (long j = 0; j < words; ++j) frame[j] = static_cast<std::uint16_t>(0x1000 + j + 1);
            frame[kSfidWord - 1] = static_cast<std::uint16_t>(counter << shift);
        }
        event->Set();
        next += std::chrono::milliseconds(periodMs);
        std::this_thread::sleep_until(next);
    }
    return 0;
}
