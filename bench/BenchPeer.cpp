// The other process of the cross-process benchmarks.
//   pingpong PING PONG WORDS SPIN: answers the event ping-pong (PingPong.h),
//                               the anchor on words 0 and 1 of the mapping
//                               WORDS, until killed; SPIN
//                               "sleep" turns the events' spin off
//   block-echo MAPPING REQ ACK: until REQ waits 5 s in vain: wait REQ, copy the
//                               block out of the mapping, sum it, store the sum
//                               behind the block, set ACK
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchNames.h"
#include "PingPong.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

using namespace platform;

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "pingpong" && argc == 6) {
        const Handle mapping = OpenFileMapping(argv[4]);
        if (mapping == kInvalidHandle) return 2;
        auto* words = static_cast<std::atomic<std::uint32_t>*>(MapViewOfFile(mapping));
        const bench::Parties parties{Event::OpenNamed(argv[2]), Event::OpenNamed(argv[3]),
                                     &words[0], &words[1], true};
        if (!parties.ping || !parties.pong) return 2;
        if (std::string(argv[5]) == "sleep") SetEventSpinNanoseconds(0);
        bench::Answer(parties, [] { return false; });
        return 0;
    }
    if (command == "block-echo" && argc == 5) {
        const Handle mapping = OpenFileMapping(argv[2]);
        const Handle request = OpenEventHandle(argv[3]);
        const Handle ack = OpenEventHandle(argv[4]);
        if (mapping == kInvalidHandle || request == kInvalidHandle || ack == kInvalidHandle) return 2;
        auto* shared = static_cast<std::uint8_t*>(MapViewOfFile(mapping));
        std::vector<std::uint8_t> copy(bench::kBlockBytes);
        while (WaitForObject(request, 5000) == WaitResult::Signalled) {
            std::memcpy(copy.data(), shared, copy.size());
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < copy.size(); i += 8) {
                std::uint64_t word;
                std::memcpy(&word, &copy[i], 8);
                sum += word;
            }
            std::memcpy(shared + bench::kBlockBytes, &sum, sizeof(sum));
            SetEvent(ack);
        }
        return 0;
    }
    return 64;
}
