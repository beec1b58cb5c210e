/*
 * Checks the channel's buffer sizes first, then sets the run bit on top of the control register's
 * shadow value, keeping its other bits.
 */
#include "driver/CompleteSetup.h"

#include "driver/DecomChannel.h"

namespace driver {

void SendCompleteSetup(decomchannelclass& channel) {
    channel.CheckBufferSizes();
    const int control = channel.RegisterOffset(kRegControl);
    channel.WriteRegister(control,
                          static_cast<std::uint8_t>(channel.WrittenShadow(control) | kControlRun));
}

}  // namespace driver
