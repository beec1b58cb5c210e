#pragma once

#include <cstdint>

#include "bitsync/links/SerialSettings.h"
#include "bitsync/links/TarnCom.h"
#include "platform/SerialPort.h"

namespace bitsync {

// How long a read waits for its byte: the reply time-out of an exchange, so
// a silent port never holds the API mutex longer than an exchange may last.
inline constexpr std::uint32_t kSerialReadLimitMs = 1000;
// How long a drain goes on while bytes keep coming.
inline constexpr std::uint32_t kSerialDrainLimitMs = 1000;

// The Tarn reached over a COM port. The port name in the settings record
// leads to a device as platform::SerialDevicePath says.
class CSerialCom : public TTarnCom {
  public:
    explicit CSerialCom(SerialSettings* settings) : settings_(settings) {}
    ~CSerialCom() override;

    // Opens the port and bounds its reads and writes by kSerialReadLimitMs.
    bool Open() override;
    bool WriteByte(std::uint8_t byte) override;
    bool WriteHeader(const std::uint8_t* header) override;
    bool WriteBuffer(const std::uint8_t* bytes, int count) override;
    bool WriteWithRts(const std::uint8_t* bytes, int count) override;
    bool PulseRtsAndWrite(const std::uint8_t* bytes, int count) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool ReadBytes(std::uint8_t* bytes, int count) override;
    std::uint32_t Drain() override;
    void Close() override;

    bool IsOpen() override { return ok_; }
    bool EscapeFunction(std::uint32_t function) override;
    bool GetModemStatus(std::uint32_t& status) override;
    bool SetLineFormat(std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity,
                       std::uint8_t stopBits) override;
    bool ApplyDcb() override;
    bool ApplyDcbFlow() override;
    bool SetTimeouts(std::uint32_t readInterval, std::uint32_t readMultiplier,
                     std::uint32_t readConstant, std::uint32_t writeMultiplier,
                     std::uint32_t writeConstant) override;
    bool PulseRts() override;
    bool ApplyDcbDefaults() override;

  protected:
    bool PortOpen() const { return port_.IsOpen(); }

  private:
    enum class Flow { None, Handshake, Defaults };
    void SetControlBlock(platform::CommState& dcb, Flow flow) const;
    bool WriteState(const platform::CommState& dcb);
    void Trace(const char* call) const;

    SerialSettings* settings_;
    platform::SerialPort port_;
};

}  // namespace bitsync
