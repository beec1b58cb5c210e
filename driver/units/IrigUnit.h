#pragma once

// The IRIG unit of a decommutator channel: its reader (external time code or
// free running on a seeded time) and, on the card's first channel, the card's
// generator. Keeps the caller's setup, the last status and the last time.
//
// Threads: the caller's thread owns the object; only the failure count of
// the time reads is shared, by every channel.

#include <cstdint>
#include <memory>
#include <string>

#include "driver/card/ChannelUnits.h"
#include "driver/units/IrigRegisters.h"
#include "setup/IrigSetupRecord.h"

namespace driver {

class decomchannelclass;

inline constexpr const char* kIrigCardInvalidText = "IRIG CARD INVALID";
inline constexpr const char* kIrigSetTimeFailText = "IRIG SET TIME FAIL";
inline constexpr const char* kIrigMustBeInternalText = "IRIG TIME SOURCE MUST BE INTERNAL SOURCE";
inline constexpr const char* kIrigInvalidSeedText = "INVALID IRIG SEED TIME";
inline constexpr const char* kIrigNoGeneratorText =
    "Can not control IRIG generator with this type of card";
inline constexpr const char* kIrigReadFailText =
    "Failed to GetIrigNowTime() due to timeout or error";

// A failed time read is logged at most this often, for all channels together.
inline constexpr std::int64_t kIrigFailLineIntervalMs = 5000;

class decomirigclass : public ChannelUnit {
  public:
    explicit decomirigclass(const ChannelUnitSite& site);

    int CardIndex() const { return site_.cardIndex; }
    int Channel() const { return site_.channel; }
    setup::IrigSetupRecord& Setup() { return setup_; }
    irigregclass& Registers() { return *registers_; }
    std::int32_t LastStatus() const { return lastStatus_; }
    double LastTime() const { return lastTime_; }

    // Programs the reader (and the generator on the first channel) from the
    // setup. False with a reason.
    bool SendCompleteIrigSetup(std::string& reason);
    bool ReadStatus(std::int32_t& status);
    // Seconds of the year; 0 and false when the read failed.
    bool GetIrigNowTime(double& seconds);
    // A negative time means now.
    bool SeedIrigReaderTime(double secondsOfYear, std::string& reason);
    bool SeedIrigGeneratorTime(double secondsOfYear);
    bool SetupIrigGenerator(std::uint32_t trackMode);

  private:
    bool GeneratorAllowed();
    void DumpSetup() const;

    ChannelUnitSite site_;
    std::unique_ptr<irigregclass> registers_;
    setup::IrigSetupRecord setup_{};
    std::int32_t lastStatus_ = 0;
    double lastTime_ = 0;
};

// The IRIG unit of a channel; null when the channel has none.
decomirigclass* ChannelIrig(decomchannelclass& channel);

// Forgets the failed-read count and the time of the last failure line.
void ResetIrigFailureCount();

}  // namespace driver
