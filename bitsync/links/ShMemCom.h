#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "bitsync/links/SerialCom.h"
#include "bitsync/links/SharedMemListener.h"

namespace platform {
class Mutex;
}

namespace bitsync {

// How long a request waits for the server's answer.
inline constexpr std::uint32_t kShMemAnswerWaitMs = 2000;
// How long a request waits for another client's exchange to end: ten waits
// of 100 ms for the busy byte, then the link is taken whatever it holds.
inline constexpr int kBusyTries = 10;
inline constexpr std::uint32_t kBusyPollMs = 100;

// The Tarn reached through the controlling server's shared memory: every
// byte is one request the server carries out on its card and answers. The
// COM-port operations it inherits act on no port.
class ShMemCom final : public CSerialCom {
  public:
    ShMemCom(platform::Handle window, int link);
    ~ShMemCom() override;

    // Opens the mapping, the events and "TARNSharedMemMutex", sets this
    // link's message slot idle and starts the listener; false when any of
    // them is missing (the link is then not to be used).
    bool Open() override;
    // For a link that a later one replaced: its listener ends and its
    // requests fail at once from now on.
    void StopListening();
    bool WriteByte(std::uint8_t byte) override;
    bool WriteHeader(const std::uint8_t* header) override;
    bool WriteBuffer(const std::uint8_t* bytes, int count) override;
    bool WriteWithRts(const std::uint8_t* bytes, int count) override;
    bool PulseRtsAndWrite(const std::uint8_t* bytes, int count) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool ReadBytes(std::uint8_t* bytes, int count) override;
    std::uint32_t Drain() override;
    void Close() override {}

    std::uint8_t GetDecomFrameLockState(int card, int link, std::int32_t& valueA,
                                        std::int32_t& valueB, std::uint8_t& flagA,
                                        std::uint8_t& flagB, std::int32_t& valueC,
                                        std::uint64_t& valueD) override;
    std::uint8_t GetSysParams(int index, std::int32_t& p1, std::int32_t& p2, std::int32_t& p3,
                              std::int32_t& p4, std::int32_t& p5) override;
    bool DupSetup(platform::Handle event, const std::uint8_t* setup) override;
    bool SetClientParams(int index, const std::uint8_t* record) override;
    bool GetDecomClockCounter(int card, bool flag, std::int32_t& counter,
                              std::uint8_t& valid) override;

    int Link() const { return link_; }
    ShMemBlock* View() const { return listener_ ? listener_->View() : nullptr; }

  private:
    struct Answer {
        std::uint32_t value = 0;
        std::uint32_t flag = 0;
    };
    // One request and its answer: under "TARNSharedMemMutex" and the busy
    // byte, the acknowledge event reset first. False when the server does
    // not answer in time or answers a failure (status not 0).
    bool Request(std::uint32_t type, std::uint8_t value, Answer& answer);
    void TakeBusy(bool previousOwnerDied);
    void ReleaseBusy();
    // Runs `exchange` holding "TARNSharedMemMutex" and the busy byte; false
    // when the mutex could not be had, else what `exchange` returned.
    template <class Exchange>
    bool WhileBusy(Exchange&& exchange);
    // Fills the request record; its type goes last, for the server to see.
    void PostRequest(std::uint32_t type, std::uint8_t link, std::uint8_t value);

    platform::Handle window_;
    int link_;
    std::unique_ptr<ClientSharedMem> listener_;
    std::shared_ptr<platform::Mutex> exchangeMutex_;
    std::atomic<bool> open_{false};
};

}  // namespace bitsync
