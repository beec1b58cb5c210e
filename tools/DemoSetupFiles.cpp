// Writes the demo roots' setup files, one record-form file a stream. Every
// stream is fed by its card's bit synchronizer (or Wend demodulator), whose
// setup gives its bit rate, and has a frame format of its own, so that the
// frames tell the streams apart:
//
//   orvane_demo_setups FOLDER                  the simulation demo (demo-root):
//                                              "DEMO_STREAM_<n>.BOV"
//   orvane_demo_setups --virtual-cards FOLDER  the virtual-card demo
//                                              (demo-root-virtual-cards):
//                                              "VCARD_STREAM_<n>.BOV"
//
// FOLDER is the root's DDBASE folder.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "setup/SetupValidation.h"
#include "setup/files/SetupRecordFile.h"
#include "setup/files/StreamSetup.h"

namespace {

constexpr std::int32_t kInputSourceMezzanine = 4;  // the bit synchronizer
constexpr std::uint32_t kPellV2Model = 4;
constexpr std::uint32_t kTarnModel = 6;

struct DemoStream {
    std::uint32_t bitRate;  // of the bit synchronizer, or the Wend when `wend`
    std::int16_t wordsPerFrame;
    std::uint8_t wordLength;
    std::int16_t framesPerInterrupt;
    std::uint32_t bitsyncModel;
    bool wend;
};

// Four simulated cards, each with the Pell the simulation gives it.
constexpr DemoStream kSimulationStreams[] = {
    {1'024'000, 256, 16, 2, kPellV2Model, false},
    {2'000'000, 128, 16, 8, kPellV2Model, false},
    {500'000, 100, 12, 4, kPellV2Model, false},
    {4'096'000, 512, 8, 16, kPellV2Model, false},
};

// The rates are the card file's signals: 2 Mbit/s at both channels of the
// Tarn's card, 1.25 Mbit/s at the Wend's, 1 Mbit/s at the Pell's.
constexpr DemoStream kVirtualCardStreams[] = {
    {2'000'000, 128, 16, 8, kTarnModel, false},
    {2'000'000, 200, 10, 8, kTarnModel, false},
    {1'250'000, 64, 12, 16, kPellV2Model, true},
    {1'000'000, 96, 16, 8, kPellV2Model, false},
};

void MakeStreamSetup(const DemoStream& stream, setup::StreamSetup& setup) {
    setup::SetStreamSetupDefaults(setup);
    setup::DecomSetupRecord& decom = setup.decom;
    decom.eInputSource = kInputSourceMezzanine;
    decom.WordsPerFrame = stream.wordsPerFrame;
    decom.WdArrayLength = stream.wordsPerFrame;
    decom.CommonWordLength = stream.wordLength;
    for (auto& word : decom.Words) word.WordLen = stream.wordLength;
    // The subframe ID in the first word after the sync pattern.
    decom.SubFrameIdWord = static_cast<std::int16_t>(
        (decom.FspLength + stream.wordLength - 1) / stream.wordLength + 1);
    decom.FramesPerInterrupt = stream.framesPerInterrupt;
    decom.BitRate = static_cast<std::int32_t>(stream.bitRate);

    setup::SetBitsyncSetupDefaults(stream.bitsyncModel, setup.bitsync);
    setup.bitsync.BitRate = stream.bitRate;
    if (stream.wend) setup.wend.BitRate = stream.bitRate;

    // The simulator follows the stream's format, for when it is started.
    setup::SimSetupRecord& simulator = setup.simulator;
    simulator.SimBitRate = stream.bitRate;
    simulator.WordsPerMinorFrame = static_cast<std::uint32_t>(stream.wordsPerFrame);
    simulator.CommonWordLength = stream.wordLength;
    simulator.SfIdWordNum = static_cast<std::uint32_t>(decom.SubFrameIdWord);
    for (auto& word : simulator.Words) word.SimWordLen = stream.wordLength;
}

// A file the program would refuse is no demo.
bool Valid(setup::StreamSetup& setup, std::string& text) {
    constexpr std::int32_t kCardKind = 0;
    std::int32_t reason = 0;
    return setup::ValidateDecomSetup(kCardKind, setup.decom, reason, text) &&
           setup::ValidateSimSetup(kCardKind, setup.simulator, reason, text);
}

int WriteDemo(const std::string& folder, const char* prefix, std::span<const DemoStream> streams) {
    auto setup = std::make_unique<setup::StreamSetup>();
    int number = 0;
    for (const DemoStream& stream : streams) {
        const std::string file = folder + "/" + prefix + std::to_string(++number) + ".BOV";
        MakeStreamSetup(stream, *setup);
        std::string text;
        if (!Valid(*setup, text)) {
            std::fprintf(stderr, "orvane_demo_setups: %s is refused: %s\n", file.c_str(),
                         text.c_str());
            return 1;
        }
        if (!setup::WriteSetupFile(file, setup::SetupFileVersions{}, *setup)) {
            std::fprintf(stderr, "orvane_demo_setups: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first.rfind("--", 0) != 0) {
        return WriteDemo(first, "DEMO_STREAM_", kSimulationStreams);
    }
    if (argc == 3 && first == "--virtual-cards") {
        return WriteDemo(argv[2], "VCARD_STREAM_", kVirtualCardStreams);
    }
    std::fprintf(stderr, "usage: orvane_demo_setups [--virtual-cards] FOLDER\n");
    return 2;
}
