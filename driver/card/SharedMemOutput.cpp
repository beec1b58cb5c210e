#include "driver/card/SharedMemOutput.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include "common/Clock.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/units/IrigUnit.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

namespace driver {

namespace {

// IRIG reader status reported for every stream in simulation mode.
constexpr std::int32_t kSimulatedIrigStatus = 5;

// Every field of the block is aligned to its size within the page-aligned
// view, so the stores can be atomic; readers in other processes then never
// see a torn counter or length, and the order of the stores holds.
template <class T>
void StoreAt(std::uint8_t* block, std::size_t offset, T value) {
    std::atomic_ref<T>(*reinterpret_cast<T*>(block + offset))
        .store(value, std::memory_order_release);
}

template <class T>
T LoadAt(const std::uint8_t* block, std::size_t offset) {
    return std::atomic_ref<T>(*reinterpret_cast<T*>(const_cast<std::uint8_t*>(block) + offset))
        .load(std::memory_order_relaxed);
}

std::array<std::atomic<sharedmemoutclass*>, kSharedMemStreams> gOutputs{};
// Writers announce themselves here before they look at the table, so that
// freeing an output waits for a write already under way without the writers
// taking a lock.
std::atomic<int> gWritesInFlight{0};

class WriteScope {
  public:
    WriteScope() { gWritesInFlight.fetch_add(1, std::memory_order_seq_cst); }
    ~WriteScope() { gWritesInFlight.fetch_sub(1, std::memory_order_release); }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    sharedmemoutclass* Output(int stream) const {
        if (stream < 0 || stream >= kSharedMemStreams) return nullptr;
        return gOutputs[static_cast<std::size_t>(stream)].load(std::memory_order_seq_cst);
    }
};

}  // namespace

sharedmemoutclass::sharedmemoutclass(int stream, const SharedMemNames& names) : stream_(stream) {
    const std::string number = std::to_string(stream);
    auto created = platform::Event::CreateNamed(names.event + number, false, false);
    if (created.event != nullptr) {
        eventObject_ = created.event;
        event_ = platform::AddHandle(created.event);
    }
    MapBlock(names.mapping + number);
}

void sharedmemoutclass::MapBlock(const std::string& name) {
    mapping_ = platform::CreateFileMapping(name, kSharedMemBlockBytes);
    if (mapping_ == platform::kInvalidHandle) {
        WriteLogText("Could not create file-mapping object for Data.", stream_ + 1);
        return;
    }
    // A mapping that another program made first keeps its size: one too
    // small for the block would be written past its end.
    if (platform::MappingSize(mapping_) >= kSharedMemBlockBytes)
        view_ = platform::MapViewOfFile(mapping_);
    if (view_ == nullptr) {
        WriteLogText("Could not map view of file for Data.", stream_ + 1);
        return;
    }
    data_ = static_cast<std::uint8_t*>(view_);
}

sharedmemoutclass::~sharedmemoutclass() {
    if (event_ != platform::kInvalidHandle) platform::CloseHandle(event_);
    eventObject_.reset();
    // Shared memory needs no flush: the bytes are the mapping's own.
    if (view_ != nullptr && !platform::UnmapViewOfFile(view_))
        WriteLogText("Could not unmap view of file for Data.", stream_ + 1);
    view_ = nullptr;
    data_ = nullptr;
    if (mapping_ != platform::kInvalidHandle) platform::CloseHandle(mapping_);
}

void sharedmemoutclass::RefreshSetupSizes(const setup::DecomSetupRecord& setup) {
    // Sizes without the five header words of each frame, as readers have
    // always been given them; the length field holds the real block size.
    const std::int64_t frameBytes = std::int64_t{setup.WordsPerFrame} * 2;
    const std::int64_t blockBytes = frameBytes * setup.FramesPerInterrupt;
    using Block = SharedMemOutBlock;
    StoreAt(data_, offsetof(Block, Setup.CommonWordLength), setup.CommonWordLength);
    StoreAt(data_, offsetof(Block, Setup.SubFrameIdStartBit), setup.SubFrameIdStartBit);
    StoreAt(data_, offsetof(Block, Setup.FramesPerInterrupt), setup.FramesPerInterrupt);
    StoreAt(data_, offsetof(Block, Setup.NumSubframes), setup.NumSubframes);
    StoreAt(data_, offsetof(Block, Setup.BitRate), setup.BitRate);
    StoreAt(data_, offsetof(Block, Setup.BlockLength), static_cast<std::uint32_t>(blockBytes));
    StoreAt(data_, offsetof(Block, Setup.FrameLength), static_cast<std::uint32_t>(frameBytes));
}

bool sharedmemoutclass::Write(int mode, const setup::DecomSetupRecord& setup, std::uint32_t bytes,
                              const void* data) {
    if (data_ == nullptr) return false;
    using Block = SharedMemOutBlock;
    if (mode == kSharedMemSetupMode) {
        // Counter and length read 0 before the copy starts, so a reader that
        // checks them around its read of a frame block's sizes sees the
        // change and never takes the half-copied setup for a block's.
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockCounter), 0);
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockLength), 0);
        std::atomic_thread_fence(std::memory_order_release);
        std::memcpy(data_ + offsetof(Block, Setup), &setup, sizeof(setup));
        RefreshSetupSizes(setup);
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockCounter), 0);
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockLength), 0);
    } else if (mode == kSharedMemFrameMode) {
        if (bytes > kSharedMemFrameBlockBytes || (bytes > 0 && data == nullptr)) return false;
        if (bytes > 0) std::memcpy(data_ + offsetof(Block, FrameBlock), data, bytes);
        RefreshSetupSizes(setup);
        // Only this stream's writers change the counter, and they take turns
        // (the transfer lock, a stopped channel during a load or dump).
        const auto counter = LoadAt<std::uint32_t>(data_, offsetof(Block, BlockCounter));
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockCounter), counter + 1);
        StoreAt<std::uint32_t>(data_, offsetof(Block, BlockLength), bytes);
    } else {
        return false;
    }
    if (eventObject_ != nullptr) eventObject_->Set();
    // Let a waiting reader run before the next block arrives.
    std::this_thread::yield();
    return true;
}

