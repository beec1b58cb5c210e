/*
 * Declares the three daughter devices of a stream as wrappers that hold references to the card
 * client's adapters. The adapters are only forward declared here, since the calls into them are
 * made in the source file. Whoever builds a wrapper must have a real adapter to give it; a missing
 * device is shown by having no wrapper at all.
 */
#pragma once

// A stream's daughter devices over the card client's adapters.

#include "screens/setup/streamcards/DeviceCards.h"

namespace core::cards {
class progcardclass;
class progbitsyncclass;
class progwendclass;
class progirigclass;
}  // namespace core::cards

namespace screens::streamcards {

// The adapter is not owned and must outlive the wrapper.
class CardClientBitsync : public BitsyncDevice {
  public:
    explicit CardClientBitsync(core::cards::progbitsyncclass& adapter) : adapter_(adapter) {}

    setup::BitsyncSetupRecord& Setup() override;
    bool HasLinkAnalysis() const override;
    bool HasConfidenceSums() const override;
    bool DensityView() const override;
    bool FspOption() const override;
    bool FspEnabled() const override;
    bool LinkAnalysisReadable() const override;
    bool LoadSetup(const setup::BitsyncSetupRecord& record, std::string& failure) override;
    // The parameter is a reference to an array of exactly five words, so a pointer or an array of
    // another length does not compile.
    bool EnableFspSigQualMode(const std::uint32_t (&mode)[5]) override;
    bool DisableFspSigQualMode() override;
    bool GetFspCount(std::uint16_t& count) override;
    void ReadLinkAnalysis(setup::BitsyncOptionsRecord& out) override;

  private:
    core::cards::progbitsyncclass& adapter_;
};

class CardClientWend : public WendDevice {
  public:
    explicit CardClientWend(core::cards::progwendclass& adapter) : adapter_(adapter) {}

    setup::WendSetupRecord& Setup() override;
    bool LoadSetup(std::string& failure) override;
    bool SendResetCmd() override;

  private:
    core::cards::progwendclass& adapter_;
};

// Needs the card client and the stream number besides its adapter, because time seeds are sent
// through the client while setup and loads go to the adapter. All three must belong to the same
// stream, or a seed would reach a different stream than a load.
class CardClientIrig : public IrigDevice {
  public:
    CardClientIrig(core::cards::progcardclass& cards, int stream,
                   core::cards::progirigclass& adapter)
        : cards_(cards), stream_(stream), adapter_(adapter) {}

    setup::IrigSetupRecord& Setup() override;
    bool LoadSetup(std::string& failure) override;
    bool SeedReaderTime(double seconds) override;
    bool SeedGeneratorTime(double seconds) override;

  private:
    core::cards::progcardclass& cards_;
    // Counted from 0; the load's failure text adds 1.
    int stream_;
    core::cards::progirigclass& adapter_;
};

}  // namespace screens::streamcards
