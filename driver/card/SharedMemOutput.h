#pragma once

// The stream outputs of shared-memory output mode: per numbered stream a
// named mapping laid out as SharedMemOutBlock and a named auto-reset event,
// so that any process can follow a stream's setup and frame blocks without
// linking this library.

#include <cstdint>
#include <memory>
#include <string>

#include "driver/card/SharedMemOutBlock.h"
#include "platform/Handles.h"
#include "setup/DecomSetupRecord.h"

namespace platform {
class Event;
}

namespace driver {

inline constexpr int kSharedMemFrameMode = 0;  // a block of frames
inline constexpr int kSharedMemSetupMode = 1;  // the channel's setup, no frame data

// The texts the stream number is appended to; tests give their own so that
// parallel runs do not meet.
struct SharedMemNames {
    std::string mapping = kSharedMemMappingName;
    std::string event = kSharedMemEventName;
};

// What the status publish writes besides the frame lock.
struct SharedMemStatus {
    std::int32_t frameLockMajor = 0;
    std::int32_t frameLockMinor = 0;
    bool frameLockReadOk = false;
    std::int32_t irigStatus = 0;
    double irigTime = -1.0;
    std::uint32_t bitsyncLockStatus = 0;
};

class sharedmemoutclass {
  public:
    // Opens or creates the stream's event and mapping. A mapping that cannot
    // be had is logged and leaves the object without data: every write is
    // then refused and nothing else fails.
    explicit sharedmemoutclass(int stream, const SharedMemNames& names = {});
    // Closes the event and the mapping and unmaps the view.
    ~sharedmemoutclass();
    sharedmemoutclass(const sharedmemoutclass&) = delete;
    sharedmemoutclass& operator=(const sharedmemoutclass&) = delete;

    // Mode 1 copies the whole setup and zeroes counter and length; mode 0
    // copies `bytes` of `data` as the latest frame block and counts it. Both
    // refresh the setup copy's size fields from `setup`, then set the event.
    // False without a view, for another mode, or for a block that does not
    // fit the block area. Never blocks and allocates nothing.
    bool Write(int mode, const setup::DecomSetupRecord& setup, std::uint32_t bytes,
               const void* data);
    // The status area, in the order its readers rely on; sets no event.
    bool PublishStatus(const SharedMemStatus& status);

    bool HasData() const { return data_ != nullptr; }
    std::int32_t Stream() const { return stream_; }
    platform::Handle EventHandle() const { return event_; }

  private:
    void MapBlock(const std::string& name);
    void RefreshSetupSizes(const setup::DecomSetupRecord& setup);

    platform::Handle mapping_ = platform::kInvalidHandle;
    void* view_ = nullptr;
    std::int32_t stream_;
    std::uint8_t* data_ = nullptr;  // the view once mapped; writes are refused while empty
    platform::Handle event_ = platform::kInvalidHandle;
    std::shared_ptr<platform::Event> eventObject_;  // set without a handle look-up
};

// ---- The output table, indexed by stream number 0-7 ---------------------------
// Made by the attach for each numbered stream in shared-memory output mode:
// false for a stream outside 0-7 or one that has its output already.
bool CreateSharedMemOutput(int stream, const SharedMemNames& names = {});
// Frees every output. A write that is under way is waited for; later writes
// find no output. Used by the detach, and by the attach to start empty.
void FreeSharedMemOutputs();
// The stream's output, or none. For the exports and tests; the data path
// goes through WriteSharedMemOutput.
sharedmemoutclass* SharedMemOutput(int stream);

// Writes to the stream's output object: false when the stream has none or
// the write was refused.
bool WriteSharedMemOutput(int stream, int mode, const setup::DecomSetupRecord& setup,
                          std::uint32_t bytes, const void* data);

// After every frame-lock read of the channel, in shared-memory output mode
// only, for a channel with a stream whose output has data: publishes the
// lock states with the IRIG and bit-synchronizer status. False when nothing
// was written.
bool PublishSharedMemStatus(int card, int channel, std::int32_t major, std::int32_t minor,
                            bool readSucceeded);

}  // namespace driver
