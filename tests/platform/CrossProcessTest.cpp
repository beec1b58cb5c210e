// Named objects between two real processes: the test and platform_peer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PeerProcess.h"
#include "TestNames.h"
#include "platform/Event.h"
#include "platform/Mapping.h"
#include "platform/Mutex.h"
#include "platform/SharedSegment.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using test::PeerProcess;
using test::UniqueName;

// The peer changes this word from another process and the view is plain mapped memory, so the load
// is made atomic here rather than by the type.
std::uint32_t Counter(void* view) {
    return __atomic_load_n(static_cast<std::uint32_t*>(view), __ATOMIC_SEQ_CST);
}

// Polls for about five seconds at most, 1000 looks 5 ms apart, then reads once more so that a
// count arriving during the last sleep still passes. A count above the wanted one passes too, so a
// caller that needs an exact number has to compare it itself.
bool WaitForCount(void* view, std::uint32_t wanted) {
    for (int i = 0; i < 1000 && Counter(view) < wanted; ++i) std::this_thread::sleep_for(5ms);
    return Counter(view) >= wanted;
}

TEST(CrossProcess, MappingBytesAreSharedBothWays) {
    const std::string name = UniqueName("mapping");
    constexpr std::size_t kSize = 131072;
    bool existed = true;
    const Handle mapping = CreateFileMapping(name, kSize, &existed);
    ASSERT_NE(mapping, kInvalidHandle);
    EXPECT_FALSE(existed);
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping));
    // The product is cut to one byte, so i = 37 gives 259 and stores 3. As 7 is odd, the pattern
    // runs through all 256 values before it repeats.
    for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<unsigned char>(i * 7);

    PeerProcess peer({"mapping-check", name, std::to_string(kSize)});
    ASSERT_EQ(peer.Wait(), 0);
    // The step of 997 is no multiple of 256, so the samples fall on different places in the
    // pattern as well as across the whole mapping.
    for (std::size_t i = 0; i < kSize; i += 997) {
        // The peer must have replaced each byte with 255 minus its value. At i = 997 the pattern
        // byte is 67, so 188 is expected; an untouched byte would still read 67.
        ASSERT_EQ(bytes[i], static_cast<unsigned char>(255 - static_cast<unsigned char>(i * 7)));
    }
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
}

// Holds what an event test shares with its peers: the event under test, an event by which a peer
// reports that it has started, and a mapping with the release count. The tests declare it before
// their peers, so it is destroyed after them.
struct EventFixture {
    explicit EventFixture(bool manualReset, const char* base)
        : eventName(UniqueName(std::string(base) + " event")),
          startedName(UniqueName(std::string(base) + " started")),
          mappingName(UniqueName(std::string(base) + " count")),
          event(CreateEventHandle(manualReset, false, eventName)),
          started(CreateEventHandle(false, false, startedName)),
          mapping(CreateFileMapping(mappingName, 4096)),
          view(MapViewOfFile(mapping)) {}
    // The view goes before the handle of the mapping it came from.
    ~EventFixture() {
        UnmapViewOfFile(view);
        for (Handle h : {event, started, mapping}) CloseHandle(h);
    }
    // One peer at a time: two peers setting the auto-reset "started" event
    // before the test waits would count as one.
    void AwaitStarted() { ASSERT_EQ(WaitForObject(started, 5000), WaitResult::Signalled); }
    // Members are initialised in the order declared here, not in the order of the initialiser
    // list. The names must stay ahead of the handles made from them, and the mapping ahead of its
    // view.
    std::string eventName, startedName, mappingName;
    Handle event, started, mapping;
    void* view;
};

TEST(CrossProcess, AutoResetEventReleasesOnePeerPerSet) {
    EventFixture f(false, "auto");
    // Each of the two peers leaves after two releases, so the four sets below are just enough for
    // both to end.
    PeerProcess a({"count-releases", f.eventName, f.startedName, f.mappingName, "2"});
    f.AwaitStarted();
    PeerProcess b({"count-releases", f.eventName, f.startedName, f.mappingName, "2"});
    f.AwaitStarted();
    std::this_thread::sleep_for(100ms);  // let the peers block in their wait
    for (std::uint32_t set = 1; set <= 4; ++set) {
        SetEvent(f.event);
        // The next set has to wait for this count. An auto-reset event that is still set absorbs a
        // further set, and a peer would then be left waiting for good.
        ASSERT_TRUE(WaitForCount(f.view, set));
        // Gives a second peer, if the same set released it wrongly, time to add to the count
        // before the exact comparison.
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(Counter(f.view), set) << "one set released more than one waiter";
    }
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
}

