#pragma once

#include <cstdint>

namespace vcard {

// The Tarn dual bit synchronizer behind channel A's byte link (daughter
// registers 33 data, 35 status, 45 baud).
class TarnResponder {
  public:
    std::uint8_t Read(std::uint32_t reg);
    void Write(std::uint32_t reg, std::uint8_t value);
};

}  // namespace vcard
