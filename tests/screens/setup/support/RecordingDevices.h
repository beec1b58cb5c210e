/*
 * Lets a test see what a page sends to its devices, without a driver. The three devices append to
 * the one call list of the stream that owns them, so the order of calls across devices can be
 * checked too. Their records and switches are public: a test sets them beforehand to choose what
 * the page finds, and reads them afterwards. Setup hands out the record itself, so the page's
 * edits land where the test looks.
 */
#pragma once

// A recording stream with a bit synchronizer, a Wend and an IRIG reader:
// each device keeps its record in memory and writes its card operations
// into the stream's call list, in order.

#include <atomic>
#include <cstdio>
#include <string>

#include "screens/setup/streamcards/DeviceCards.h"
#include "support/RecordingStreamCards.h"

namespace screens::test {

class RecordingBitsync : public streamcards::BitsyncDevice {
  public:
    // The list is held by reference and must outlive the device.
    explicit RecordingBitsync(std::vector<std::string>& calls) : calls_(calls) {
        setup::SetBitsyncSetupDefaults(4, setup);
        setup::SetBitsyncOptionsDefaults(options);
    }

    setup::BitsyncSetupRecord& Setup() override { return setup; }
    bool HasLinkAnalysis() const override { return options.HasLinkAnalysis != 0; }
    bool HasConfidenceSums() const override { return options.HasConfidenceSums != 0; }
    bool DensityView() const override { return densityView; }
    bool FspOption() const override { return fspOption; }
    bool FspEnabled() const override { return fspEnabled; }
    bool LinkAnalysisReadable() const override { return linkAnalysisReadable; }
    // The call is listed before the failure is decided, so a failed load shows up as well. The
    // text comes from the record passed in, which need not be the device's own. The failure text
    // is written only when loadFails is set.
    bool LoadSetup(const setup::BitsyncSetupRecord& record, std::string& failure) override {
        calls_.push_back("LoadBitsync rate " + std::to_string(record.BitRate) + " ber " +
                         std::to_string(record.BerTestingEnabled) + " forced " +
                         std::to_string(record.KnownErrorMode));
        if (!loadFails) return true;
        failure = "load failed";
        return false;
    }
    bool EnableFspSigQualMode(const std::uint32_t (&mode)[5]) override {
        char text[96];
        // The first three numbers are written in decimal, the last two as eight hex digits. At
        // their largest they make 60 characters, so the buffer does not cut them.
        std::snprintf(text, sizeof text, "EnableFsp %u %u %u %08X %08X", mode[0], mode[1], mode[2],
                      mode[3], mode[4]);
        calls_.push_back(text);
        fspEnabled = true;
        return true;
    }
    bool DisableFspSigQualMode() override {
        calls_.push_back("DisableFsp");
        fspEnabled = false;
        return true;
    }
    bool GetFspCount(std::uint16_t& count) override {
        calls_.push_back("GetFspCount");
        count = fspCount;
        return true;
    }
    // Reads are counted and not listed, so tests that compare the call list are not disturbed by
    // how often a page reads.
    void ReadLinkAnalysis(setup::BitsyncOptionsRecord& out) override {
        ++linkReads;
        out = options;
    }

    setup::BitsyncSetupRecord setup{};
    setup::BitsyncOptionsRecord options{};
    bool densityView = true;
    bool fspOption = true;
    std::atomic<bool> fspEnabled{false};  // set on the page's worker
    bool linkAnalysisReadable = true;
    bool loadFails = false;
    std::uint16_t fspCount = 0;
    // Atomic, so that a test can look at the count while another thread is reading the device.
    std::atomic<int> linkReads{0};

  private:
    std::vector<std::string>& calls_;
};

class RecordingWend : public streamcards::WendDevice {
  public:
    explicit RecordingWend(std::vector<std::string>& calls) : calls_(calls) {
        setup::SetWendSetupDefaults(0, setup);
    }
    setup::WendSetupRecord& Setup() override { return setup; }
    // Unlike the bit synchronizer's load, this takes no record: it lists the rate that the
    // device's own setup holds at the time of the call.
    bool LoadSetup(std::string&) override {
        calls_.push_back("LoadWend rate " + std::to_string(setup.BitRate));
        return true;
    }
    bool SendResetCmd() override {
        calls_.push_back("ResetWend");
        return true;
    }

    setup::WendSetupRecord setup{};

  private:
    std::vector<std::string>& calls_;
};

class RecordingIrig : public streamcards::IrigDevice {
  public:
    explicit RecordingIrig(std::vector<std::string>& calls) : calls_(calls) {
        setup::SetIrigSetupDefaults(setup);
    }
    setup::IrigSetupRecord& Setup() override { return setup; }
    bool LoadSetup(std::string&) override {
        calls_.push_back("LoadIrig");
        return true;
    }
    bool SeedReaderTime(double seconds) override { return Seed("SeedReader ", seconds); }
    bool SeedGeneratorTime(double seconds) override { return Seed("SeedGenerator ", seconds); }

    setup::IrigSetupRecord setup{};

  private:
    // Times are listed with three decimals, so 12.5 seconds for the reader gives SeedReader
    // 12.500.
    bool Seed(const char* what, double seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%.3f", what, seconds);
        calls_.push_back(text);
        return true;
    }
    std::vector<std::string>& calls_;
};

class RecordingDeviceCards : public RecordingStreamCards {
  public:
    // The flags have to agree with the accessors below, which return a device in each of the three
    // cases.
    RecordingDeviceCards() {
        devices.bitsync = true;
        devices.wend = true;
        devices.irig = true;
    }
    streamcards::BitsyncDevice* Bitsync() override { return &bitsync; }
    streamcards::WendDevice* Wend() override { return &wend; }
    streamcards::IrigDevice* Irig() override { return &irig; }

    // The call list belongs to the base class and so exists before these members, whose
    // constructors bind to it.
    RecordingBitsync bitsync{calls};
    RecordingWend wend{calls};
    RecordingIrig irig{calls};
};

}  // namespace screens::test
