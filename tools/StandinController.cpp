// orvane_standin_controller STREAM CMD [--record FILE] [--save FILE]
//                           [--timeout MS] [--no-wait]
//
// An external controller, for tests and for trying the program by hand
// (docs/external-control.md). Opens the control block and its event (or
// creates them: the program opens them when it starts), clears CmdAck,
// writes STREAM and CMD, sets the event and waits for the acknowledgement:
//   --record FILE  for CMD 13-16: put the record in FILE (exactly the
//                  record's size) into the block first; without it the
//                  block's record is sent as it is (one read back by 9-12).
//   --save FILE    for CMD 9-12: write the record read back into FILE.
//   --timeout MS   wait at most MS ms for the acknowledgement (default 5000).
//   --no-wait      set the event and end without reading the acknowledgement.
// Prints "CmdAck N" and exits 0 when an acknowledgement came; prints
// "timeout" and exits 2 when none came in time; 1 with one line on standard
// error for anything else.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/extcontrol/ExtControlMemory.h"
#include "platform/Event.h"
#include "tools/WholeNumber.h"

namespace {

using namespace core::extcontrol;

constexpr int kFailed = 1;
constexpr int kTimedOut = 2;
constexpr std::uint32_t kDefaultTimeoutMs = 5000;

int Fail(const std::string& text) {
    std::fprintf(stderr, "orvane_standin_controller: %s\n", text.c_str());
    return kFailed;
}

int Usage() {
    return Fail(
        "usage: orvane_standin_controller STREAM CMD [--record FILE] [--save FILE] "
        "[--timeout MS] [--no-wait]");
}

using tools::ParseWholeNumber;

struct Options {
    std::int32_t stream = 0;
    std::int32_t cmd = 0;
    std::string recordFile;
    std::string saveFile;
    std::uint32_t timeoutMs = kDefaultTimeoutMs;
    bool wait = true;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 3 || !ParseWholeNumber(argv[1], options.stream) || !ParseWholeNumber(argv[2], options.cmd)) {
        return false;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--no-wait") {
            options.wait = false;
        } else if (option == "--record" && hasValue) {
            options.recordFile = argv[++i];
        } else if (option == "--save" && hasValue) {
            options.saveFile = argv[++i];
        } else if (option == "--timeout" && hasValue) {
            if (!ParseWholeNumber(std::string_view(argv[++i]), options.timeoutMs)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The block's record that a read (9-12) or write (13-16) command uses.
struct RecordPlace {
    std::size_t offset = 0;
    std::size_t size = 0;
};

bool IsWrite(std::int32_t cmd) { return cmd >= kCmdWriteDecom && cmd <= kCmdWriteWend; }
bool IsRead(std::int32_t cmd) { return cmd >= kCmdReadDecom && cmd <= kCmdReadWend; }

// Reads 9-12 and writes 13-16 name the records in the same order.
constexpr RecordPlace kRecords[] = {
    {offsetof(ExtControlBlock, Decom), sizeof(setup::DecomSetupRecord)},
    {offsetof(ExtControlBlock, Bitsync), sizeof(setup::BitsyncSetupRecord)},
    {offsetof(ExtControlBlock, Irig), sizeof(setup::IrigSetupRecord)},
    {offsetof(ExtControlBlock, Wend), sizeof(setup::WendSetupRecord)},
};

RecordPlace RecordOf(std::int32_t cmd) {
    if (!IsRead(cmd) && !IsWrite(cmd)) return {};
    return kRecords[(cmd - kCmdReadDecom) % std::size(kRecords)];
}

std::uint8_t* Bytes(ExtControlBlock& block, const RecordPlace& place) {
    return reinterpret_cast<std::uint8_t*>(&block) + place.offset;
}

int Run(const Options& options) {
    const RecordPlace place = RecordOf(options.cmd);
    if (!options.recordFile.empty() && !IsWrite(options.cmd)) {
        return Fail("--record goes with commands 13-16");
    }
    if (!options.saveFile.empty() && !IsRead(options.cmd)) {
        return Fail("--save goes with commands 9-12");
    }
    std::vector<char> record;
    if (!options.recordFile.empty()) {
        std::ifstream in(options.recordFile, std::ios::binary);
        if (!in) return Fail("cannot read " + options.recordFile);
        record.assign(std::istreambuf_iterator<char>(in), {});
        if (record.size() != place.size) {
            return Fail(options.recordFile + " holds " + std::to_string(record.size()) +
                        " bytes, the record " + std::to_string(place.size));
        }
    }

    orvaneextctrlsharedmemclass memory;
    ExtControlBlock* block = memory.Block();
    if (block == nullptr) return Fail("cannot open or create the control block");
    if (memory.Event() == nullptr) return Fail("cannot open or create the control event");
    if (!record.empty()) std::memcpy(Bytes(*block, place), record.data(), record.size());
    WriteField(block->CmdAck, 0);
    WriteField(block->Stream, options.stream);
    WriteField(block->Cmd, options.cmd);
    memory.Event()->Set();
    if (!options.wait) return 0;

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    std::int32_t ack = 0;
    while ((ack = ReadField(block->CmdAck)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::puts("timeout");
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("CmdAck %d\n", ack);
    if (ack == kAckAccepted && !options.saveFile.empty()) {
        std::ofstream out(options.saveFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Bytes(*block, place)),
                  static_cast<std::streamsize>(place.size));
        if (!out) return Fail("cannot write " + options.saveFile);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    return Run(options);
}
