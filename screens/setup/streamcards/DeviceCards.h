#pragma once

// A stream's daughter devices as their setup pages use them: the records
// the page edits in place, the adapter values it shows, and the card
// operations it runs. The program's are the card client's adapters
// (CardClientDevices); tests record the calls.

#include <cstdint>
#include <string>

#include "setup/BitsyncOptionsRecord.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/WendRecords.h"

namespace screens::streamcards {

class BitsyncDevice {
  public:
    virtual ~BitsyncDevice() = default;

    virtual setup::BitsyncSetupRecord& Setup() = 0;
    // The options block's flags fixed when the card was opened (bytes 1 and
    // 2); the getters never write them, so any thread may read them.
    virtual bool HasLinkAnalysis() const = 0;
    virtual bool HasConfidenceSums() const = 0;
    virtual bool DensityView() const = 0;  // models 4 and 5
    virtual bool FspOption() const = 0;
    virtual bool FspEnabled() const = 0;
    virtual bool LinkAnalysisReadable() const = 0;
    // Loads `record`, the page's copy taken on the window thread (the page
    // runs its card commands on its own worker while the window goes on
    // editing). A failed load gives its text for the program log.
    virtual bool LoadSetup(const setup::BitsyncSetupRecord& record, std::string& failure) = 0;
    // mode: bits per minor frame, tolerance, pattern length, the pattern's
    // high and low 32 bits (the driver's order). The FSP calls run on the
    // page's worker, FspEnabled and GetFspCount on the window thread.
    virtual bool EnableFspSigQualMode(const std::uint32_t (&mode)[5]) = 0;
    virtual bool DisableFspSigQualMode() = 0;
    virtual bool GetFspCount(std::uint16_t& count) = 0;
    // The poll thread's link-analysis reads in their order; `out` gets the block.
    virtual void ReadLinkAnalysis(setup::BitsyncOptionsRecord& out) = 0;
};

class WendDevice {
  public:
    virtual ~WendDevice() = default;

    virtual setup::WendSetupRecord& Setup() = 0;
    virtual bool LoadSetup(std::string& failure) = 0;
    virtual bool SendResetCmd() = 0;
};

class IrigDevice {
  public:
    virtual ~IrigDevice() = default;

    virtual setup::IrigSetupRecord& Setup() = 0;
    virtual bool LoadSetup(std::string& failure) = 0;
    // Seconds of the year; -1.0 stands for the computer's clock.
    virtual bool SeedReaderTime(double seconds) = 0;
    virtual bool SeedGeneratorTime(double seconds) = 0;
};

}  // namespace screens::streamcards
