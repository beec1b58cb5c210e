/*
 * Carries Tarn bytes over a COM port and keeps the port's line settings in the caller's settings
 * record. Open comes first and sets only the time-outs; baud rate, parity and the modem lines
 * reach the port through the ApplyDcb methods or SetLineFormat, which all build the control block
 * in SetControlBlock and send it with WriteState. A failed call clears ok_, which is also what
 * IsOpen reports, while a read that merely times out leaves it set. Failures while configuring the
 * port also close it, so Open must run again.
 */
#include "bitsync/links/SerialCom.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/UiHooks.h"

namespace bitsync {

namespace {

using platform::CommState;

// The write multiplier is 0, so a write gets the same 1000 ms in total however many bytes it has.
platform::CommTimeouts ReplyTimeouts() {
    // Returns as soon as a byte is there, else after the limit.
    return {platform::kMaxTimeout, platform::kMaxTimeout, kSerialReadLimitMs, 0,
            kSerialReadLimitMs};
}

// A read under these values returns at once with what is already buffered, possibly nothing.
platform::CommTimeouts ImmediateTimeouts() { return {platform::kMaxTimeout, 0, 0, 0, 0}; }

// A one-byte read never waits longer than an exchange may last: time-outs
// that leave it unlimited, or longer than that, are cut to the limit.
platform::CommTimeouts BoundReads(platform::CommTimeouts t) {
    const bool returnsAtOnce = t.readInterval == platform::kMaxTimeout &&
                               t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    if (returnsAtOnce) return t;
    // A multiplier of kMaxTimeout is a special value, not a factor, so only the constant counts
    // then. The sum is taken in 64 bits so that two large values cannot wrap round to a small one.
    const std::uint64_t oneByte = t.readTotalMultiplier == platform::kMaxTimeout
                                      ? t.readTotalConstant
                                      : std::uint64_t{t.readTotalMultiplier} + t.readTotalConstant;
    // A total of 0 means no limit. A multiplier of 10 with a constant of 50 gives 60 ms and stays;
    // 600 with 600 gives 1200 ms and becomes 0 with 1000. The write time-outs are left alone.
    if (oneByte == 0 || oneByte > kSerialReadLimitMs) {
        if (t.readTotalMultiplier != platform::kMaxTimeout) t.readTotalMultiplier = 0;
        t.readTotalConstant = kSerialReadLimitMs;
    }
    return t;
}

}  // namespace

CSerialCom::~CSerialCom() { port_.Close(); }

// Errors go to the platform log, where a debugger trace would have gone.
void CSerialCom::Trace(const char* call) const {
    // Callers trace before they close the port or clear its errors, so the error number is read
    // ahead of those calls.
    char line[96];
    std::snprintf(line, sizeof line, "::%s() error: %d", call, port_.LastError());
    platform::WritePlatformLog(line);
}

bool CSerialCom::Open() {
    if (settings_ == nullptr) return false;
    // The length is bounded by the 8-byte field, so a name that fills it without a terminating
    // zero is not read past its end.
    const std::string name(settings_->portName,
                           strnlen(settings_->portName, sizeof settings_->portName));
    if (!port_.Open(name)) {
        Trace("CreateFile");
        ok_ = false;
        return false;
    }
    // Clears any error still pending on the device before the first transfer.
    port_.ClearErrors(nullptr, nullptr);
    if (!port_.SetTimeouts(ReplyTimeouts())) {
        Trace("SetCommTimeouts");
        port_.Close();
        ok_ = false;
        return false;
    }
    ok_ = true;
    return true;
}

bool CSerialCom::WriteByte(std::uint8_t byte) {
    std::uint32_t sent = 0;
    if (port_.Write(&byte, 1, sent) && sent == 1) {
        written_ = 1;
        return true;
    }
    Trace("WriteFile");
    ok_ = false;
    // The control block asks for abort-on-error, under which the port refuses further reads and
    // writes after a line error until the error is cleared.
    port_.ClearErrors(nullptr, nullptr);
    return false;
}

bool CSerialCom::WriteHeader(const std::uint8_t* header) { return WriteEachByte(header, 6); }

bool CSerialCom::WriteBuffer(const std::uint8_t* bytes, int count) {
    return WriteEachByte(bytes, count);
}

// Raises RTS for the length of the write and lowers it afterwards, even when the write failed. The
// result covers the write call and the lowering; a short count shows only in written_.
bool CSerialCom::WriteWithRts(const std::uint8_t* bytes, int count) {
    port_.ClearErrors(nullptr, nullptr);
    port_.EscapeFunction(platform::kEscapeSetRts);
    std::uint32_t sent = 0;
    const bool wrote = port_.Write(bytes, static_cast<std::uint32_t>(count), sent);
    written_ = static_cast<int>(sent);
    const bool lowered = port_.EscapeFunction(platform::kEscapeClrRts);
    return wrote && lowered;
}

// Unlike WriteWithRts, RTS is already low again when the first byte goes out, and a short write
// counts as a failure. The result of the pulse itself is not checked.
bool CSerialCom::PulseRtsAndWrite(const std::uint8_t* bytes, int count) {
    PulseRts();
    std::uint32_t sent = 0;
    const bool wrote = port_.Write(bytes, static_cast<std::uint32_t>(count), sent);
    written_ = static_cast<int>(sent);
    return wrote && sent == static_cast<std::uint32_t>(count);
}

bool CSerialCom::PulseRts() {
    const bool raised = port_.EscapeFunction(platform::kEscapeSetRts);
    // The lowering comes first in the condition so that it is tried even when raising failed; the
    // other order would skip it.
    return port_.EscapeFunction(platform::kEscapeClrRts) && raised;
}

bool CSerialCom::ReadByte(std::uint8_t& byte) {
    std::uint32_t got = 0;
    if (!port_.Read(&byte, 1, got)) {
        Trace("ReadFile");
        ok_ = false;
        return false;
    }
    read_ = static_cast<int>(got);
    // A time-out arrives here with got at 0: the result is false but ok_ stays set, so a silent
    // port is not taken for a broken one.
    return got == 1;
}

bool CSerialCom::ReadBytes(std::uint8_t* bytes, int count) {
    std::uint32_t got = 0;
    if (!port_.Read(bytes, static_cast<std::uint32_t>(count), got)) {
        Trace("ReadFile");
        ok_ = false;
        return false;
    }
    read_ = static_cast<int>(got);
    // May be false with part of the data delivered; read_ then tells how many bytes at the start
    // of the buffer are valid.
    return got == static_cast<std::uint32_t>(count);
}

// Takes only what has already arrived: a drain runs before every command and
// must not wait out a silent port.
std::uint32_t CSerialCom::Drain() {
    if (!port_.IsOpen()) return 0;
    platform::CommTimeouts saved;
    // Callers may have set their own time-outs, so these are put back after the drain. Left in
    // place, the immediate ones would make the next reply read return before the reply arrives.
    const bool haveSaved = port_.GetTimeouts(saved);
    port_.SetTimeouts(ImmediateTimeouts());
    // The deadline is checked before each byte, so a device that never stops sending cannot hold
    // the drain beyond about a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSerialDrainLimitMs);
    std::uint32_t drained = 0;
    std::uint8_t byte = 0;
    while (std::chrono::steady_clock::now() < end && ReadByte(byte)) ++drained;
    // When the old values could not be read, the ones Open sets are used.
    port_.SetTimeouts(haveSaved ? saved : ReplyTimeouts());
    // Only the low 16 bits are reported: 65,537 drained bytes would come back as 1.
    return drained & 0xFFFF;
}

void CSerialCom::Close() {
    if (port_.IsOpen() && !port_.Close()) ok_ = false;
}

bool CSerialCom::EscapeFunction(std::uint32_t function) {
    return port_.IsOpen() && port_.EscapeFunction(function);
}

bool CSerialCom::GetModemStatus(std::uint32_t& status) {
    // Zeroed first, so the caller gets a defined value when the port is closed.
    status = 0;
    return port_.IsOpen() && port_.GetModemStatus(status);
}

// The settings every control block gets; `flow` picks the modem-line
// handshake of ApplyDcbFlow or the RTS-on of ApplyDcbDefaults.
void CSerialCom::SetControlBlock(CommState& dcb, Flow flow) const {
    dcb.baudRate = settings_->baudRate;
    dcb.byteSize = settings_->byteSize;
    dcb.parity = settings_->parity;
    dcb.stopBits = settings_->stopBits;
    std::uint32_t flags = platform::kCommBinary | platform::kCommTxContinueOnXoff |
                          platform::kCommAbortOnError;
    // Parity 0 means none, and the driver is then not asked to check it.
    if (dcb.parity != 0) flags |= platform::kCommParityCheck;
    if (flow == Flow::Handshake) flags |= platform::kCommOutxCtsFlow;
    dcb.flags = flags;
    // Handshake turns DTR on and leaves RTS to the driver, Defaults keeps DTR off with RTS on, and
    // None keeps both off. The two calls follow the assignment of flags because on Windows these
    // line controls are bit fields in that same word.
    platform::SetDtrControl(dcb, flow == Flow::Handshake ? platform::kLineControlEnable
                                                         : platform::kLineControlDisable);
    platform::SetRtsControl(dcb, flow == Flow::Handshake   ? platform::kLineControlHandshake
                                 : flow == Flow::Defaults ? platform::kLineControlEnable
                                                          : platform::kLineControlDisable);
}

// Closes the port on failure, so the link is not used with a line format the device refused.
bool CSerialCom::WriteState(const CommState& dcb) {
    if (port_.SetCommState(dcb)) return true;
    Trace("SetCommState");
    port_.Close();
    ok_ = false;
    return false;
}

bool CSerialCom::ApplyDcb() {
    // Also requires ok_, so after a failed transfer this method refuses even though the port is
    // still open.
    if (!ok_ || !port_.IsOpen() || settings_ == nullptr) return false;
    // Reads the port's present state into the record first, so fields that SetControlBlock does
    // not touch keep the device's values. ApplyDcbFlow and ApplyDcbDefaults skip this step and
    // build on whatever the record already holds, so ApplyDcb normally runs before them.
    if (!port_.GetCommState(settings_->dcb)) {
        Trace("GetCommState");
        port_.Close();
        ok_ = false;
        return false;
    }
    SetControlBlock(settings_->dcb, Flow::None);
    return WriteState(settings_->dcb);
}

bool CSerialCom::ApplyDcbFlow() {
    if (!port_.IsOpen() || settings_ == nullptr) return false;
    SetControlBlock(settings_->dcb, Flow::Handshake);
    return WriteState(settings_->dcb);
}

bool CSerialCom::ApplyDcbDefaults() {
    if (!port_.IsOpen() || settings_ == nullptr) return false;
    SetControlBlock(settings_->dcb, Flow::Defaults);
    return WriteState(settings_->dcb);
}

bool CSerialCom::SetLineFormat(std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity,
                               std::uint8_t stopBits) {
    if (!port_.IsOpen() || settings_ == nullptr) return false;
    // Stored in the caller's record, so a later ApplyDcb, ApplyDcbFlow or ApplyDcbDefaults keeps
    // the new format. They stay there even if the port refuses them.
    settings_->baudRate = baud;
    settings_->byteSize = byteSize;
    settings_->parity = parity;
    settings_->stopBits = stopBits;
    SetControlBlock(settings_->dcb, Flow::None);
    return WriteState(settings_->dcb);
}

bool CSerialCom::SetTimeouts(std::uint32_t readInterval, std::uint32_t readMultiplier,
                             std::uint32_t readConstant, std::uint32_t writeMultiplier,
                             std::uint32_t writeConstant) {
    if (!port_.IsOpen()) return false;
    // The values pass through BoundReads, so what the port gets may differ from what was asked
    // for.
    const platform::CommTimeouts timeouts = BoundReads(
        {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant});
    if (port_.SetTimeouts(timeouts)) return true;
    Trace("SetCommTimeouts");
    port_.Close();
    ok_ = false;
    return false;
}

}  // namespace bitsync
