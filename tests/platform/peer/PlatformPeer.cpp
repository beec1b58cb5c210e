// The other process in the cross-process tests. Each command does one thing
// with named objects and reports through its exit code (0 = as expected).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/Event.h"
#include "platform/Mapping.h"
#include "platform/Mutex.h"
#include "platform/Thread.h"
#include "platform/UiHooks.h"

using namespace platform;

namespace {

// mapping-check NAME SIZE: every byte i of the mapping is (i * 7) & 0xFF; then
// writes the bytes reversed into the second half of a reply.
int MappingCheck(const std::string& name, std::size_t size) {
    const Handle mapping = OpenFileMapping(name);
    if (mapping == kInvalidHandle || MappingSize(mapping) != size) return 2;
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping));
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(i * 7)) return 3;
    }
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(255 - bytes[i]);
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
    return 0;
}

// count-releases EVENT STARTED MAPPING N: signals STARTED, then N times waits
// on EVENT (5 s at most) and adds one to the 32-bit counter at the mapping's start.
int CountReleases(const std::string& eventName, const std::string& startedName,
                  const std::string& mappingName, int n) {
    const Handle event = OpenEventHandle(eventName);
    const Handle started = OpenEventHandle(startedName);
    const Handle mapping = OpenFileMapping(mappingName);
    if (event == kInvalidHandle || started == kInvalidHandle || mapping == kInvalidHandle) return 2;
    auto* counter = static_cast<std::uint32_t*>(MapViewOfFile(mapping));
    SetEvent(started);
    for (int i = 0; i < n; ++i) {
        if (WaitForObject(event, 5000) != WaitResult::Signalled) return 4;
        __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
    }
    return 0;
}

// wait-event EVENT STARTED: signals STARTED, then waits on EVENT until killed.
int WaitEvent(const std::string& eventName, const std::string& startedName) {
    const Handle event = OpenEventHandle(eventName);
    const Handle started = OpenEventHandle(startedName);
    if (event == kInvalidHandle || started == kInvalidHandle) return 2;
    SetEvent(started);
    WaitForObject(event, kInfinite);
    return 3;
}

// contend MUTEX MAPPING N: N times, under the mutex, a deliberately slow
// read-modify-write of the counter, which loses counts without exclusion.
int Contend(const std::string& mutexName, const std::string& mappingName, int n) {
    const Handle mutex = OpenMutexHandle(mutexName);
    const Handle mapping = OpenFileMapping(mappingName);
    if (mutex == kInvalidHandle || mapping == kInvalidHandle) return 2;
    auto* counter = static_cast<volatile std::uint32_t*>(MapViewOfFile(mapping));
    for (int i = 0; i < n; ++i) {
        const WaitResult got = WaitForObject(mutex, 5000);
        if (got != WaitResult::Signalled) return 4;
        const std::uint32_t value = *counter;
        for (int spin = 0; spin < 1000; ++spin) asm volatile("" ::: "memory");
        *counter = value + 1;
        if (!ReleaseMutex(mutex)) return 5;
    }
    return 0;
}

// hold-mutex MUTEX HELD: takes the mutex, signals HELD and waits to be killed.
int HoldMutex(const std::string& mutexName, const std::string& heldName) {
    const Handle mutex = OpenMutexHandle(mutexName);
    const Handle held = OpenEventHandle(heldName);
    if (mutex == kInvalidHandle || held == kInvalidHandle) return 2;
    if (WaitForObject(mutex, 5000) != WaitResult::Signalled) return 4;
    SetEvent(held);
    for (;;) pause();
}

// leave-objects NAME: creates an event (set), a mutex (owned) and a mapping
// (filled) under NAME, then dies without closing anything.
int LeaveObjects(const std::string& name) {
    CreateEventHandle(true, true, name);
    CreateMutexHandle(true, name);
    const Handle mapping = CreateFileMapping(name, 4096);
    std::memset(MapViewOfFile(mapping), 0xAB, 4096);
    raise(SIGKILL);
    return 1;
}

// priority-unprivileged: as an ordinary user, raising a thread's priority is
// refused and reported, and the thread still runs.
int PriorityUnprivileged() {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    auto gate = Event::Create(true, false);
    auto thread = Thread::Create([&](Thread&) { gate->Wait(5000); });
    const bool raised = thread->SetPriority(ThreadPriority::Highest);
    const bool reported = !thread->PriorityErrorText().empty();
    gate->Set();
    return !raised && reported && thread->Wait(5000) == WaitResult::Signalled ? 0 : 3;
}

// priority-fallback: as an ordinary user, a data path thread's real-time
// priority is refused; the refusal is logged once however many threads ask,
// each thread runs on at normal scheduling, and the result says so.
int PriorityFallback() {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    int refusals = 0;
    SetPlatformLogSink([&](const std::string& line) {
        if (line.find("real-time priority refused") != std::string::npos) ++refusals;
    });
    for (int i = 0; i < 2; ++i) {
        auto gate = Event::Create(true, false);
        int policy = -1;
        auto thread = Thread::Create([&](Thread&) {
            gate->Wait(5000);
            policy = sched_getscheduler(0);
        });
        if (thread->RaiseToHighestAllowed() || thread->PriorityErrorText().empty()) return 3;
        gate->Set();
        if (thread->Wait(5000) != WaitResult::Signalled || policy != SCHED_OTHER) return 4;
    }
    SetPlatformLogSink(nullptr);
    return refusals == 1 ? 0 : 5;
}

// reach-objects MAPPING EVENT LOCK WHO: as WHO ("nobody", or "self" for
// this user) opens the mapping and writes 1 into its first byte, opens the
// event and sets it, and opens the namespace lock file LOCK. The exit code
// has a bit for each that was reached: 1 mapping, 2 event, 4 lock.
int ReachObjects(const std::string& mappingName, const std::string& eventName,
                 const std::string& lockName, const std::string& who) {
    if (who == "nobody" && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return 64;
    int reached = 0;
    if (auto mapping = Mapping::Open(mappingName)) {
        static_cast<unsigned char*>(mapping->Data())[0] = 1;
        reached |= 1;
    }
    if (auto event = Event::OpenNamed(eventName)) {
        event->Set();
        reached |= 2;
    }
    const int lock = shm_open(lockName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (lock >= 0) {
        close(lock);
        reached |= 4;
    }
    return reached;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "mapping-check" && argc == 4) return MappingCheck(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (command == "count-releases" && argc == 6)
        return CountReleases(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (command == "wait-event" && argc == 4) return WaitEvent(argv[2], argv[3]);
    if (command == "contend" && argc == 5) return Contend(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "hold-mutex" && argc == 4) return HoldMutex(argv[2], argv[3]);
    if (command == "priority-unprivileged") return PriorityUnprivileged();
    if (command == "priority-fallback") return PriorityFallback();
    if (command == "leave-objects" && argc == 3) return LeaveObjects(argv[2]);
    if (command == "reach-objects" && argc == 6)
        return ReachObjects(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "platform_peer: unknown command\n");
    return 64;
}
