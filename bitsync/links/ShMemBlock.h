#pragma once

// The names, request and message types of the controlling server's shared
// mapping "ORVANEServerMemory", whose layout setup/TarnClientBlock.h gives.

#include <cstddef>
#include <cstdint>

#include "setup/TarnClientBlock.h"

namespace bitsync {

inline constexpr const char* kServerMemoryName = "ORVANEServerMemory";
inline constexpr std::size_t kServerMemoryBytes = setup::kTarnClientBlockBytes;
inline constexpr const char* kToServerEventName = "toserverfromclient_event";
inline constexpr const char* kSharedMemMutexName = "TARNSharedMemMutex";
inline constexpr int kShMemLinks = setup::kTarnClientLinks;
inline constexpr std::size_t kSetupCopyBytes = setup::kTarnSetupCopyBytes;

// Request types the client writes; 0 once the server has answered.
inline constexpr std::uint32_t kRequestAnswered = 0;
inline constexpr std::uint32_t kRequestWriteByte = 8;
inline constexpr std::uint32_t kRequestReadByte = 9;
inline constexpr std::uint32_t kRequestClockCounter = 12;
inline constexpr std::uint32_t kRequestSetupCopy = 13;

// Message-slot types the server writes.
inline constexpr std::uint32_t kMessageClose = 1;
inline constexpr std::uint32_t kMessageShowParams = 2;
inline constexpr std::uint32_t kMessageNotTopMost = 3;
inline constexpr std::uint32_t kMessageForeground = 4;
inline constexpr std::uint32_t kMessageLoadBitsync = 5;
inline constexpr std::uint32_t kMessageIdle = 6;

// The window messages the listener posts to the client window.
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmTarnShowParams = 0x5401;
inline constexpr std::uint32_t kWmTarnNotTopMost = 0x5402;
inline constexpr std::uint32_t kWmTarnForeground = 0x5403;
inline constexpr std::uint32_t kWmTarnSetupCopy = 0x5404;
inline constexpr std::uint32_t kWmTarnLoadBitsync = 0x5405;

using ShMemBlock = setup::TarnClientBlock;
using ShMemRequest = setup::TarnClientRequest;
using ShMemMessage = setup::TarnClientMessage;
using ShMemSysParams = setup::TarnSysParamRecord;
using ShMemFrameLock = setup::TarnFrameLockRecord;
using ShMemClientParams = setup::TarnClientParamRecord;

}  // namespace bitsync
