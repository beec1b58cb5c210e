// attach_probe ROOT
//
// Loads the driver library as the program does, with ROOT as the root
// folder, and frees it again. Exit code 0 when it loaded and every thread it
// started was gone after the free, 3 when the load was refused, 4 when a
// thread outlived the free, 2 on bad arguments.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Module.h"
#include "platform/Paths.h"
#include "support/ThreadCount.h"

namespace {

using ::test::ThreadCount;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    platform::SetRootFolder(argv[1]);
    std::thread([] {}).join();  // a sanitizer's own thread starts with the first one
    const std::size_t threadsBefore = ThreadCount();
    const platform::Handle library = platform::LoadModule("Orvane_V732.dll");
    if (library == platform::kInvalidHandle) {
        std::fprintf(stderr, "attach_probe: %s\n", platform::ModuleErrorText().c_str());
        return 3;
    }
    platform::FreeModule(library);
    const std::size_t threadsAfter = ThreadCount();
    if (threadsAfter != threadsBefore) {
        std::fprintf(stderr, "attach_probe: %zu threads before the load, %zu after the free\n",
                     threadsBefore, threadsAfter);
        return 4;
    }
    return 0;
}
