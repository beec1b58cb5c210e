/*
 * Talks to one card's Tarn byte by byte through driver functions that every PcixCom in the process
 * shares. Bind looks the functions up and hands them to Start, which publishes them with
 * SetBoundDriver before anything else, because Drain and the byte calls fetch them through
 * BoundDriver each time. A failed read or write clears ok_. Exchanges are bracketed by
 * BeginExchange and EndExchange, which use the same named mutex that Start holds while it sets the
 * link up.
 */
#include "bitsync/links/PcixCom.h"

#include "bitsync/library/NamedMutex.h"

namespace bitsync {

namespace {

// A drain that finds bytes arriving for ever (a card stuck talking) still ends.
constexpr int kMostDrainedBytes = 4096;

// Created on first use and then shared by every link object in the process.
NamedMutex& TarnIoMutex() {
    static NamedMutex mutex(kTarnIoMutexName);
    return mutex;
}

}  // namespace

bool PcixCom::Bind(platform::Handle module, bool needCards) {
    module_ = module;
    DriverEntryPoints points;
    return BindDriverEntryPoints(module, points) && Start(points, needCards);
}

bool PcixCom::Start(const DriverEntryPoints& points, bool needCards) {
    SetBoundDriver(points);
    if (needCards) {
        // Starts at 0, so a driver call that fails without writing a count is taken as no cards.
        std::int32_t count = 0;
        std::uint8_t reboot = 0;
        points.countPciCards(&count, &reboot);
        if (count <= 0) return false;
    }
    NamedMutexLock lock(TarnIoMutex(), kTarnIoWaitMs);
    if (!lock.Held()) return false;
    Drain();
    // The results of both register writes are ignored, so true does not prove that the card took
    // the values.
    points.writeReg(card_, kTarnLinkStatusRegister, kTarnLinkSetupValue);
    points.writeReg(card_, kTarnLinkBaudRegister, kTarnLinkBaudValue);
    return true;
}

bool PcixCom::BeginExchange() { return TarnIoMutex().Wait(kTarnIoWaitMs); }

// Call only after BeginExchange returned true.
void PcixCom::EndExchange() { TarnIoMutex().Release(); }

bool PcixCom::WriteByte(std::uint8_t byte) {
    // A local copy, so the null check and the call use the same set even if another link binds a
    // new one in between.
    const DriverEntryPoints driver = BoundDriver();
    if (driver.writeByte != nullptr && (driver.writeByte(card_, byte) & 0xFF) != 0) return true;
    ok_ = false;
    return false;
}

bool PcixCom::WriteHeader(const std::uint8_t* header) { return WriteEachByte(header, 6); }

bool PcixCom::WriteBuffer(const std::uint8_t* bytes, int count) {
    return WriteEachByte(bytes, count);
}

bool PcixCom::WriteWithRts(const std::uint8_t* bytes, int count) {
    WriteFirstByte(bytes, count);
    return true;
}

bool PcixCom::PulseRtsAndWrite(const std::uint8_t* bytes, int count) {
    return WriteFirstByte(bytes, count);
}

bool PcixCom::ReadByte(std::uint8_t& byte) {
    const DriverEntryPoints driver = BoundDriver();
    if (driver.readByte != nullptr && driver.readByte(card_, &byte) != 0) {
        read_ = 1;
        return true;
    }
    ok_ = false;
    return false;
}

bool PcixCom::ReadBytes(std::uint8_t* bytes, int count) { return ReadEachByte(bytes, count); }

bool PcixCom::ByteWaiting(const DriverEntryPoints& driver) const {
    std::uint8_t status = 0;
    // A missing function or a failed register read counts as no byte waiting, which ends Drain.
    return driver.readReg != nullptr &&
           driver.readReg(card_, kTarnLinkStatusRegister, &status) != 0 &&
           (status & kTarnByteWaitingBit) != 0;
}

// Reads only while the status register says a byte is waiting: a read of an
// empty link waits half a second in the driver, and the link is drained
// before every command.
std::uint32_t PcixCom::Drain() {
    const DriverEntryPoints driver = BoundDriver();
    std::uint32_t drained = 0;
    std::uint8_t byte = 0;
    while (drained < kMostDrainedBytes && ByteWaiting(driver) && ReadByte(byte)) ++drained;
    return drained & 0xFFFF;
}

}  // namespace bitsync
