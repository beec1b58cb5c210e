#pragma once

// A stream's Wend demodulator/receiver: the operator's setup and the last
// status the receiver reported.

#include <atomic>
#include <cstdint>

#include "setup/WendRecords.h"

namespace core::cards {

class progcardclass;

class progwendclass {
  public:
    progwendclass(progcardclass& cards, int stream, std::int32_t cardWord);

    // Reads the status into `out` and keeps a copy; a read that finds another
    // running answers success and leaves `out` alone.
    bool GetStatus(setup::WendStatusRecord& out);
    bool LoadSetup();
    bool SendResetCmd();

    setup::WendSetupRecord& Setup() { return setup_; }
    const setup::WendStatusRecord& Status() const { return status_; }
    std::int32_t CardWord() const { return cardWord_; }

  private:
    progcardclass& cards_;
    std::atomic<std::uint8_t> busy_{0};
    std::int32_t cardWord_;
    int stream_;
    setup::WendStatusRecord status_{};
    setup::WendSetupRecord setup_{};
};

}  // namespace core::cards
