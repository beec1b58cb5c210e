#include "platform/Module.h"

extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int reason) {
    (void)reason;
    return 1;
}
