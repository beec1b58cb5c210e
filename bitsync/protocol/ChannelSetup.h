#pragma once

// The 20-byte channel setup the Tarn takes (command 0x1000) and the 36-byte
// setup it reads back (command 0x2002). The read-back is lossy: only what
// the sent bytes carry comes back.

#include <array>
#include <cstdint>

#include "bitsync/protocol/ChannelCache.h"

namespace bitsync {

inline constexpr int kChannelSetupBytes = 20;
inline constexpr int kSetupReadBytes = 36;

using ChannelSetupBytes = std::array<std::uint8_t, kChannelSetupBytes>;

// The setup of `channel` (0-2) as `cache` holds it.
ChannelSetupBytes EncodeChannelSetup(int channel, const TarnChannelCache& cache,
                                     const TarnCardBits& card);

// Decodes a setup read of `channel` into the cache; false, with nothing
// changed, when the reply's channel bits name another channel.
bool DecodeSetupRead(int channel, const std::uint8_t* reply, TarnChannelCache& cache,
                     TarnCardBits& card);

}  // namespace bitsync
