/*
 * Checks shared memory from both sides: through the library's create, open, view and close calls,
 * and through plain POSIX calls that play another program. A mapping made by the library lasts
 * while a handle or a view holds it, and its name goes with the last of them; one made by another
 * program keeps its name. The tests take their names from UniqueName so that they do not meet each
 * other's objects.
 */
#include "platform/Mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "TestNames.h"
#include "platform/SharedSegment.h"

namespace platform {
namespace {

TEST(Mapping, OpenedMappingSharesBytesAndKeepsItsSize) {
    const std::string name = test::UniqueName("mapping sizes");
    EXPECT_EQ(OpenFileMapping(name), kInvalidHandle);
    // Starts as true so that the check for false proves the call wrote it; the same is done with
    // the opposite value in the test for foreign mappings.
    bool existed = true;
    const Handle created = CreateFileMapping(name, 1000, &existed);
    ASSERT_NE(created, kInvalidHandle);
    EXPECT_FALSE(existed);
    // The 5000 bytes asked for here are ignored because the name exists: the second handle reports
    // the 1000 bytes of the first request.
    const Handle again = CreateFileMapping(name, 5000, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(MappingSize(again), 1000u) << "an existing mapping keeps its size";
    const Handle opened = OpenFileMapping(name);
    auto* a = static_cast<char*>(MapViewOfFile(created));
    auto* b = static_cast<char*>(MapViewOfFile(opened));
    std::strcpy(a, "frame block");
    EXPECT_STREQ(b, "frame block");
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    // All three handles refer to one object, so the name can only disappear once each of them is
    // closed and both views are gone.
    for (Handle h : {created, again, opened}) CloseHandle(h);
    EXPECT_EQ(OpenFileMapping(name), kInvalidHandle);
}

TEST(Mapping, ViewOutlivesItsHandle) {
    const std::string name = test::UniqueName("view lifetime");
    const Handle mapping = CreateFileMapping(name, 4096);
    auto* view = static_cast<char*>(MapViewOfFile(mapping));
    // Two views of one mapping are counted separately: the first unmap must leave the second
    // readable, and a second unmap of the same view must fail.
    auto* second = static_cast<char*>(MapViewOfFile(mapping));
    CloseHandle(mapping);
    view[100] = 42;
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(second[100], 42) << "one of two views unmapped; the other stays";
    const Handle reopened = OpenFileMapping(name);
    EXPECT_NE(reopened, kInvalidHandle) << "the view still holds the mapping";
    CloseHandle(reopened);
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_FALSE(UnmapViewOfFile(second));
    EXPECT_EQ(OpenFileMapping(name), kInvalidHandle);
}

TEST(Mapping, IsAPlainPosixObjectOtherProgramsCanMap) {
    const std::string name = test::UniqueName("plain");
    const Handle mapping = CreateFileMapping(name, 256);
    std::memcpy(MapViewOfFile(mapping), "ORVN", 4);
    const int fd = shm_open(PosixObjectName(name, "").c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    char head[4] = {};
    ASSERT_EQ(read(fd, head, 4), 4);
    EXPECT_EQ(std::memcmp(head, "ORVN", 4), 0);
    // Seeking to the end gives the object's size as another program sees it. It must be the 256
    // bytes asked for, not a whole page.
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 256);
    close(fd);
    // The view's address was not kept, so it is fetched from the mapping object. This has to come
    // before the close, as the handle no longer resolves afterwards.
    UnmapViewOfFile(ResolveHandleAs<Mapping>(mapping)->Data());
    CloseHandle(mapping);
}

TEST(Mapping, MappingMadeByAnotherProgramCanBeOpened) {
    // Another program creates the object without this library's hold.
    const std::string name = test::UniqueName("foreign");
    // O_EXCL makes the call fail if the name is already there, so success shows that this
    // descriptor made the object and the library did not.
    const int fd = shm_open(PosixObjectName(name, "").c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    ASSERT_EQ(pwrite(fd, "external", 8, 0), 8);
    const Handle mapping = OpenFileMapping(name);
    ASSERT_NE(mapping, kInvalidHandle);
    EXPECT_EQ(std::memcmp(MapViewOfFile(mapping), "external", 8), 0);
    UnmapViewOfFile(ResolveHandleAs<Mapping>(mapping)->Data());
    CloseHandle(mapping);
    close(fd);
    shm_unlink(PosixObjectName(name, "").c_str());
}

TEST(Mapping, CreateOpensAMappingAnotherProgramMadeWithItsBytes) {
    // Another program makes the mapping with plain POSIX calls and holds no
    // lock on it: it is no leftover, and our last close leaves it to its maker.
    const std::string name = test::UniqueName("foreign create");
    const std::string posix = PosixObjectName(name, "");
    const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    auto* theirs = static_cast<char*>(mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(theirs, MAP_FAILED);
    std::memcpy(theirs, "external", 8);

    bool existed = false;
    const Handle mapping = CreateFileMapping(name, 4096, &existed);
    ASSERT_NE(mapping, kInvalidHandle);
    EXPECT_TRUE(existed);
    EXPECT_EQ(MappingSize(mapping), 64u) << "it keeps its maker's size";
    auto* ours = static_cast<char*>(MapViewOfFile(mapping));
    EXPECT_EQ(std::memcmp(ours, "external", 8), 0);
    // Written behind the eight bytes of "external", so both texts stay intact; reading it through
    // `theirs` shows that the library mapped the same memory and not a copy.
    std::memcpy(ours + 8, "reply", 5);
    EXPECT_EQ(std::memcmp(theirs + 8, "reply", 5), 0);
    UnmapViewOfFile(ours);
    CloseHandle(mapping);

    // Opening by name is the test here: `theirs` and `fd` would stay usable even if the name had
    // been unlinked.
    const int again = shm_open(posix.c_str(), O_RDONLY, 0);
    EXPECT_GE(again, 0) << "our close removed another program's mapping";
    if (again >= 0) close(again);
    munmap(theirs, 64);
    close(fd);
    shm_unlink(posix.c_str());
}

TEST(Mapping, UnnamedAndBadRequests) {
    const Handle mapping = CreateFileMapping("", 4096);
    ASSERT_NE(mapping, kInvalidHandle);
    EXPECT_EQ(MappingSize(mapping), 4096u);
    CloseHandle(mapping);
    EXPECT_EQ(CreateFileMapping(test::UniqueName("empty"), 0), kInvalidHandle);
    EXPECT_EQ(MapViewOfFile(kInvalidHandle), nullptr);
    EXPECT_EQ(MappingSize(kInvalidHandle), 0u);
    // A valid address at which no view begins; the unmap must refuse it.
    int notAView = 0;
    EXPECT_FALSE(UnmapViewOfFile(&notAView));
}

}  // namespace
}  // namespace platform