bool sharedmemoutclass::PublishStatus(const SharedMemStatus& status) {
    if (data_ == nullptr) return false;
    using Block = SharedMemOutBlock;
    StoreAt<std::uint8_t>(data_, offsetof(Block, FrameLockReadOk), status.frameLockReadOk ? 1 : 0);
    StoreAt(data_, offsetof(Block, FrameLockMajor), status.frameLockMajor);
    StoreAt<std::uint8_t>(data_, offsetof(Block, StatusWritten), 1);
    StoreAt(data_, offsetof(Block, FrameLockMinor), status.frameLockMinor);
    StoreAt(data_, offsetof(Block, IrigStatus), status.irigStatus);
    StoreAt(data_, offsetof(Block, IrigTime), status.irigTime);
    StoreAt(data_, offsetof(Block, BitsyncLockStatus), status.bitsyncLockStatus);
    return true;
}

bool CreateSharedMemOutput(int stream, const SharedMemNames& names) {
    if (stream < 0 || stream >= kSharedMemStreams) return false;
    auto& slot = gOutputs[static_cast<std::size_t>(stream)];
    if (slot.load(std::memory_order_acquire) != nullptr) return false;
    slot.store(new sharedmemoutclass(stream, names), std::memory_order_seq_cst);
    return true;
}

void FreeSharedMemOutputs() {
    std::array<sharedmemoutclass*, kSharedMemStreams> taken{};
    for (std::size_t i = 0; i < taken.size(); ++i)
        taken[i] = gOutputs[i].exchange(nullptr, std::memory_order_seq_cst);
    // A writer that found an output before the exchange holds the count.
    while (gWritesInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    for (sharedmemoutclass* output : taken) delete output;
}

sharedmemoutclass* SharedMemOutput(int stream) {
    if (stream < 0 || stream >= kSharedMemStreams) return nullptr;
    return gOutputs[static_cast<std::size_t>(stream)].load(std::memory_order_acquire);
}

bool WriteSharedMemOutput(int stream, int mode, const setup::DecomSetupRecord& setup,
                          std::uint32_t bytes, const void* data) {
    const WriteScope scope;
    sharedmemoutclass* output = scope.Output(stream);
    return output != nullptr && output->Write(mode, setup, bytes, data);
}

bool PublishSharedMemStatus(int card, int channel, std::int32_t major, std::int32_t minor,
                            bool readSucceeded) {
    if (!gSharedMemOutput || card < 0 || card >= kMaxCards) return false;
    decomcardclass* found = Library().cards[static_cast<std::size_t>(card)].load();
    decomchannelclass* target = found != nullptr ? found->Channel(channel) : nullptr;
    if (target == nullptr) return false;
    {
        // The reads below cost link traffic: only for a stream that publishes.
        const WriteScope scope;
        if (scope.Output(target->SharedMemStream()) == nullptr) return false;
    }

    SharedMemStatus status;
    status.frameLockMajor = major;
    status.frameLockMinor = minor;
    status.frameLockReadOk = readSucceeded;
    if (gSimulateMode) {
        status.irigStatus = kSimulatedIrigStatus;
        status.irigTime = common::LocalTimeOfYearSeconds();
    } else if (decomirigclass* irig = ChannelIrig(*target)) {
        std::int32_t irigStatus = 0;
        double seconds = 0.0;
        if (irig->ReadStatus(irigStatus)) {
            status.irigStatus = irigStatus;
            status.irigTime = irig->GetIrigNowTime(seconds) ? seconds : 0.0;
        }
    }
    std::int32_t lock = 0;
    if (daughtercardclass* daughter = found->Daughter(channel))
        status.bitsyncLockStatus =
            daughter->GetBitsyncLockStatus(lock) ? static_cast<std::uint32_t>(lock) : 0u;

    const WriteScope scope;
    sharedmemoutclass* output = scope.Output(target->SharedMemStream());
    return output != nullptr && output->PublishStatus(status);
}

}  // namespace driver
