#pragma once

// The byte link a Tarn card's command frames travel over. Three links derive
// from it: through the card driver library (PcixCom), through a serial port
// (CSerialCom) and through a controlling server's shared memory (ShMemCom).
// The operations a link has no use for succeed without effect; the
// shared-memory operations at the end answer their defaults on the others.

#include <cstdint>

#include "platform/Handles.h"

namespace bitsync {

class TTarnCom {
  public:
    virtual ~TTarnCom() = default;

    virtual bool Open() = 0;
    virtual bool WriteByte(std::uint8_t byte) = 0;
    virtual bool WriteHeader(const std::uint8_t* header) = 0;  // 6 bytes
    virtual bool WriteBuffer(const std::uint8_t* bytes, int count) = 0;
    virtual bool WriteWithRts(const std::uint8_t* bytes, int count) = 0;
    virtual bool PulseRtsAndWrite(const std::uint8_t* bytes, int count) = 0;
    virtual bool ReadByte(std::uint8_t& byte) = 0;
    virtual bool ReadBytes(std::uint8_t* bytes, int count) = 0;
    // Reads away whatever is waiting; how many bytes (low 16 bits).
    virtual std::uint32_t Drain() = 0;
    virtual void Close() = 0;

    virtual bool IsOpen() { return true; }
    virtual bool EscapeFunction(std::uint32_t) { return true; }
    virtual bool GetModemStatus(std::uint32_t& status) {
        status = 0;
        return true;
    }
    virtual bool SetLineFormat(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) {
        return true;
    }
    virtual bool ApplyDcb() { return true; }
    virtual bool ApplyDcbFlow() { return true; }
    virtual bool SetTimeouts(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uint32_t) {
        return true;
    }
    virtual bool PulseRts() { return true; }

    virtual std::uint8_t GetDecomFrameLockState(int card, int link, std::int32_t& valueA,
                                                std::int32_t& valueB, std::uint8_t& flagA,
                                                std::uint8_t& flagB, std::int32_t& valueC,
                                                std::uint64_t& valueD);
    virtual std::uint8_t GetSysParams(int index, std::int32_t& p1, std::int32_t& p2,
                                      std::int32_t& p3, std::int32_t& p4, std::int32_t& p5);
    virtual bool DupSetup(platform::Handle event, const std::uint8_t* setup) {
        (void)event;
        (void)setup;
        return true;
    }
    virtual bool IsReady() { return true; }
    virtual bool SetClientParams(int index, const std::uint8_t* record) {
        (void)index;
        (void)record;
        return false;
    }
    virtual bool GetDecomClockCounter(int card, bool flag, std::int32_t& counter,
                                      std::uint8_t& valid) {
        (void)card;
        (void)flag;
        (void)counter;
        (void)valid;
        return false;
    }
    virtual bool ApplyDcbDefaults() { return true; }

    // Held from the drain before a command frame to the last byte of its
    // reply, so that another user of the same link cannot put its bytes in
    // between; false when the link could not be had in time (the exchange
    // then fails). Links that nobody else uses have nothing to hold.
    virtual bool BeginExchange() { return true; }
    virtual void EndExchange() {}

    bool Ok() const { return ok_; }
    int LastWritten() const { return written_; }
    int LastRead() const { return read_; }

  protected:
    // For links that move one byte a call: writing stops at the first byte
    // that does not go out (a frame with a byte missing is garbage to the
    // Tarn); reading at the first that does not come.
    bool WriteEachByte(const std::uint8_t* bytes, int count);
    bool ReadEachByte(std::uint8_t* bytes, int count);
    // The RTS calls of such links write the first byte only.
    bool WriteFirstByte(const std::uint8_t* bytes, int count) {
        return count > 0 && WriteByte(bytes[0]);
    }

    bool ok_ = true;  // cleared by every failed transfer
    int written_ = 0;
    int read_ = 0;
};

}  // namespace bitsync
