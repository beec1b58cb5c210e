/*
 * Programs a decommutator channel from the setup record it holds. SendCompleteDecomSetup runs the
 * steps in a fixed order: small helpers compute a register byte or write a group of registers, and
 * the source step may read the slave bits from a file. Some registers have a different meaning on
 * each page, so the page select must be written before them. The two code setters can also be
 * called alone; they pause the decommutator by rewriting its control byte and then put the earlier
 * byte back, so the control register has to be programmed before they run.
 */
#include "driver/format/CompleteSetup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "driver/library/DebugLog.h"
#include "driver/card/DecomChannel.h"
#include "driver/format/FormatMaps.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/format/SetupDump.h"
#include "driver/library/Utilities.h"
#include "platform/Paths.h"

namespace driver {

namespace {

constexpr std::uint32_t kSourceSlave = 3;
constexpr std::uint32_t kSourceMezzanine = 4;
constexpr std::uint32_t kSourceSimulator = 5;
// Indexed by the record's input source, in the same order as kSourceNames. The 0x00 at index 3 is
// only a placeholder, because SetDecomSourceControlData replaces it for the slave input.
constexpr std::array<std::uint8_t, 6> kSourceBase = {0x00, 0x50, 0x10, 0x00, 0x20, 0x70};
constexpr std::array<const char*, 6> kSourceNames = {"TTL",   "TTL2",      "RS-422",
                                                     "SLAVE", "MEZZANINE", "SIMULATOR"};
constexpr char kAuxSlaveFile[] = "RTIO.txt";
constexpr std::int32_t kAuxSlaveLow = 0x30;
constexpr std::int32_t kAuxSlaveHigh = 0x70;

// Counts the whole block as one: (words + 5) x (frames + 1) must stay below this.
constexpr std::int64_t kBlockCountLimit = 131072;

void Label(const char* text) {
    if (gDebugLogging.load()) WriteLogText(text, 0);
}

bool Simulating() { return gSimulateMode.load(); }

// Takes a register number relative to the channel and sends only the low byte, so 0x123 goes out
// as 0x23.
void Write(decomchannelclass& channel, int reg, std::uint32_t value) {
    channel.WriteRegister(channel.RegisterOffset(reg), static_cast<std::uint8_t>(value));
}

// The parts occupy separate bits, so adding them cannot carry. Polarity 0, sync method 2,
// PatternLeads 0 and a tolerance of 3 give 0xC0 + 0x20 + 0x10 + 0x03 = 0xF3. A tolerance above 15
// keeps only its low four bits.
std::uint8_t PolarityControl(const setup::DecomSetupRecord& r) {
    std::uint32_t value = r.eDataPolarity == 0 ? 0xC0 : r.eDataPolarity == 1 ? 0x00 : 0x80;
    if (r.eSyncMethod == 2 || r.bFACEnable != 0) value += 0x20;
    if (r.PatternLeads == 0) value += 0x10;
    value += static_cast<std::uint32_t>(r.FrameSyncTolerance) & 0x0F;
    return static_cast<std::uint8_t>(value);
}

std::uint8_t ControlByte(const setup::DecomSetupRecord& r) {
    std::uint32_t value = kControlRun;
    if (r.eWordAlignment == 1) value += 0x10;
    if (r.bBurstEnable != 0) value += 0x08;
    if (r.bGMode != 0) value += 0x04;
    // Windows 1, 2 and 3 add 0x20, 0x40 and 0x60; other values add nothing. Together with the
    // flags above, at most 0x7C is added to the run bit.
    if (r.eBitWindow >= 1 && r.eBitWindow <= 3) value += r.eBitWindow * 0x20;
    return static_cast<std::uint8_t>(value);
}

void SetFirstLastFrame(decomchannelclass& channel, const setup::DecomSetupRecord& r) {
    std::int32_t first = 0;
    std::int32_t last = 1023;
    // Without a sync method the full range 0-1023 stands and the record's frames are ignored.
    if (r.eSyncMethod != 0) {
        first = r.FirstFrame;
        last = r.LastFrame;
        // With direction 1 the ends trade places: a record with frames 0 to 31 sends 31 as first
        // and 0 as last.
        if (r.SubframeDirection == 1) std::swap(first, last);
    }
    // The same register holds the first frame on page 0 and the last on page 1, and only the low
    // eight bits go out here, so 1023 is sent as 0xFF. The channel is left on page 1.
    Write(channel, kRegPageSelect, 0);
    Write(channel, kRegFrameRange, static_cast<std::uint32_t>(first) & 0xFF);
    Write(channel, kRegPageSelect, 1);
    Write(channel, kRegFrameRange, static_cast<std::uint32_t>(last) & 0xFF);
}

void SetBlockCount(decomchannelclass& channel, const setup::DecomSetupRecord& r) {
    if (r.bMajorFrameModeEnable != 0) {
        Write(channel, kRegBlockCount, 0);
        return;
    }
    // 64-bit arithmetic keeps the product from overflowing on large records.
    const std::int64_t words = std::int64_t{r.WordsPerFrame} + 5;
    // The limit is exclusive. With 507 words, 254 frames give 512 x 255 = 130560 and the register
    // receives 253, while 255 frames give exactly 131072 and nothing is written.
    if (words * (std::int64_t{r.FramesPerInterrupt} + 1) < kBlockCountLimit)
        Write(channel, kRegBlockCount, static_cast<std::uint32_t>(r.FramesPerInterrupt - 1));
}

void LogLockState(decomchannelclass& channel) {
    BeepRising();
    WriteLogText("** Calling GetFrameLockState()", 0);
    // The read has to come before LockState(), which hands back the state the channel holds.
    channel.ReadFrameLockState();
    const FrameLockState& state = channel.LockState();
    WriteLogText(std::string("Major Frame State     : ") + LockStateName(state.majorFrame), 0);
    WriteLogText(std::string("Minor Frame State     : ") + LockStateName(state.minorFrame), 0);
    WriteLogText("Valid Clock           : " + YesNoText(state.clockValid), 0);
    WriteLogText("Data Polarity Inverted  : " + YesNoText(state.polarityInverted), 0);
}

}  // namespace

// An unknown source yields an empty string rather than null, so the result can go straight into a
// printf-style format.
const char* InputSourceName(std::uint32_t source) {
    return source < kSourceNames.size() ? kSourceNames[source] : "";
}

bool ReadAuxSlaveBits(std::int32_t& value) {
    const std::string path = platform::ToRootPath(kAuxSlaveFile);
    if (!DoesFileExist(path)) {
        WriteLogText("the file " + path + " does not exist.  using 0x30 for SLAVE", 0);
        return false;
    }
    std::int32_t read = 0;
    // On either failure the caller's value stays untouched, so the caller must supply the fallback
    // itself.
    if (!ReadIniValue(path, "AUXSLAVE_0X300X70", "AUXSLAVE", read)) return false;
    // A setting of 0x10 becomes 0x30 and one of 0x90 becomes 0x70.
    value = std::clamp(read, kAuxSlaveLow, kAuxSlaveHigh);
    WriteLogText("---the file " + path +
                     " used for aux/slave bit settings (bits 4,5,6) value used is " +
                     FormatHex(static_cast<std::uint32_t>(value), 2, true),
                 0);
    return true;
}

std::uint8_t SetDecomSourceControlData(const setup::DecomSetupRecord& record) {
    const std::uint32_t source = record.eInputSource;
    std::uint32_t value = source < kSourceBase.size() ? kSourceBase[source] : 0x00;
    // The file is consulted on each call, so a changed setting takes effect with the next setup.
    if (source == kSourceSlave) {
        std::int32_t auxSlave = kSlaveSourceFallback;
        value = ReadAuxSlaveBits(auxSlave) ? static_cast<std::uint32_t>(auxSlave)
                                           : kSlaveSourceFallback;
    }
    char line[64];
    // Logged before the clock and sync bits are added: TTL2 with an inverted clock and forced sync
    // is logged as 0x50 but returned as 0x50 + 0x80 + 0x08 = 0xD8.
    std::snprintf(line, sizeof line, "SetDecomSourceControlData() to %s=0x%02X",
                  InputSourceName(source), value);
    WriteLogText(line, kSourceControlLogCode);
    if (source != kSourceMezzanine && source != kSourceSimulator && record.eClockPolarity == 1)
        value += 0x80;
    if (record.bForceSync != 0) value += 0x08;
    return static_cast<std::uint8_t>(value);
}

bool SetDecomInputCode(decomchannelclass& channel, std::int32_t code) {
    if (!channel.Usable()) return false;
    channel.Codes().pcmInput = code;
    // The record keeps the low byte of the code, while the register below gets only its low four
    // bits: 0x1A is recorded whole and sent as 0x0A.
    channel.Setup().PcmInputCode = static_cast<std::uint8_t>(code);
    const int control = channel.RegisterOffset(kRegControl);
    // Held in a local so that the byte from before the pause is what goes back at the end,
    // whatever the pause write does to the channel's shadow.
    const std::uint8_t shadow = channel.WrittenShadow(control);
    // Adding the run bit to a running channel's byte stops it for the write
    // (register 4 page 1 is the input code only then); the byte as it was
    // puts the run bit back.
    channel.WriteRegister(control, static_cast<std::uint8_t>(shadow + kControlRun));
    // The channel stays on page 1 afterwards, so later code must select its own page before a
    // paged write.
    Write(channel, kRegPageSelect, 1);
    Write(channel, kRegFormatLow, static_cast<std::uint32_t>(code) & 0x0F);
    channel.WriteRegister(control, shadow);
    return true;
}

// Pauses and resumes the channel as SetDecomInputCode does, but works on page 0 and stores the
// codes only in the channel's code words, not in its setup record.
bool SetDecomCodes(decomchannelclass& channel, std::int32_t inputCode, std::int32_t outputCode) {
    if (!channel.Usable()) return false;
    channel.Codes().demodInput = inputCode;
    channel.Codes().demodOutput = outputCode;
    const int control = channel.RegisterOffset(kRegControl);
    const std::uint8_t shadow = channel.WrittenShadow(control);
    channel.WriteRegister(control, static_cast<std::uint8_t>(shadow + kControlRun));
    Write(channel, kRegPageSelect, 0);
    // Input code 3 and output code 2 make 0x23. Output bits above the low four fall away when
    // Write keeps the low byte.
    Write(channel, kRegFormatLow,
          (static_cast<std::uint32_t>(inputCode) & 0x0F) +
              (static_cast<std::uint32_t>(outputCode) << 4));
    channel.WriteRegister(control, shadow);
    return true;
}

void SendCompleteDecomSetup(decomchannelclass& channel) {
    if (!channel.Usable()) return;
    // A reference, not a copy, so corrections made to the record during the sequence remain in the
    // channel.
    setup::DecomSetupRecord& record = channel.Setup();
    const bool hardware = !Simulating();

    channel.CheckBufferSizes();
    channel.ResetTransferCounts();
    WriteLogText("------------------------------------------", 0);
    WriteLogText("DECOM SendCompleteDecomSetup Routine START Channel " +
                     FormatNumber(channel.Channel(), 2, 0),
                 0);
    // The channel's DMA lock covers its frame buffer, which lives as long
    // as the channel: it stays valid across setups.
    channel.ClearWrittenShadow();
    DumpDecomSetup(record);

    Label("DisableInterrupts()....");
    // Interrupts go off before the format changes, and no step here turns them back on.
    channel.DisableInterrupts();
    Label("SetformatMemory()");
    SetformatMemory(channel, record);
    Label("SetUrcSyncPattern()");
    SetUrcSyncPattern(channel, record);
    Label("SetUrcTolerance()");
    // The match-count register takes the tolerance on page 1 and the frame sync threshold on page
    // 0, so each write selects its page first.
    Write(channel, kRegPageSelect, 1);
    Write(channel, kRegMatchCount, SetUrcTolerance(record));
    Label("SetFrameSyncPattern()");
    SetFrameSyncPattern(channel, record);
    Label("SetFspThreshold()");
    if (hardware) {
        Write(channel, kRegPageSelect, 0);
        Write(channel, kRegMatchCount, SetFspThreshold(record));
    }
    Label("SetPolControlReg()");
    if (hardware) Write(channel, kRegPolarityControl, PolarityControl(record));
    Label("SetControlReg()");
    // This byte carries the run bit and is what SetDecomInputCode later pauses and restores, so it
    // must be written before that step.
    if (hardware) Write(channel, kRegControl, ControlByte(record));
    Label("SetFirstLastFrame()");
    if (hardware) SetFirstLastFrame(channel, record);
    Label("SetMajFsMode()");
    if (hardware) SetMajFsMode(channel, record);
    Label("SetMajFsPos()");
    if (hardware) {
        // SetFirstLastFrame left page 1 selected, so page 0 is chosen again before the major-frame
        // position.
        Write(channel, kRegPageSelect, 0);
        Write(channel, kRegMajorFrame, SetMajFsPos(record));
    }
    Label("SetBlockCount()");
    if (hardware) SetBlockCount(channel, record);
    Label("SetBufferControl()");
    if (hardware) Write(channel, kRegBufferControl, decomchannelclass::ModeBits(record));
    Label("SetSourceControl()");
    if (hardware) Write(channel, kRegSourceControl, SetDecomSourceControlData(record));
    Label("SetDecomInputCode()");
    // Not limited to hardware mode, because it also updates the channel's code word and record.
    SetDecomInputCode(channel, record.PcmInputCode);
    if (gDebugLogging.load()) LogLockState(channel);
    WriteLogText("DECOM SendCompleteDecomSetup Routine END", 0);
}

}  // namespace driver
