#pragma once

#include <cstdint>
#include <vector>

#include "vcard/CardDescription.h"
#include "vcard/PellResponder.h"
#include "vcard/WendResponder.h"

namespace vcard {

// How a daughter card answers over the strobe link; tests set it per channel.
enum class DaughterBehaviour {
    Answering = 0,  // as its kind
    Silent = 1,     // takes command bytes, never raises "data waiting"
    Stalled = 2,    // the next `parameter` status reads say busy
    Short = 3,      // replies end after `parameter` bytes
    Wrong = 4,      // the configuration reply names kind byte `parameter`
    LockBits = 5,   // as its kind, with status bits 0-1 (bit-sync lock) reading `parameter`
    OptionWord = 6, // as its kind, with EEPROM word 1 (the Pell option word) reading `parameter`
};

// The daughter card behind a channel's daughter registers 14 (data) and 15
// (status read, control written). A rising strobe bit (control bit 2, with
// bit 3 set) takes the data byte as a command byte, or, while a reply
// waits, moves to the next reply byte. A command ends with 0x0A, or after
// its fixed length for the commands that carry raw bytes. A Pell fed at a
// rate in its range locks: both lock bits (status bits 0-1) set.
class DaughterResponder {
  public:
    explicit DaughterResponder(DaughterKind kind = DaughterKind::None,
                               std::uint32_t inputRate = 0);

    std::uint8_t ReadStatus();
    std::uint8_t ReadData() const;
    void WriteData(std::uint8_t value) { data_ = value; }
    void WriteControl(std::uint8_t value);
    void SetBehaviour(DaughterBehaviour behaviour, std::uint32_t parameter);
    // The signal at the channel's input (0: none).
    void SetInputRate(std::uint32_t bitsPerSecond);
    // Status bits 0-1: the bit synchronizer's lock.
    std::uint8_t LockBits() const;
    // The Wend demodulator side, whose status reply tests choose.
    WendResponder& Wend() { return wend_; }

  private:
    bool Answers() const;
    bool ReplyWaiting() const { return replyAt_ < reply_.size(); }
    bool IsPell() const;
    bool CommandComplete() const;
    void Answer();
    std::vector<std::uint8_t> ConfigurationReply() const;
    std::vector<std::uint8_t> EepromReply() const;

    DaughterKind kind_;
    DaughterBehaviour behaviour_ = DaughterBehaviour::Answering;
    std::uint32_t parameter_ = 0;
    std::uint32_t stalledReads_ = 0;
    std::uint32_t inputRate_ = 0;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
    std::vector<std::uint8_t> command_;
    std::vector<std::uint8_t> reply_;
    std::size_t replyAt_ = 0;
    PellResponder pell_;
    WendResponder wend_;
};

}  // namespace vcard
