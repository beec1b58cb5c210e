#pragma once

// The platform layer is one shared library per process; everything it offers
// is exported, everything else stays hidden.
#define ORVANE_PLATFORM_API __attribute__((visibility("default")))

// What a loadable module (driver library, bit-sync library, stand-in kernel
// driver) marks as its exported interface.
#define ORVANE_MODULE_EXPORT __attribute__((visibility("default")))
