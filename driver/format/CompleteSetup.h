#pragma once

// Programming a channel from its setup record: the fixed sequence of
// register writes that turns a record into a running channel, the source
// control byte (with the slave input's bits from "RTIO.txt"), the input code
// and the driver's default record.

#include <cstdint>

#include "setup/DecomSetupRecord.h"

namespace driver {

class decomchannelclass;

// Source-control base bytes by input source; the slave input's comes from
// "RTIO.txt" (0x30 when it cannot be read).
inline constexpr std::uint8_t kSlaveSourceFallback = 0x30;
inline constexpr std::int32_t kSourceControlLogCode = 2270;

// The driver's defaults; the same record the program starts from.
inline void SetDecomSetupDefaultsDriver(setup::DecomSetupRecord& record) {
    setup::SetDecomSetupDefaults(record);
}

// Programs the channel from the record it holds: nothing when the channel
// is not usable; in simulation only the record's own corrections and logs.
// The channel's interrupts stay disabled; the decommutator runs afterwards.
void SendCompleteDecomSetup(decomchannelclass& channel);

// The input code into the channel's code word, the record and register 4
// page 1, with the decommutator briefly stopped. False when not usable.
bool SetDecomInputCode(decomchannelclass& channel, std::int32_t code);

// The demodulator's input code (bits 0-3) and output code (bits 4-7) into
// register 4 page 0 and the channel's code words, with the decommutator
// briefly stopped. For the card's first channel; false when not usable.
bool SetDecomCodes(decomchannelclass& channel, std::int32_t inputCode, std::int32_t outputCode);

// Register 0's byte for the record: the input source's base, + 0x80 for an
// inverted clock on a wired input, + 0x08 for forced sync.
std::uint8_t SetDecomSourceControlData(const setup::DecomSetupRecord& record);

// "AUXSLAVE" of section "AUXSLAVE_0X300X70" in "RTIO.txt" under the root,
// clamped to 0x30-0x70. False when the file is missing or the key unreadable.
bool ReadAuxSlaveBits(std::int32_t& value);

// "TTL", "TTL2", "RS-422", "SLAVE", "MEZZANINE", "SIMULATOR"; "" otherwise.
const char* InputSourceName(std::uint32_t source);

}  // namespace driver
