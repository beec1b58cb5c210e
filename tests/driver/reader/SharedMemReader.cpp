// sharedmem_reader MAPPING EVENT BLOCKS OUTFILE
// sharedmem_reader --follow MAPPING EVENT MILLISECONDS OUTFILE
//
// Maps the POSIX object "/" + MAPPING read-only, as any program could (with
// the object-name prefix of the test that started it, platform::
// PosixObjectName), waits
// on EVENT until the block counter reaches BLOCKS, then writes what it read
// to OUTFILE: counter, length (32-bit each), the setup copy and the frame
// block. Exit code 0 when done, 2 when the objects cannot be had, 3 on timeout.
//
// With --follow it reads every block it is in time for, for MILLISECONDS,
// and writes one `FollowedBlock` (FollowedBlock.h) a block to OUTFILE: the block counter, the
// subframe counters of its first and last frame (the frame layout from the
// setup copy) and its first frame's time tag as stored.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FollowedBlock.h"
#include "driver/card/SharedMemOutBlock.h"
#include "platform/Event.h"
#include "platform/SharedSegment.h"

namespace {

using driver::SharedMemOutBlock;

const SharedMemOutBlock* MapReadOnly(const std::string& name) {
    const int fd = shm_open(platform::PosixObjectName(name, "").c_str(), O_RDONLY, 0);
    if (fd < 0) return nullptr;
    void* view = mmap(nullptr, sizeof(SharedMemOutBlock), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<const SharedMemOutBlock*>(view);
}

std::uint32_t Counter(const SharedMemOutBlock* block) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(block->BlockCounter))
        .load(std::memory_order_acquire);
}

struct Snapshot {
    std::uint32_t counter = 0;
    std::uint32_t length = 0;
    std::vector<char> setup;
    std::vector<char> frames;
};

// A block that changed while it was copied is copied again. The writer
// stores the counter after the block, so a copy taken while the next block
// was being written would still carry the last number: the counter must also
// hold still for a while after the copy.
Snapshot Read(const SharedMemOutBlock* block) {
    Snapshot shot;
    do {
        shot.counter = Counter(block);
        std::memcpy(&shot.length, &block->BlockLength, sizeof(shot.length));
        if (shot.length > sizeof(block->FrameBlock)) shot.length = sizeof(block->FrameBlock);
        const auto* setup = reinterpret_cast<const char*>(&block->Setup);
        shot.setup.assign(setup, setup + sizeof(block->Setup));
        const auto* frames = reinterpret_cast<const char*>(block->FrameBlock);
        shot.frames.assign(frames, frames + shot.length);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (Counter(block) != shot.counter);
    return shot;
}

std::uint16_t CounterOf(const std::vector<char>& frames, std::size_t at) {
    std::uint16_t status = 0;
    std::memcpy(&status, frames.data() + at + 8, sizeof status);
    return status & 0x3FF;
}

int Follow(const SharedMemOutBlock* block, platform::Handle event, long milliseconds,
           const std::string& outFile) {
    std::ofstream out(outFile, std::ios::binary);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::uint32_t seen = Counter(block);
    while (std::chrono::steady_clock::now() < end) {
        platform::WaitForObject(event, 100);
        if (Counter(block) == seen) continue;
        const Snapshot shot = Read(block);
        seen = shot.counter;
        setup::DecomSetupRecord setup;
        std::memcpy(&setup, shot.setup.data(), sizeof setup);
        const std::size_t frameBytes = (static_cast<std::size_t>(setup.WordsPerFrame) + 5) * 2;
        const std::size_t frames = static_cast<std::size_t>(setup.FramesPerInterrupt);
        if (setup.WordsPerFrame <= 0 || frames == 0 || shot.length < frameBytes * frames) continue;
        test::FollowedBlock followed{shot.counter, CounterOf(shot.frames, 0),
                                     CounterOf(shot.frames, (frames - 1) * frameBytes), 0};
        std::memcpy(&followed.tag, shot.frames.data(), sizeof followed.tag);
        out.write(reinterpret_cast<const char*>(&followed), sizeof followed);
    }
    return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--follow") {
        const SharedMemOutBlock* block = MapReadOnly(argv[2]);
        const platform::Handle event = platform::OpenEventHandle(argv[3]);
        if (block == nullptr || event == platform::kInvalidHandle) return 2;
        return Follow(block, event, std::strtol(argv[4], nullptr, 10), argv[5]);
    }
    if (argc != 5) return 1;
    const std::string mappingName = argv[1];
    const std::string eventName = argv[2];
    const auto wanted = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string outFile = argv[4];

    const SharedMemOutBlock* block = MapReadOnly(mappingName);
    const platform::Handle event = platform::OpenEventHandle(eventName);
    if (block == nullptr || event == platform::kInvalidHandle) return 2;

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Counter(block) < wanted) {
        if (std::chrono::steady_clock::now() >= end) return 3;
        platform::WaitForObject(event, 200);
    }
    const Snapshot shot = Read(block);
    std::ofstream out(outFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&shot.counter), sizeof(shot.counter));
    out.write(reinterpret_cast<const char*>(&shot.length), sizeof(shot.length));
    out.write(shot.setup.data(), static_cast<std::streamsize>(shot.setup.size()));
    out.write(shot.frames.data(), static_cast<std::streamsize>(shot.frames.size()));
    return out ? 0 : 2;
}
