// A card driver library with one card and the five functions the PCI link
// binds, for the loader tests: nothing is ever waiting on its byte link, and
// every write goes out. Stateless, so any number of threads may call it.
#include <cstdint>

#include "platform/Export.h"

extern "C" {

ORVANE_MODULE_EXPORT std::uint8_t TarnReadByte(std::int32_t, std::uint8_t*) { return 0; }
ORVANE_MODULE_EXPORT std::uint8_t TarnWriteByte(std::int32_t, std::uint8_t) { return 1; }
ORVANE_MODULE_EXPORT std::uint8_t TarnWriteReg(std::int32_t, std::uint8_t, std::uint8_t) {
    return 1;
}
ORVANE_MODULE_EXPORT std::uint8_t TarnReadReg(std::int32_t, std::uint8_t, std::uint8_t* value) {
    *value = 0;
    return 1;
}
ORVANE_MODULE_EXPORT std::int32_t OrvaneCountPciCards(std::int32_t* count, std::uint8_t* reboot) {
    *count = 1;
    *reboot = 0;
    return 0;
}

}  // extern "C"