TEST(CrossProcess, AWaiterKilledWhileBlockedTakesNoLaterSet) {
    const std::string eventName = UniqueName("killed waiter");
    const std::string startedName = UniqueName("killed waiter started");
    const Handle event = CreateEventHandle(false, false, eventName);
    const Handle started = CreateEventHandle(false, false, startedName);
    PeerProcess waiter({"wait-event", eventName, startedName});
    ASSERT_EQ(WaitForObject(started, 5000), WaitResult::Signalled);
    std::this_thread::sleep_for(100ms);  // let it block in its wait
    // The kill lands inside the wait, so the waiter gets no chance to withdraw from the event
    // itself.
    waiter.Kill();
    ASSERT_EQ(waiter.Wait(), -SIGKILL);

    // Nobody waits now: two sets leave the event set for one wait, as on Windows.
    SetEvent(event);
    // With nobody waiting, the second set adds nothing to the first: one poll takes the event and
    // the next one times out.
    SetEvent(event);
    EXPECT_EQ(WaitForObject(event, 0), WaitResult::Signalled);
    EXPECT_EQ(WaitForObject(event, 0), WaitResult::Timeout) << "the dead waiter took a set";
    for (Handle h : {event, started}) CloseHandle(h);
}

TEST(CrossProcess, ManualResetEventReleasesEveryPeer) {
    EventFixture f(true, "manual");
    PeerProcess a({"count-releases", f.eventName, f.startedName, f.mappingName, "1"});
    f.AwaitStarted();
    PeerProcess b({"count-releases", f.eventName, f.startedName, f.mappingName, "1"});
    f.AwaitStarted();
    PeerProcess c({"count-releases", f.eventName, f.startedName, f.mappingName, "1"});
    f.AwaitStarted();
    std::this_thread::sleep_for(100ms);  // let the peers block in their wait
    // Still zero after all three have started: none of them got through before the set.
    EXPECT_EQ(Counter(f.view), 0u);
    SetEvent(f.event);
    // A single set must bring the count to 3, one for each peer, with no second set to help a late
    // one.
    EXPECT_TRUE(WaitForCount(f.view, 3));
    for (auto* peer : {&a, &b, &c}) EXPECT_EQ(peer->Wait(), 0);
}

TEST(CrossProcess, NamedMutexExcludesAcrossProcesses) {
    const std::string mutexName = UniqueName("contended");
    const std::string mappingName = UniqueName("contended count");
    const Handle mutex = CreateMutexHandle(false, mutexName);
    const Handle mapping = CreateFileMapping(mappingName, 4096);
    void* view = MapViewOfFile(mapping);
    constexpr int kEach = 5000;
    {
        // The inner scope ends the peers before the count is read and the view is unmapped.
        PeerProcess a({"contend", mutexName, mappingName, std::to_string(kEach)});
        PeerProcess b({"contend", mutexName, mappingName, std::to_string(kEach)});
        PeerProcess c({"contend", mutexName, mappingName, std::to_string(kEach)});
        // Three peers take turns on one mutex for 15000 rounds in all, hence the long limit of a
        // minute.
        for (auto* peer : {&a, &b, &c}) EXPECT_EQ(peer->Wait(60000), 0);
    }
    // Exactly 15000 is expected: a lower count means that increments were lost although the mutex
    // was held.
    EXPECT_EQ(Counter(view), 3u * kEach);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(mutex);
}

