#pragma once

// The time base of every log stamp: seconds of the year as a double, the
// local wall-clock time of year taken at a restart plus the monotonic time
// elapsed since then.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Mutex;
}

namespace common {

// A time of year kept within 0 .. 31,708,800 s, with the split of its value
// at construction.
class Ctimeclass {
  public:
    Ctimeclass();

    // Keeps the old value as previous; a value outside 0 .. 31,708,800 (or
    // NaN) is clamped (NaN to 0) and marks the time invalid.
    void Set(double t);

    double Current() const { return current_; }
    double Previous() const { return previous_; }
    bool Valid() const { return valid_; }

  protected:
    double current_ = 0.0;
    double previous_ = 0.0;
    bool valid_ = false;
    // From splitting current at construction.
    std::int32_t day_ = 0;
    std::int32_t hour_ = 0;
    std::int32_t minute_ = 0;
    std::int32_t second_ = 0;
    std::int32_t millisecond_ = 0;
};

// Readings are serialised by a mutex named "TIMERCLASS_GETTIME_MUTEX_" + the
// object's address in decimal. The name is known in this process only (no
// object in shared memory): timers of two processes that lie at the same
// address (frequent when address randomisation is off) never wait on each
// other, and a process that dies leaves nothing behind. Restart and Update
// take no lock: they belong to the owner (the error log calls them under its
// own mutex).
class Ctimerclass : public Ctimeclass {
  public:
    Ctimerclass();
    ~Ctimerclass();
    Ctimerclass(const Ctimerclass&) = delete;
    Ctimerclass& operator=(const Ctimerclass&) = delete;

    // Takes the wall-clock time of year and the counter anew.
    void Restart();

    // Seconds since the last restart (the absolute counter difference).
    double ElapsedSeconds() const;

    // Time of year: the restart's wall-clock time plus the elapsed seconds,
    // or -1.0 when the mutex is missing or not had within 30 ms.
    double Seconds();

    // Stores Seconds() into the time base (a failed reading stores 0, invalid).
    void Update();

    double StartValue() const { return startValue_; }
    const std::string& MutexName() const { return mutexName_; }

  private:
    double startValue_ = 0.0;
    double base_ = 0.0;
    double tickPeriod_ = 0.0;
    std::int64_t startCount_ = 0;
    std::string mutexName_;
    std::shared_ptr<platform::Mutex> mutex_;
};

}  // namespace common
