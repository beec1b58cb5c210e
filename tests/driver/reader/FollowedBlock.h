#pragma once

// What `sharedmem_reader --follow` writes for each block it read.

#include <cstddef>
#include <cstdint>

namespace test {

struct FollowedBlock {
    std::uint32_t number;  // the output's block counter
    std::uint16_t first;   // subframe counter of the block's first frame
    std::uint16_t last;    // and of its last
    std::uint64_t tag;     // the first frame's time tag, as stored
};

static_assert(sizeof(FollowedBlock) == 16);
static_assert(offsetof(FollowedBlock, number) == 0);
static_assert(offsetof(FollowedBlock, first) == 4);
static_assert(offsetof(FollowedBlock, last) == 6);
static_assert(offsetof(FollowedBlock, tag) == 8);

}  // namespace test
