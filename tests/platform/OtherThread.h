#pragma once

#include <thread>

namespace platform::test {

// Whether another thread can take the lock now (it leaves it again at once).
template <class Lockable>
bool TryFromOtherThread(Lockable& lock) {
    bool entered = false;
    std::thread([&] {
        entered = lock.try_lock();
        if (entered) lock.unlock();
    }).join();
    return entered;
}

}  // namespace platform::test
