#include "vcard/DriverLock.h"

#include "platform/Deadline.h"
#include "platform/Futex.h"
#include "platform/WaitResult.h"

namespace vcard {

namespace {
const platform::Deadline kForever(platform::kInfinite);
}  // namespace

bool DriverLock::NoReaders() const {
    for (const Slot& slot : slots_)
        if (slot.readers.load() != 0) return false;
    return true;
}

// Every order below is sequentially consistent: a reader raises its slot
// and then looks at `writer_`; a writer raises `writer_` and then looks at
// the slots. One of the two sees the other.
void DriverLock::LeftSlot(Slot& slot) {
    if (slot.readers.fetch_sub(1) == 1 && writer_.load() != 0) {
        readersLeft_.fetch_add(1);
        platform::futex::Wake(readersLeft_, 1, false);
    }
}

void DriverLock::lock_shared() {
    Slot& slot = slots_[ThreadStripe()];
    for (;;) {
        slot.readers.fetch_add(1);
        if (writer_.load() == 0) return;
        LeftSlot(slot);
        sleepingReaders_.fetch_add(1);
        platform::futex::WaitWhileEqual(writer_, 1, kForever, false);
        sleepingReaders_.fetch_sub(1);
    }
}

void DriverLock::unlock_shared() { LeftSlot(slots_[ThreadStripe()]); }

void DriverLock::lock() {
    writers_.lock();
    writer_.store(1);
    for (;;) {
        const std::uint32_t seen = readersLeft_.load();
        if (NoReaders()) return;
        platform::futex::WaitWhileEqual(readersLeft_, seen, kForever, false);
    }
}

void DriverLock::unlock() {
    writer_.store(0);
    if (sleepingReaders_.load() != 0) platform::futex::Wake(writer_, platform::futex::kWakeAll, false);
    writers_.unlock();
}

}  // namespace vcard
