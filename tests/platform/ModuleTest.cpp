/*
 * Loads real shared objects made for these tests and checks how a module name becomes a file, how
 * loads are counted, and when a module's entry is told to attach and detach. A ModulePin keeps the
 * counters readable from outside the platform, and EntryCounts turns them into changes, so
 * attaches from earlier tests do not matter. Successful loads are paired with frees, because a
 * module is unloaded by its last free and the fixture notices handles left open. Later tests pass
 * handles, events and error texts across modules and threads. The root folder is shared by the
 * process, so tests that change it put it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ModulePin.h"
#include "modules/TestModules.h"
#include "platform/AsciiCase.h"
#include "platform/Event.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "support/ScopedLocale.h"

namespace platform {
namespace {

// Follows the kernel's link to the running program, so the result does not depend on the working
// directory the tests are started from.
std::string ExecutableFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Every module test leaves the handle table as it found it.
class ModuleTest : public ::testing::Test {
protected:
    // The count is taken per test and compared as a difference, so handles that were open before
    // the test started do no harm.
    void SetUp() override { handlesBefore_ = OpenHandleCount(); }
    void TearDown() override { EXPECT_EQ(OpenHandleCount(), handlesBefore_); }

private:
    std::size_t handlesBefore_ = 0;
};

// Attach and detach counts of a pinned module, as changes since construction.
class EntryCounts {
public:
    // The pin must be valid and export the counter, because the counter is called right here.
    // `count_` is declared first and therefore set before the two baselines that use it. The
    // function pointer lives in the pinned file, so no count may be read after the pin is
    // released.
    EntryCounts(const ModulePin& pin, const char* counterName)
        : count_(pin.Function<TestModEntryCountFunction>(counterName)),
          attaches_(count_(kModuleAttach)),
          detaches_(count_(kModuleDetach)) {}
    // If the module had 3 attaches at construction and has 5 now, this gives 2.
    int Attaches() const { return count_(kModuleAttach) - attaches_; }
    int Detaches() const { return count_(kModuleDetach) - detaches_; }

private:
    TestModEntryCountFunction count_;
    int attaches_;
    int detaches_;
};

// The rules shown by the cases: a folder is dropped, one ".dll" ending is removed in any letter
// case, and the rest keeps its spelling between "lib" and ".so". So "name.dll.dll" loses only its
// last ending, and "dll" without a dot is a name of its own.
TEST(ModuleFileNameTest, MapsSystemNamesToSharedObjects) {
    const struct {
        const char* moduleName;
        const char* fileName;
    } cases[] = {
        {"Orvane_V732.dll", "libOrvane_V732.so"},
        {"TARNIX_V732D.DLL", "libTARNIX_V732D.so"},
        {"ArcDll_Sarvex8x.Dll", "libArcDll_Sarvex8x.so"},
        {"windrvr6", "libwindrvr6.so"},
        {"\\BIN\\ARCHIVEDLLS\\ArcDll_Sarvex8x.Dll", "libArcDll_Sarvex8x.so"},
        {"name.dll.dll", "libname.dll.so"},
        {"dll", "libdll.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleFileName(c.moduleName), c.fileName) << c.moduleName;
    }
}

TEST_F(ModuleTest, FindsModuleFilesBesideTheProgramIgnoringCase) {
    // The expected path has the file's real spelling, whatever the case of the request; a file
    // that does not exist gives an empty string instead of a guess.
    const std::string expected = ExecutableFolder() + "/libOrvane_TestMod.so";
    EXPECT_EQ(FindModuleFile("Orvane_TestMod.dll"), expected);
    EXPECT_EQ(FindModuleFile("ORVANE_TESTMOD.DLL"), expected);
    EXPECT_EQ(FindModuleFile("orvane_testmod"), expected);
    EXPECT_EQ(FindModuleFile("Orvane_NoSuchModule.dll"), "");
}

TEST_F(ModuleTest, LoadsOnceCountsLoadsAndDetachesOnLastFree) {
    ModulePin pin("Orvane_TestMod");
    ASSERT_TRUE(pin.Valid());
    // Must be built before the first load. Built later, the attach would already be in the
    // baseline and the count would stay at 0.
    EntryCounts counts(pin, "TestModEntryCount");

    const Handle first = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(first, kInvalidHandle) << ModuleErrorText();
    // Any spelling of the name is the same module.
    EXPECT_EQ(LoadModule("ORVANE_TESTMOD.DLL"), first);
    EXPECT_EQ(LoadModule("orvane_testmod"), first);
    EXPECT_EQ(counts.Attaches(), 1);
    auto object = ResolveHandle(first);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Kind(), ObjectKind::Module);

    // Three loads returned this handle, so it takes three frees. After two of them the module is
    // still attached and its symbols can still be looked up.
    EXPECT_TRUE(FreeModule(first));
    EXPECT_TRUE(FreeModule(first));
    EXPECT_EQ(counts.Detaches(), 0);
    EXPECT_NE(GetModuleSymbol(first, "TestModEntryCount"), nullptr);

    EXPECT_TRUE(FreeModule(first));
    EXPECT_EQ(counts.Detaches(), 1);
    // After the last free the value is stale: it resolves to nothing, and one free too many is
    // refused.
    EXPECT_EQ(ResolveHandle(first), nullptr);
    EXPECT_FALSE(FreeModule(first));

    // The pin's own dlopen reference would keep the file mapped, so it has to go before the
    // question makes sense. `counts` is not used from here on.
    pin.Release();
    EXPECT_FALSE(pin.Mapped()) << "the last free must unload the file";
}

TEST_F(ModuleTest, LoadAfterUnloadAttachesAgain) {
    ModulePin pin("Orvane_TestMod");
    EntryCounts counts(pin, "TestModEntryCount");
    const Handle first = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(first, kInvalidHandle);
    ASSERT_TRUE(FreeModule(first));
    const Handle second = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(second, kInvalidHandle);
    // The same module gets a new handle after an unload, so a value kept from the first load
    // cannot reach the second one by accident.
    EXPECT_NE(second, first);
    EXPECT_EQ(counts.Attaches(), 2);
    EXPECT_TRUE(FreeModule(second));
    EXPECT_EQ(counts.Detaches(), 2);
}

TEST_F(ModuleTest, RefusedAttachDetachesUnloadsAndFails) {
    ModulePin pin("Orvane_TestRefuse");
    ASSERT_TRUE(pin.Valid());
    EntryCounts counts(pin, "TestRefuseEntryCount");

    EXPECT_EQ(LoadModule("Orvane_TestRefuse.dll"), kInvalidHandle);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"Orvane_TestRefuse.dll\"", ModuleErrorText());
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "refused to attach", ModuleErrorText());
    EXPECT_EQ(counts.Attaches(), 1);
    // A module that refuses is still told to detach, so it can undo what its entry had begun. Each
    // failed load thus adds one attach and one detach.
    EXPECT_EQ(counts.Detaches(), 1);

    // Nothing of the refused load is remembered: the next load asks again.
    EXPECT_EQ(LoadModule("orvane_testrefuse"), kInvalidHandle);
    EXPECT_EQ(counts.Attaches(), 2);

    pin.Release();
    EXPECT_FALSE(pin.Mapped());
}

TEST_F(ModuleTest, MissingModuleFailsWithItsName) {
    EXPECT_EQ(LoadModule("Orvane_NoSuchModule.dll"), kInvalidHandle);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "libOrvane_NoSuchModule.so", ModuleErrorText());
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"Orvane_NoSuchModule.dll\"", ModuleErrorText());
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "not found", ModuleErrorText());

    // The file does exist beside the program, but a name with a folder is looked for in that
    // folder alone, so this fails too.
    EXPECT_EQ(LoadModule("\\NOSUCHFOLDER\\Orvane_TestMod.dll"), kInvalidHandle);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "not found", ModuleErrorText());
}

TEST_F(ModuleTest, FileThatIsNoModuleFailsWithTheLoadersReason) {
    const std::string savedRoot = RootFolder();
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/orvane-modules-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the loader reads it.
    std::ofstream(folder + "/libBroken.so") << "not a shared object";
    SetRootFolder(folder);

    EXPECT_EQ(LoadModule("\\Broken.dll"), kInvalidHandle);
    // Copied at once, before another failing call on this thread can replace the text. The three
    // checks want the name as given, the path that was found, and the reason.
    const std::string text = ModuleErrorText();
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"\\Broken.dll\"", text);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, folder + "/libBroken.so", text);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "could not be loaded", text);

    SetRootFolder(savedRoot);
    std::filesystem::remove_all(folder);
}

TEST_F(ModuleTest, NameWithAFolderIsLookedUpOnlyThere) {
    const std::string savedRoot = RootFolder();
    const std::string binFolder = ExecutableFolder();
    const std::string binName = std::filesystem::path(binFolder).filename().string();
    // The root is set one level above the program, so that the program's own folder can be named
    // as a module folder. With the program in /build/bin the root is /build, and the name becomes
    // \BIN\ORVANE_TESTMOD.DLL, which must match in any case.
    SetRootFolder(std::filesystem::path(binFolder).parent_path().string());

    const std::string upperBin = AsciiUppered(binName);
    const Handle module = LoadModule("\\" + upperBin + "\\ORVANE_TESTMOD.DLL");
    EXPECT_NE(module, kInvalidHandle) << ModuleErrorText();
    EXPECT_EQ(module, LoadModule("Orvane_TestMod.dll")) << "the same file is the same module";
    // Both spellings led to one module with two loads counted, hence two frees of the same handle.
    EXPECT_TRUE(FreeModule(module));
    EXPECT_TRUE(FreeModule(module));

    SetRootFolder(savedRoot);
}

TEST_F(ModuleTest, FileIsFoundIgnoringAsciiCaseUnderATurkishLocale) {
    // The program runs under the user's locale, where the C library does not
    // fold "I" to "i": "libORVANE_TESTPLAIN.so" must still find its file.
    test::TurkishLocale locale;
    ASSERT_TRUE(locale.Active()) << "no Turkish locale (tr_TR) could be had";
    const Handle module = LoadModule("ORVANE_TESTPLAIN.DLL");
    EXPECT_NE(module, kInvalidHandle) << ModuleErrorText();
    EXPECT_TRUE(FreeModule(module));
}

TEST_F(ModuleTest, ErrorTextBelongsToTheFailingThread) {
    EXPECT_EQ(LoadModule("Orvane_MissingHere.dll"), kInvalidHandle);
    std::string otherText;
    // The second failure happens after the first. With one text for the whole process it would
    // overwrite this thread's message, and the check for "MissingHere" would fail.
    std::thread other([&] {
        LoadModule("Orvane_MissingThere.dll");
        otherText = ModuleErrorText();
    });
    // `otherText` is written by the other thread, so it may be read only after the join.
    other.join();
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Orvane_MissingHere", ModuleErrorText());
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Orvane_MissingThere", otherText);
}

TEST_F(ModuleTest, LooksUpOnlyTheModulesOwnSymbols) {
    const Handle module = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(module, kInvalidHandle);
    EXPECT_NE(GetModuleSymbol(module, "TestModEntryCount"), nullptr);
    EXPECT_NE(GetModuleSymbol(module, "TestModMarker"), nullptr);

    EXPECT_EQ(GetModuleSymbol(module, "TestModNoSuchFunction"), nullptr);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"TestModNoSuchFunction\"", ModuleErrorText());
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"Orvane_TestMod.dll\"", ModuleErrorText());
    // Exported by a library the module uses, not by the module.
    ModulePin pin("Orvane_TestMod");
    // dlsym on a library's handle also searches the libraries it depends on, so it finds the C
    // library's malloc. GetModuleSymbol has to reject such a hit, or a module would seem to export
    // what it merely uses.
    ASSERT_NE(pin.Function<void*>("malloc"), nullptr) << "dlsym alone would find it";
    EXPECT_EQ(GetModuleSymbol(module, "malloc"), nullptr);

    EXPECT_TRUE(FreeModule(module));
    EXPECT_EQ(GetModuleSymbol(module, "TestModEntryCount"), nullptr);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "not a loaded module", ModuleErrorText());
}

TEST_F(ModuleTest, ModuleWithoutEntryDoesNotRunTheEntryOfALibraryItUses) {
    ModulePin pin("Orvane_TestMod");
    // Counts the entry of the library that the plain module uses, not of the plain module itself,
    // which has no entry.
    EntryCounts counts(pin, "TestModEntryCount");

    const Handle plain = LoadModule("Orvane_TestPlain.dll");
    ASSERT_NE(plain, kInvalidHandle) << ModuleErrorText();
    auto seenAttaches =
        reinterpret_cast<TestPlainSeenAttachesFunction>(GetModuleSymbol(plain, "TestPlainSeenAttaches"));
    ASSERT_NE(seenAttaches, nullptr);
    EXPECT_EQ(counts.Attaches(), 0);
    // Compares raw totals and not changes, since the number seen by the plain module may include
    // attaches from earlier tests. Equal numbers fit both sides using the same loaded copy.
    EXPECT_EQ(seenAttaches(), pin.Function<TestModEntryCountFunction>("TestModEntryCount")(1));
    ModulePin plainPin("Orvane_TestPlain");
    // The entry found here belongs to the library underneath. A loader that trusted plain dlsym
    // would call it on behalf of the wrong module.
    ASSERT_NE(plainPin.Function<void*>("ModuleEntry"), nullptr) << "dlsym alone would find it";
    EXPECT_EQ(GetModuleSymbol(plain, "ModuleEntry"), nullptr);
    EXPECT_EQ(GetModuleSymbol(plain, "TestModEntryCount"), nullptr);

    EXPECT_TRUE(FreeModule(plain));
    EXPECT_EQ(counts.Detaches(), 0);
}

TEST_F(ModuleTest, HandlesCrossBetweenModules) {
    const Handle module = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(module, kInvalidHandle);
    auto makeHandle =
        reinterpret_cast<TestModMakeHandleFunction>(GetModuleSymbol(module, "TestModMakeHandle"));
    auto resolve = reinterpret_cast<TestModResolveFunction>(GetModuleSymbol(module, "TestModResolve"));
    ASSERT_TRUE(makeHandle && resolve);

    // Made in the module, resolved here.
    const Handle fromModule = makeHandle();
    // The module registered the address of its own marker, so resolving the handle here must give
    // the same address as looking the symbol up.
    EXPECT_EQ(ResolveAddress(fromModule), GetModuleSymbol(module, "TestModMarker"));

    // Made here, resolved in the module; a close here is seen there.
    int local = 0;
    const Handle fromHere = RegisterAddress(&local);
    EXPECT_EQ(resolve(fromHere), &local);
    // Closing on this side makes the value stale in the module as well, which shows that both use
    // one table and not a copy each.
    EXPECT_TRUE(CloseHandle(fromHere));
    EXPECT_EQ(resolve(fromHere), nullptr);

    EXPECT_TRUE(CloseHandle(fromModule));
    EXPECT_TRUE(FreeModule(module));
}

TEST_F(ModuleTest, EventsAreWaitedOnAcrossModules) {
    const Handle module = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(module, kInvalidHandle);
    auto makeEvent =
        reinterpret_cast<TestModMakeEventFunction>(GetModuleSymbol(module, "TestModMakeEvent"));
    auto setEvent =
        reinterpret_cast<TestModSetEventFunction>(GetModuleSymbol(module, "TestModSetEvent"));
    auto waitThere = reinterpret_cast<TestModWaitFunction>(GetModuleSymbol(module, "TestModWait"));
    ASSERT_TRUE(makeEvent && setEvent && waitThere);

    // Made in the module, a wait blocked here is released by the module's set
    // (the driver library's frame events and the program's data-ready thread).
    const Handle fromModule = makeEvent();
    ASSERT_NE(fromModule, kInvalidHandle);
    EXPECT_EQ(WaitForObject(fromModule, 0), WaitResult::Timeout);
    // Starts as Failed, so Signalled at the end can only have come from the wait itself.
    WaitResult waitedHere = WaitResult::Failed;
    // The limit of five seconds keeps a lost signal from hanging the test: the wait would then end
    // with Timeout and the check below would fail.
    std::thread waiter([&] { waitedHere = WaitForObject(fromModule, 5000); });
    // Gives the waiter time to block before the set. This makes the blocked case likely but does
    // not guarantee it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(setEvent(fromModule), 1);
    waiter.join();
    EXPECT_EQ(waitedHere, WaitResult::Signalled);

    // Made here, waited on in the module.
    const Handle fromHere = CreateEventHandle(false, false);
    EXPECT_EQ(waitThere(fromHere, 0), WaitResult::Timeout);
    EXPECT_TRUE(SetEvent(fromHere));
    EXPECT_EQ(waitThere(fromHere, 0), WaitResult::Signalled);
    EXPECT_EQ(waitThere(fromHere, 0), WaitResult::Timeout) << "auto-reset: taken by the first wait";

    EXPECT_TRUE(CloseHandle(fromModule));
    EXPECT_EQ(setEvent(fromModule), 0) << "closed here, gone there too";
    EXPECT_TRUE(CloseHandle(fromHere));
    EXPECT_TRUE(FreeModule(module));
}

TEST_F(ModuleTest, FreeModuleRefusesOtherHandles) {
    int local = 0;
    const Handle address = RegisterAddress(&local);
    EXPECT_FALSE(FreeModule(address));
    EXPECT_FALSE(FreeModule(kInvalidHandle));
    EXPECT_FALSE(FreeModule(0));
    // A refused free must not close the handle as a side effect; the address still resolves and is
    // closed in the ordinary way.
    EXPECT_EQ(ResolveAddress(address), &local);
    EXPECT_TRUE(CloseHandle(address));
}

TEST_F(ModuleTest, ConcurrentLoadsAndFreesKeepOneAttach) {
    ModulePin pin("Orvane_TestMod");
    EntryCounts counts(pin, "TestModEntryCount");
    // This load stays open during the loops, so no thread's free is the last one. Without it the
    // module could unload between rounds, and both the handle and the attach count would change.
    const Handle held = LoadModule("Orvane_TestMod.dll");
    ASSERT_NE(held, kInvalidHandle);

    std::atomic<int> wrongHandles{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads use upper case with the ending and even ones mixed case without it, so
            // the name matching is raced along with the counting.
            const std::string name = t % 2 ? "ORVANE_TESTMOD.DLL" : "Orvane_TestMod";
            for (int i = 0; i < 200; ++i) {
                const Handle module = LoadModule(name);
                if (module != held) ++wrongHandles;
                // Each thread still holds its own load here, so the lookup must succeed while
                // other threads are freeing theirs.
                if (!GetModuleSymbol(module, "TestModEntryCount")) ++wrongHandles;
                FreeModule(module);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(wrongHandles.load(), 0);
    EXPECT_EQ(counts.Attaches(), 1);
    EXPECT_EQ(counts.Detaches(), 0);
    EXPECT_TRUE(FreeModule(held));
    EXPECT_EQ(counts.Detaches(), 1);
}

TEST_F(ModuleTest, RacingFirstLoadsAttachOnce) {
    ModulePin pin("Orvane_TestMod");
    EntryCounts counts(pin, "TestModEntryCount");

    std::atomic<bool> go{false};
    // Sized before the threads start: each thread writes its own element and the vector never
    // grows, so no lock is needed.
    std::vector<Handle> handles(6, kInvalidHandle);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < handles.size(); ++t) {
        // `t` is captured by value because the loop changes it while the threads are already
        // running; the rest outlives them and is captured by reference.
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            handles[t] = LoadModule("Orvane_TestMod.dll");
        });
    }
    // Opens the gate for all six threads at once, so that their first loads overlap instead of
    // running one after another.
    go = true;
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(counts.Attaches(), 1);
    for (Handle handle : handles) EXPECT_EQ(handle, handles[0]);
    // Six loads were counted on one handle although the entry ran once, so all six frees must
    // succeed and only the last one detaches.
    for (Handle handle : handles) EXPECT_TRUE(FreeModule(handle));
    EXPECT_EQ(counts.Detaches(), 1);
}

}  // namespace
}  // namespace platform
