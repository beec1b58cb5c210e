#pragma once

// The Tarn dual bit synchronizer behind channel A's daughter registers: the
// frame its byte link carries, the named mutex that keeps the users of that
// link from interleaving, and the Tarn object with its client block (the
// shared-memory link to a controlling server, which this library never
// activates on its own).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/bridge/P9080Bridge.h"
#include "platform/Handles.h"
#include "setup/TarnClientBlock.h"

namespace platform {
class Mutex;
}

namespace driver {

// ---- The frame on the byte link --------------------------------------------------
// 'E', 0, command (LE), payload length (LE), payload. A reply carries the
// command it answers in bytes 2-3.
struct TarnFrame {
    static constexpr std::size_t kHeadBytes = 6;
    static constexpr std::size_t kCommandAt = 2;
    static constexpr std::size_t kLengthAt = 4;
    static constexpr std::uint8_t kStart = 'E';
};

inline constexpr std::uint16_t kTarnStatusCommand = 0x2000;        // 9 reply bytes
inline constexpr std::uint16_t kTarnRegisterCommand = 0x1001;      // 6 bytes out, 4 back
inline constexpr std::uint16_t kTarnRoutingReadCommand = 0x2006;   // 10 reply bytes
inline constexpr std::uint16_t kTarnRoutingWriteCommand = 0x1006;  // 10 bytes out, none back
inline constexpr int kTarnStatusReplyBytes = 9;
inline constexpr int kTarnRegisterPayloadBytes = 6;
inline constexpr int kTarnRegisterReplyBytes = 4;
inline constexpr int kTarnRoutingBytes = 10;
// Status reply byte 0: the synchronizer is locked.
inline constexpr std::uint8_t kTarnLockedBit = 0x20;
// Tarn registers reached through command 0x1001.
inline constexpr std::uint16_t kTarnPcmOutputRegister = 0x000F;
inline constexpr std::uint16_t kTarnRoutingBaseRegister = 0x0109;

// Daughter registers of the byte link (channel A's block).
inline constexpr std::uint8_t kTarnDataRegister = 33;
inline constexpr std::uint8_t kTarnStatusRegister = 35;  // bit 0 byte to read, bit 1 can write
inline constexpr std::uint8_t kTarnBaudRegister = 45;
inline constexpr std::uint8_t kTarnByteWaiting = 0x01;
inline constexpr std::uint8_t kTarnCanWrite = 0x02;
// The link set-up: these two writes, then the drain.
inline constexpr std::uint8_t kTarnLinkSetupValue = 254;  // to the status register
inline constexpr std::uint8_t kTarnBaudValue = 2;
// Daughter registers are a 64-register block per channel.
inline constexpr std::uint32_t kDaughterRegisterCount = 64;

// ---- The named mutex ----------------------------------------------------------------
inline constexpr const char* kTarnIoMutexName = "TarnNamedMutex_IO";
// How long a user of the link waits for another to finish: longer than the
// slowest single operation (a write that times out after about 3 s).
inline constexpr std::uint32_t kTarnIoWaitMs = 5000;

// Made once, with the first Tarn object; later calls keep the first.
void CreateTarnIoMutex();

// Holds "TarnNamedMutex_IO" for its lifetime. Before any Tarn object exists
// there is no mutex and no Tarn link to share: the lock is then held
// trivially. A wait that times out or fails is logged; Held() says so.
class TarnIoLock {
  public:
    explicit TarnIoLock(int cardIndex);
    ~TarnIoLock();
    TarnIoLock(const TarnIoLock&) = delete;
    TarnIoLock& operator=(const TarnIoLock&) = delete;
    bool Held() const { return held_; }

  private:
    std::shared_ptr<platform::Mutex> mutex_;
    bool held_ = false;
    bool owns_ = false;
};

// ---- The client block ---------------------------------------------------------------
// The shared mapping through which a controlling server reaches the Tarn of
// its client process (setup/TarnClientBlock.h). The driver side writes the
// message slots, the system-parameter and frame-lock records and reads the
// client-parameter records; the bit-sync library's shared-memory link reads
// and writes the other side.
using setup::kTarnClientLinks;
using setup::TarnClientBlock;
using setup::TarnClientMessage;
using setup::TarnClientParamRecord;
using setup::TarnFrameLockRecord;
using setup::TarnSysParamRecord;
inline constexpr std::uint32_t kTarnClientClose = 1;
inline constexpr std::uint32_t kTarnClientLoadBitsync = 5;

// What the client-block operations read back.
struct TarnClientParams {
    std::uint64_t value = 0;
    std::uint32_t word = 0;
};

// ---- The Tarn object ----------------------------------------------------------------
class tarnclass {
  public:
    tarnclass(int cardIndex, std::int32_t kind, P9080Bridge* bridge);
    // With an active client link: posts the close message to the client and
    // gives it 100 ms.
    ~tarnclass();
    tarnclass(const tarnclass&) = delete;
    tarnclass& operator=(const tarnclass&) = delete;

    int CardIndex() const { return cardIndex_; }
    std::int32_t Kind() const { return kind_; }

    // Hands the object a mapped client block (kept by the caller while
    // attached), this card's link index (0 or 1) and the block's two
    // from-server events. Active: the lock status comes from the block and
    // the clean-up tells the client to close. Null detaches.
    void AttachClientBlock(TarnClientBlock* block, int link, platform::Handle firstEvent,
                           platform::Handle secondEvent, bool active);
    bool HasClientBlock() const;
    bool ClientLinkActive() const;
    // Set while a bit-synchronizer load is owed to the client.
    void SetLoadPending(bool pending);
    bool LoadPending() const;
    // The client-parameter values last copied from the block.
    TarnClientParams LastClientParams() const;

    // Each false without a block or for a link index other than 0 or 1.
    // Posts {5, card, 0, 0} to the link's message slot, sets the link's
    // event (the second for link 1, the first otherwise), clears the pending flag.
    bool LoadBitsync(int link);
    // Copies the link's client parameters into the object.
    bool ReadClientParams(int link, TarnClientParams& params);
    bool SetSysParams(int link, std::int32_t p1, std::int32_t p3, std::int32_t p4, std::int32_t p5);
    bool SetFrameLockState(int link, std::int32_t state, std::uint8_t flagA, std::uint8_t flagB,
                           std::int32_t value, std::uint64_t value64);
    // Active link only: 2 when this card's client word is non-zero, else 1.
    bool ClientLockStatus(std::int32_t& value);

  private:
    static bool ValidLink(int link) { return link >= 0 && link < kTarnClientLinks; }
    void Sleep(std::uint32_t milliseconds) const;

    int cardIndex_;
    std::int32_t kind_;
    P9080Bridge* bridge_;

    mutable std::mutex clientLock_;
    TarnClientBlock* block_ = nullptr;
    int link_ = 0;
    bool active_ = false;
    std::array<platform::Handle, kTarnClientLinks> events_{platform::kInvalidHandle,
                                                           platform::kInvalidHandle};
    bool loadPending_ = false;
    TarnClientParams lastParams_;
};

}  // namespace driver
