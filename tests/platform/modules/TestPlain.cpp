#include "TestModules.h"
#include "platform/Module.h"

TEST_MODULE_API int TestModEntryCount(int reason);

// The attaches Orvane_TestMod has seen: this module uses it, so loading this
// one maps Orvane_TestMod too, but must not run its entry.
TEST_MODULE_API int TestPlainSeenAttaches() { return TestModEntryCount(platform::kModuleAttach); }