TEST(CrossProcess, MutexOfAKilledOwnerIsAbandonedThenUsable) {
    const std::string mutexName = UniqueName("abandoned");
    const std::string heldName = UniqueName("abandoned held");
    const Handle mutex = CreateMutexHandle(false, mutexName);
    const Handle held = CreateEventHandle(false, false, heldName);
    PeerProcess owner({"hold-mutex", mutexName, heldName});
    // Without this wait the test could take the mutex before the peer does, and the time-out below
    // would fail.
    ASSERT_EQ(WaitForObject(held, 5000), WaitResult::Signalled);
    EXPECT_EQ(WaitForObject(mutex, 50), WaitResult::Timeout);
    owner.Kill();
    // The owner's death is confirmed first, so the wait below meets a mutex whose holder is
    // already gone.
    EXPECT_EQ(owner.Wait(), -SIGKILL);

    // An abandoned mutex is still granted to the waiter, which is why the release after it
    // succeeds. The next wait reports a plain Signalled: the abandonment is told once.
    EXPECT_EQ(WaitForObject(mutex, 5000), WaitResult::Abandoned);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForObject(mutex, 0), WaitResult::Signalled);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(held);
    CloseHandle(mutex);
}

TEST(CrossProcess, ObjectsLeftByAKilledProcessDoNotStopAFreshRun) {
    // One name serves for an event, a mutex and a mapping; each kind has its own suffix, so they
    // do not collide.
    const std::string name = UniqueName("left behind");
    PeerProcess victim({"leave-objects", name});
    ASSERT_EQ(victim.Wait(), -SIGKILL);

    // Nobody holds them any more: as on Windows, they are gone.
    EXPECT_EQ(OpenEventHandle(name), kInvalidHandle);
    EXPECT_EQ(OpenMutexHandle(name), kInvalidHandle);
    EXPECT_EQ(OpenFileMapping(name), kInvalidHandle);

    // Starts as true so that the create has to write false for the check to pass.
    bool existed = true;
    const Handle event = CreateEventHandle(false, false, name, &existed);
    EXPECT_FALSE(existed);
    // The new event must have the state asked for here, not one carried over from the killed
    // process.
    EXPECT_EQ(WaitForObject(event, 0), WaitResult::Timeout);

    const Handle mutex = CreateMutexHandle(false, name, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(WaitForObject(mutex, 0), WaitResult::Signalled);
    ReleaseMutex(mutex);

    const Handle mapping = CreateFileMapping(name, 8192, &existed);
    EXPECT_FALSE(existed);
    ASSERT_EQ(MappingSize(mapping), 8192u);
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping));
    // A new mapping reads as zeros; bytes from the earlier one would show that its segment had
    // been reused.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4095], 0);
    UnmapViewOfFile(bytes);
    for (Handle h : {event, mutex, mapping}) CloseHandle(h);
}

// The POSIX objects in /dev/shm whose names begin with `prefix`.
std::vector<std::string> ObjectsNamed(const std::string& prefix) {
    std::vector<std::string> names;
    // The iterator gives the entries in no fixed order, and throws if the directory cannot be
    // opened.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name. An empty
        // prefix would match every entry.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

TEST(CrossProcess, TheNextProcessToStartReclaimsWhatAKilledOneLeft) {
    // The victim's objects get a prefix of their own, so only they are
    // looked at. (Other test processes starting meanwhile may reclaim them
    // first: only the end state is checked.)
    const char* testPrefix = std::getenv(kObjectPrefixVariable);
    // The variable may be unset, and building a string from a null pointer is undefined, so that
    // case becomes an empty prefix.
    const std::string prefix = std::string(testPrefix != nullptr ? testPrefix : "") + "victim.";
    const std::vector<std::string> environment = {std::string(kObjectPrefixVariable) + "=" +
                                                  prefix};
    PeerProcess victim({"leave-objects", "left"}, environment);
    ASSERT_EQ(victim.Wait(), -SIGKILL);

    // Its first use of a name (one that does not exist) is the start.
    PeerProcess next({"mapping-check", "missing", "1"}, environment);
    // The name is missing, so the peer must end with 2 and not 0; the run matters only for the
    // cleaning up that its start brings.
    EXPECT_EQ(next.Wait(), 2);
    // Comparing whole lists instead of a count makes a failure print the names that were left.
    EXPECT_EQ(ObjectsNamed(prefix), std::vector<std::string>{});
}

// The file of a POSIX object: its mode bits and owner.
struct stat ObjectStatus(const std::string& posixName) {
    struct stat status {};
    // EXPECT and not ASSERT, because ASSERT can be used only in a function that returns void. On
    // failure the zeroed status is returned, so the caller's mode check fails as well.
    EXPECT_EQ(::stat(("/dev/shm" + posixName).c_str(), &status), 0) << posixName;
    return status;
}

TEST(CrossProcess, NamedObjectsAndTheNamespaceLockAreTheirOwnersAlone) {
    const std::string name = UniqueName("owner only");
    // All three objects are held to the end of the test, because their files are looked at while
    // they are in use.
    auto mapping = Mapping::Create(name, 4096).mapping;
    auto event = Event::CreateNamed(name, false, false).event;
    auto mutex = Mutex::CreateNamed(name, false).mutex;
    ASSERT_TRUE(mapping && event && mutex);
    for (const std::string& posixName :
         {PosixObjectName(name, ""), PosixObjectName(name, ".mapping"),
          PosixObjectName(name, ".event"), PosixObjectName(name, ".mutex"), NamespaceLockName()}) {
        SCOPED_TRACE(posixName);
        const struct stat status = ObjectStatus(posixName);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_uid, geteuid());
    }
}

