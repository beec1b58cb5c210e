#pragma once

// A stream's IRIG time-code reader (and, on a card whose card word is 2, its
// generator): the setup and the last status and reader time.

#include <cstdint>

#include "setup/IrigSetupRecord.h"

namespace core::cards {

class progcardclass;

inline constexpr std::int32_t kCardWordWithIrigGenerator = 2;

class progirigclass {
  public:
    progirigclass(progcardclass& cards, int stream, std::int32_t cardWord);

    bool GetStatus(std::int32_t& out);
    bool LoadSetup();
    bool GetNowTime(double& out);

    bool HasGenerator() const { return cardWord_ == kCardWordWithIrigGenerator; }
    setup::IrigSetupRecord& Setup() { return setup_; }
    std::int32_t& Status() { return status_; }
    double LastReaderTime() const { return lastReaderTime_; }

  private:
    progcardclass& cards_;
    std::int32_t cardWord_;
    int stream_;
    std::int32_t status_ = 0;
    double lastReaderTime_ = 0.0;
    setup::IrigSetupRecord setup_{};
};

}  // namespace core::cards
