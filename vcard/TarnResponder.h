#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace vcard {

// How the Tarn answers on its byte link; tests set it.
enum class TarnBehaviour {
    Answering = 0,  // answers every frame
    Silent = 1,     // takes frames, never replies
    Slow = 2,       // each reply byte can be read only after `parameter` status polls
    WrongEcho = 3,  // replies name command `parameter` in place of the request's
    Deaf = 4,       // never has room for a byte
};

// Daughter registers of the Tarn's byte link (channel A).
inline constexpr std::uint32_t kTarnDataRegister = 33;
inline constexpr std::uint32_t kTarnStatusRegister = 35;  // bit 0 byte to read, bit 1 can write
inline constexpr std::uint32_t kTarnBaudRegister = 45;
inline constexpr std::size_t kTarnRoutingBytes = 10;

// The Tarn dual bit synchronizer behind channel A's byte link. It takes
// frames 'E', 0, command (LE), payload length (LE), payload, byte by byte
// through the data register, and queues its reply frame ('E', 0, command,
// payload length, payload) for the data register to read:
//   0x2000  9 status bytes: byte 0 bit 5 while locked
//   0x1001  register write (register LE, four data bytes), 4 bytes back:
//           0x0109 answers the routing base value in bytes 2-3 (big-endian);
//           0x000F keeps data bytes 0 and 1 as the PCM output selector and value
//   0x2006  its 10 routing bytes
//   0x1006  keeps the 10 routing bytes sent, no payload back
// Other commands get a reply without payload. At power-up it has a few
// bytes of chatter queued, which the driver's link set-up drains.
class TarnResponder {
  public:
    TarnResponder();

    std::uint8_t Read(std::uint32_t reg);
    void Write(std::uint32_t reg, std::uint8_t value);

    void SetBehaviour(TarnBehaviour behaviour, std::uint32_t parameter);
    void SetLocked(bool locked) { locked_ = locked; }
    void SetBaseValue(std::uint16_t value) { baseValue_ = value; }
    std::array<std::uint8_t, kTarnRoutingBytes>& Routing() { return routing_; }
    // Selector << 8 | value of the last PCM output write; -1 before any.
    std::int32_t PcmOutput() const { return pcmOutput_; }

  private:
    std::uint8_t ReadStatus();
    std::uint8_t ReadData();
    void TakeByte(std::uint8_t byte);
    void Answer();
    std::vector<std::uint8_t> Payload(std::uint16_t command);

    TarnBehaviour behaviour_ = TarnBehaviour::Answering;
    std::uint32_t parameter_ = 0;
    std::uint32_t pollsLeft_ = 0;
    bool locked_ = false;
    std::uint16_t baseValue_ = 0x2180;
    std::int32_t pcmOutput_ = -1;
    std::array<std::uint8_t, kTarnRoutingBytes> routing_{0x66, 0x66, 0x66, 0x66};
    std::vector<std::uint8_t> request_;
    std::deque<std::uint8_t> reply_;
};

}  // namespace vcard
