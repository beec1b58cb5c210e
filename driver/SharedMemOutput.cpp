/*
 * Answers false to every request and leaves the setup and data untouched.
 */
#include "driver/SharedMemOutput.h"

namespace driver {

bool WriteSharedMemOutput(int, int, const setup::DecomSetupRecord&, std::uint32_t, const void*) {
    return false;
}

}  // namespace driver
