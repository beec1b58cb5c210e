// The loaders called from several threads at once, as every export may be,
// over a fake driver library.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bitsync/exports/TarnixExports.h"
#include "bitsync/library/LibraryState.h"
#include "bitsync/links/PcixCom.h"
#include "platform/Module.h"

namespace bitsync::test {
namespace {

// Each load kept its link in a table that the threads changed with no lock:
// "double free or corruption" in 2 of 8 runs of 400 loads a thread.
TEST(LoaderThreadsTest, TwoThreadsLoadingTheSameCardsSucceedEveryTime) {
    ResetLibraryState();
    const platform::Handle driver = platform::LoadModule("TarnFakeDriver.dll");
    ASSERT_NE(driver, platform::kInvalidHandle) << platform::ModuleErrorText();
    constexpr int kLoadsPerThread = 2000;
    std::atomic<int> failed{0};
    std::atomic<int> loadersRunning{2};
    auto load = [&] {
        for (int i = 0; i < kLoadsPerThread; ++i)
            if (TarnLoadORVADriver(driver, i % 2) != 1) ++failed;
        --loadersRunning;
    };
    // Meanwhile a caller uses whatever link card 1 has.
    auto use = [&] {
        std::int32_t p[5] = {};
        while (loadersRunning.load() > 0) TarnGetSysParams(0, &p[0], &p[1], &p[2], &p[3], &p[4], 1);
    };
    std::thread first(load);
    std::thread second(load);
    std::thread user(use);
    first.join();
    second.join();
    user.join();
    EXPECT_EQ(failed.load(), 0);
    for (int card : {0, 1}) {
        EXPECT_NE(PciLinkAt(card), nullptr) << card;
        EXPECT_NE(CardAt(card)->Link.load(), nullptr) << card;
    }
    ResetLibraryState();
    platform::FreeModule(driver);
}

}  // namespace
}  // namespace bitsync::test
