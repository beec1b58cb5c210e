#pragma once

// A stream's on-board bit synchronizer: its setup, its options block of
// programmed settings and measurements, and the FSP mode. A read that finds
// another read running answers success at once and leaves the caller's
// block as it was.

#include <atomic>
#include <cstdint>

#include "setup/BitsyncOptionsRecord.h"
#include "setup/BitsyncSetupRecord.h"

namespace core::cards {

class progcardclass;

class progbitsyncclass {
  public:
    progbitsyncclass(progcardclass& cards, int stream, std::int32_t cardWord, std::int32_t model,
                     std::int32_t firmwareWord, bool kind1Or3, std::uint8_t option1,
                     std::uint8_t option2);

    bool GetStatus(std::int32_t& status);
    // Its own record, with the program's quick-react choice written into it.
    // A load that fails leaves the record as TakeSetup does.
    bool LoadSetup();
    // Makes `record` its own and loads it. When the load fails the record
    // is the one it had (a refused load leaves the card as it was), with
    // what a synchronizer that keeps its own setup runs read over it (the
    // Tarn takes each field on its own, so it may have taken the bit rate):
    // a read-back never names a setup the card did not take.
    bool TakeSetup(setup::BitsyncSetupRecord record);
    // A copy of the record (the bit-sync page's, taken on the window thread,
    // loaded from the page's worker), sent with the quick-react choice.
    bool LoadSetup(const setup::BitsyncSetupRecord& record);
    // A bit synchronizer that keeps its own setup (the Tarn) into Setup();
    // false for one that does not, or when it does not answer.
    bool ReadSetupFromCard();
    bool EnableFspSigQualMode(const std::uint32_t (&mode)[5]);
    bool DisableFspSigQualMode();
    bool GetFspCount(std::uint16_t& count);

    bool GetProgrammedBitRate(setup::BitsyncOptionsRecord& out);
    bool GetConfidenceLevel(setup::BitsyncOptionsRecord& out);
    bool GetOperationalStatus(setup::BitsyncOptionsRecord& out);
    bool GetLinkAnalysisStatus(setup::BitsyncOptionsRecord& out);
    bool GetBIT(setup::BitsyncOptionsRecord& out);
    bool GetLinkAnalysisBitCount(setup::BitsyncOptionsRecord& out);
    bool GetLinkAnalysisErrorCount(setup::BitsyncOptionsRecord& out);
    bool GetOffsetFrequency(setup::BitsyncOptionsRecord& out);
    bool GetSignalVoltage(setup::BitsyncOptionsRecord& out);
    bool GetEstimatedEsNo(setup::BitsyncOptionsRecord& out);

    std::int32_t Model() const { return model_; }
    bool Model4Or5() const { return model4Or5_ != 0; }
    std::int32_t CardWord() const { return cardWord_; }
    std::uint8_t& FspOption() { return fspOption_; }
    bool FspEnabled() const { return fspEnabled_.load() != 0; }
    std::int32_t LastStatus() const { return lastStatus_; }
    bool NewerFirmware() const { return newerFirmware_ != 0; }
    setup::BitsyncSetupRecord& Setup() { return setup_; }
    const setup::BitsyncOptionsRecord& Options() const { return options_; }

  private:
    using Read = bool (progcardclass::*)(int, setup::BitsyncOptionsRecord&);
    bool GuardedRead(Read read, setup::BitsyncOptionsRecord& out);

    progcardclass& cards_;
    std::atomic<std::uint8_t> busy_{0};
    std::int32_t cardWord_;
    std::int32_t model_;
    std::uint8_t model4Or5_;
    int stream_;
    std::uint8_t fspOption_ = 0;
    // Set by the bit-sync page's worker, read by its window thread.
    std::atomic<std::uint8_t> fspEnabled_{0};
    std::atomic<std::uint16_t> fspCount_{0};
    std::int32_t lastStatus_ = 0;
    setup::BitsyncOptionsRecord options_{};
    setup::BitsyncSetupRecord setup_{};
    std::uint8_t newerFirmware_;
};

}  // namespace core::cards
