#pragma once

// The stream outputs that publish frame blocks and setups to other processes
// in shared-memory output mode.

#include <cstdint>

#include "setup/DecomSetupRecord.h"

namespace driver {

inline constexpr int kSharedMemFrameMode = 0;  // a block of frames
inline constexpr int kSharedMemSetupMode = 1;  // the channel's setup, no frame data

// Writes to the output object of the stream: true when written. No stream
// has an output object yet, so nothing is written.
bool WriteSharedMemOutput(int stream, int mode, const setup::DecomSetupRecord& setup,
                          std::uint32_t bytes, const void* data);

}  // namespace driver
