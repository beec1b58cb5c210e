#pragma once

#include <cstdint>
#include <string>

// Inside the platform library: how a named segment is held, how a mapping
// made here is told from one another program made, and how the segments of
// processes that died are found. Every call runs under the namespace lock
// (SharedSegment.cpp), so no create, open or close runs meanwhile.
namespace platform::segment {

// The first word of each kind of segment in our own format. Only a segment
// that carries one is ever taken for a leftover of ours by its bytes.
inline constexpr std::uint32_t kEventMagic = 0x4F455654;  // "OEVT"
inline constexpr std::uint32_t kMutexMagic = 0x4F4D5458;  // "OMTX"

// Made by this process's effective user. Another user's object is never
// opened, reclaimed or removed: a same-named one made by another user would
// hand that user our commands and events.
bool OwnedByThisUser(int fd);

// shm_open with O_CREAT | `flags`, giving the object to its owner alone
// whatever the umask; -1 (errno EACCES) for an existing one of another user.
int OpenOwnerOnly(const std::string& posixName, int flags);
// shm_open of an existing object of ours; -1 (errno EACCES) for another user's.
int OpenOwn(const std::string& posixName, int flags);

// Every holder keeps a shared flock on its own descriptor; the kernel drops
// it when the holder closes or dies.
void HoldShared(int fd);

// True when no other descriptor holds the segment. Leaves our own hold as an
// exclusive lock; HoldShared turns it back.
bool NobodyElseHolds(int fd);

// A mapping made here gets a companion object, `posixName` + ".mapping",
// naming the segment (its inode) as ours. A mapping without one was made by
// another program: it is opened as it is and never removed here.
bool MarkAsOurs(const std::string& posixName, int fd);
bool MarkedAsOurs(const std::string& posixName, int fd);

// Removes the segment's name and its companion, if any.
void RemoveNames(const std::string& posixName);

// Removes every segment, in any process's name, that a process of ours left
// behind when it died: our events and mutexes and our marked mappings that
// nobody holds, and companions whose mapping is gone.
void ReclaimLeftovers();

}  // namespace platform::segment
