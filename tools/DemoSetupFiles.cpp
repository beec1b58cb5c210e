// Writes the demo root's setup files: one record-form file a simulated
// stream, "DEMO_STREAM_<n>.BOV": the default setup (256 words of 16 bits at
// 1,024,000 bits per second, 250 frames a second) with 1, 2, 4 and 8 frames
// per interrupt, so that the streams' block counts tell their files apart.
//
//   orvane_demo_setups FOLDER    writes into FOLDER (the DDBASE folder)

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "setup/files/SetupRecordFile.h"
#include "setup/files/StreamSetup.h"

namespace {

constexpr std::int16_t kFramesPerInterrupt[] = {1, 2, 4, 8};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_demo_setups FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    auto setup = std::make_unique<setup::StreamSetup>();
    int stream = 0;
    for (const std::int16_t frames : kFramesPerInterrupt) {
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.FramesPerInterrupt = frames;
        const std::string file = folder + "DEMO_STREAM_" + std::to_string(++stream) + ".BOV";
        if (!setup::WriteSetupFile(file, setup::SetupFileVersions{}, *setup)) {
            std::fprintf(stderr, "orvane_demo_setups: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