// Another local user (the peer as nobody) must not command the program
// through its external-control block nor set its events; a process of the
// same user does both.
TEST(CrossProcess, AnotherUserCanNeitherReachTheControlBlockNorSetAnEventButTheSameUserCan) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run its peer as the user nobody; not checked as user "
                     << geteuid();
    const std::string blockName = UniqueName("ORVANE EXT CONT SHARED MEMORY");
    const std::string eventName = UniqueName("ORVANE EXT CONT SHARED EVENT");
    auto block = Mapping::Create(blockName, 264'528).mapping;
    auto event = Event::CreateNamed(eventName, false, false).event;
    ASSERT_TRUE(block && event);
    // Volatile, because another process writes this byte and each check below must read it afresh.
    auto* firstByte = static_cast<volatile unsigned char*>(block->Data());

    PeerProcess stranger({"reach-objects", blockName, eventName, NamespaceLockName(), "nobody"});
    EXPECT_EQ(stranger.Wait(), 0) << "bits: 1 the block, 2 the event, 4 the namespace lock";
    // The peer's exit code is not relied on alone: the byte and the event are also looked at from
    // this side. Both being untouched here means that the changes found later come from the second
    // peer.
    EXPECT_EQ(*firstByte, 0);
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout);

    PeerProcess sameUser({"reach-objects", blockName, eventName, NamespaceLockName(), "self"});
    // The peer's exit code adds up one bit for each object it reached, so 7 means all three.
    EXPECT_EQ(sameUser.Wait(), 1 | 2 | 4);
    EXPECT_EQ(*firstByte, 1);
    EXPECT_EQ(event->Wait(0), WaitResult::Signalled);
}

// An object another user made under one of our names first is not taken
// for ours: that user would hold the other end of every command and event.
TEST(CrossProcess, AnObjectAnotherUserMadeUnderOurNameIsNotUsed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give an object to the user nobody; not checked as user "
                     << geteuid();
    const std::string name = UniqueName("squatted");
    for (const char* suffix : {"", ".event"}) {
        const std::string posixName = PosixObjectName(name, suffix);
        // O_EXCL makes the call fail if the name is already there, so the file given away below is
        // certainly a new one.
        const int fd = shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0) << posixName;
        // Larger than the 4096 bytes asked for below, so the mapping cannot be turned down for
        // being too short.
        EXPECT_EQ(ftruncate(fd, 8192), 0);
        EXPECT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
    }
    EXPECT_EQ(Mapping::Open(name), nullptr);
    // Creating must fail as well as opening: it neither joins the other user's object nor replaces
    // it.
    EXPECT_EQ(Mapping::Create(name, 4096).mapping, nullptr);
    EXPECT_EQ(Event::OpenNamed(name), nullptr);
    EXPECT_EQ(Event::CreateNamed(name, false, false).event, nullptr);
    // The test made these files directly, so it removes them directly; a POSIX shared memory name
    // outlives the process that created it.
    for (const char* suffix : {"", ".event"}) shm_unlink(PosixObjectName(name, suffix).c_str());
}

}  // namespace
}  // namespace platform
