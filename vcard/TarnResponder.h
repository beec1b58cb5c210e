#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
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

// What the Tarn answers to its fixed registers.
struct TarnIdentity {
    std::uint16_t wordA = 0x1A2B;         // 0x0006 / 0x3400, little-endian in bytes 2-3
    std::uint16_t wordB = 42;             // 0x0006 / 0x3500
    std::uint16_t dspHigh = 0x0001;       // 0x0006 / 0x3200
    std::uint16_t dspLow = 0x0203;        // 0x0006 / 0x3100
    std::uint8_t fpga = 7;                // 0x0006 / 0x3000, byte 2
    std::uint32_t fpgaDate = 0x20240115;  // 0x001C, big-endian
    std::uint32_t maxBitRate = 20'000'000;  // 0x041A; features xx1A answer 1
};
inline constexpr TarnIdentity kTarnIdentity{};

// The Tarn dual bit synchronizer behind channel A's byte link. Its two
// channels are fed by the card's two channel inputs: a channel fed at a
// rate the Tarn takes (up to its maximum) locks, and measures that rate as
// its symbol rate. At power-up each channel is set to the rate it is fed,
// as it was last left. It takes frames 'E', 0, command (LE), payload length
// (LE), payload, byte by byte through the data register, and queues its
// reply frame ('E', 0, command, payload length, payload) for the data
// register to read:
//   0x2000  9 status bytes: bytes 0 and 3 (channels 0 and 1) are 0x27
//           (threshold, PLL lock, signal quality, bit 5) while locked, else
//           0x01; Es/N0 12.50 dB in bytes 1-2 and 4-5 while locked
//   0x1001  register write (register LE, four data bytes), 4 bytes back:
//           0x0109 answers the routing base value in bytes 2-3 (big-endian);
//           xx0F keeps data bytes 0 and 1 as the PCM output selector and
//           value and echoes them in bytes 1-2; 0x0006 answers the identity
//           words (see kTarnIdentity); the feature, date and maximum-rate
//           registers answer their fixed values, the symbol-rate registers
//           (0x000D, 0x010D) the rate each channel measures
//   0x1000  keeps the 20-byte channel setup of the channel in byte 0 bits 0-1
//   0x2002  the kept setup of the channel asked for (36 bytes, 20-35 zero)
//   0x2003  30 receive-BERT bytes, 0x2005 13 extended-status bytes
//   0x2006  its 10 routing bytes
//   0x1006  keeps the 10 routing bytes sent, no payload back
// Other commands get a reply without payload. At power-up it has a few
// bytes of chatter queued, which the driver's link set-up drains. The same
// frames reach it through any byte link: Take and NextReplyByte are the
// link's two directions.
class TarnResponder {
  public:
    // `inputRates`: the bits per second at the Tarn's two channel inputs at
    // power-up; 0 is no signal.
    explicit TarnResponder(std::array<std::uint32_t, 2> inputRates = {});

    std::uint8_t Read(std::uint32_t reg);
    void Write(std::uint32_t reg, std::uint8_t value);

    // The byte link itself: a byte from the host, and the reply bytes back.
    void Take(std::uint8_t byte);
    bool ReplyWaiting() const { return !reply_.empty() && behaviour_ != TarnBehaviour::Deaf; }
    std::uint8_t NextReplyByte() { return ReadData(); }

    void SetBehaviour(TarnBehaviour behaviour, std::uint32_t parameter);
    // The signal at channel 0's or 1's input (0: none).
    void SetInputRate(int channel, std::uint32_t bitsPerSecond);
    // A test's lock state for both channels, whatever they are fed.
    void SetLocked(bool locked) { lockedByTest_ = locked; }
    bool Locked(int channel) const;
    void SetBaseValue(std::uint16_t value) { baseValue_ = value; }
    std::array<std::uint8_t, kTarnRoutingBytes>& Routing() { return routing_; }
    // Selector << 8 | value of the last PCM output write; -1 before any.
    std::int32_t PcmOutput() const { return pcmOutput_; }
    // The 20-byte setup last sent for channel 0-2 (zeros but the channel bits before any).
    const std::array<std::uint8_t, 20>& ChannelSetup(int channel) const {
        return setups_[static_cast<std::size_t>(channel)];
    }
    void SetModelLetter(char letter) { modelLetter_ = static_cast<std::uint8_t>(letter); }

  private:
    std::uint8_t StatusByte(int channel) const;
    std::uint8_t ReadStatus();
    std::uint8_t ReadData();
    void TakeByte(std::uint8_t byte);
    void Answer();
    std::vector<std::uint8_t> Payload(std::uint16_t command);
    std::vector<std::uint8_t> RegisterReply(const std::uint8_t* payload);
    std::vector<std::uint8_t> ChannelReply(std::uint16_t command, std::uint8_t channel);

    TarnBehaviour behaviour_ = TarnBehaviour::Answering;
    std::uint32_t parameter_ = 0;
    std::uint32_t pollsLeft_ = 0;
    std::optional<bool> lockedByTest_;
    std::array<std::uint32_t, 2> inputRate_{};
    std::uint16_t baseValue_ = 0x2180;
    std::int32_t pcmOutput_ = -1;
    std::array<std::uint8_t, kTarnRoutingBytes> routing_{0x66, 0x66, 0x66, 0x66};
    std::array<std::array<std::uint8_t, 20>, 3> setups_{{{0}, {1}, {2}}};
    std::uint8_t modelLetter_ = 'D';
    std::uint32_t bertRequests_ = 0;
    std::vector<std::uint8_t> request_;
    std::deque<std::uint8_t> reply_;
};

}  // namespace vcard
