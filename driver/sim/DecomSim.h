#pragma once

// The PCM simulator of one decommutator channel: its byte registers (at
// channel x 64 + register in the card's register space), the simulator
// memory behind its ports, the bit-rate oscillator loaded serially, the
// output code, premodulation filter and deviation DAC, and the load of a
// whole simulator setup in the order the card needs.
//
// In simulation (or without a card) nothing is written and register reads
// answer pseudo-random bytes; the setup copy is still kept, since the
// simulated data thread builds its frames from it.
//
// Threads: the caller's thread owns the object. In simulation the channel's
// data thread reads Setup() and UserWaves(); change them only while that
// thread is held.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "driver/card/ChannelUnits.h"
#include "driver/sim/SimFormat.h"
#include "setup/DecomSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace driver {

class decomchannelclass;

// Simulator registers (add channel x 64 for the card's register offset).
inline constexpr int kSimRegIdent = 12;    // read: bit 7 fast simulator
inline constexpr int kSimRegControl = 16;  // write: control; read: status
inline constexpr int kSimRegPort = 17;
inline constexpr int kSimRegAddressLow = 18;  // port 8: the control register number
inline constexpr int kSimRegAddressHigh = 19;
inline constexpr int kSimRegDataLow = 20;
inline constexpr int kSimRegDataHigh = 21;
inline constexpr int kSimRegPremodFilter = 34;
inline constexpr int kSimRegDacCommand = 36;
inline constexpr int kSimRegDeviationLow = 38;
inline constexpr int kSimRegDeviationHigh = 39;

inline constexpr std::uint8_t kSimIdentFast = 0x80;
inline constexpr std::uint8_t kSimControlMemoryWrite = 0x80;
inline constexpr std::uint8_t kSimControlExtClock = 0x04;
inline constexpr std::uint8_t kSimControlCommonValue = 0x01;
inline constexpr std::uint8_t kSimStatusBusy = 0x80;
inline constexpr std::uint8_t kSimStatusUnderflow = 0x08;
inline constexpr std::uint8_t kSimDacLoadCommand = 12;

// Memory ports and the control registers behind port 8.
inline constexpr std::uint8_t kSimPortFormat = 1;
inline constexpr std::uint8_t kSimPortFrameAttributes = 4;
inline constexpr std::uint8_t kSimPortControl = 8;
inline constexpr int kSimPortUnknown = -2;
inline constexpr std::uint8_t kSimCtlFirstFrame = 0;
inline constexpr std::uint8_t kSimCtlMode = 1;
inline constexpr std::uint8_t kSimCtlNco = 2;
inline constexpr std::uint8_t kSimCtlOutputCode = 3;
inline constexpr std::uint8_t kSimCtlOutputSelect = 17;

// Simulator memory map (format port).
inline constexpr std::uint32_t kSimMemUniqueValues = 0x4000;
inline constexpr std::uint32_t kSimMemCommonValue = 0x4007;
inline constexpr std::uint32_t kSimMemSyncPattern = 0x4400;
inline constexpr std::uint32_t kSimMemSfidValues = 0x4800;
inline constexpr std::uint32_t kSimMemWaves = 0x4C00;  // + 1,024 x wave entry + subframe
inline constexpr std::uint32_t kSimMemWordAttributes = 0x8000;

// The bit rate the oscillator is parked at while the memories load.
inline constexpr std::uint32_t kSimLoadBitRate = 1048576;

inline constexpr int kSimPremodFilterSlots = 16;
inline constexpr int kSimDeviationPoints = 46;

// The channel's premodulation filters and deviation calibration, as the
// card's EEPROM gives them.
struct SimCalibration {
    int premodFilterCount = 1;  // 1-16
    std::array<double, kSimPremodFilterSlots> premodFilters{};
    std::array<double, kSimDeviationPoints> deviationInput{};  // rising
    std::array<double, kSimDeviationPoints> deviationDac{};
    double deviationLow = 0;
    double deviationHigh = 0;
};

// Where the channel EEPROM keeps them: the filter count in word 15, the
// filter values in words 16-31, and the 46 calibration pairs (input value,
// DAC value) from word 64 on. The deviation limits are the second and the
// 45th input values (words 66 and 152).
inline constexpr int kEepromPremodCountWord = 15;
inline constexpr int kEepromPremodFirstWord = 16;
inline constexpr int kEepromDeviationFirstWord = 64;
SimCalibration SimCalibrationFromEeprom(std::span<const std::uint16_t> eeprom);

// The oscillator's settings for a bit rate.
struct SimClockSettings {
    double clockRate = 0;
    std::uint8_t prescale = 0;  // 0-3
    std::uint32_t ncoWord = 0;
};
SimClockSettings GetSimClockRatePrescaleNcoRate(bool fast, const setup::SimSetupRecord& record);

// The DAC value for a deviation already within the limits: the calibration
// table's interpolation, rounded.
std::uint16_t SimDeviationDac(const SimCalibration& calibration, double deviation);

// The message a load gives for an output code the simulator cannot send.
inline constexpr const char* kSimOutputCodeFailText = "SIMULATOR PCM OUTPUT FAIL, INVALID CODE";

class decomsimclass : public ChannelUnit {
  public:
    // Reads the identification register (a pseudo-random byte in
    // simulation) and starts from the default setup.
    explicit decomsimclass(const ChannelUnitSite& site);
    ~decomsimclass() override;
    decomsimclass(const decomsimclass&) = delete;
    decomsimclass& operator=(const decomsimclass&) = delete;

    int CardIndex() const { return site_.cardIndex; }
    int Channel() const { return site_.channel; }
    bool IsFast() const { return fast_; }
    // The identification register as read at creation: the firmware version.
    std::uint8_t Identification() const { return identification_; }
    // Writes reach a card: not in simulation and with a bridge.
    bool HasRegisters() const;

    setup::SimSetupRecord& Setup() { return *setup_; }
    const setup::SimSetupRecord& Setup() const { return *setup_; }
    std::span<setup::UserDefWaveRecord, setup::kSimDynamicWords> UserWaves() {
        return std::span<setup::UserDefWaveRecord, setup::kSimDynamicWords>(*userWaves_);
    }
    SimUserWaves UserWaves() const { return SimUserWaves(*userWaves_); }

    // The format fields of the channel's decommutator setup, so that the
    // simulator sends what the decommutator expects.
    void TakeFormatFrom(const setup::DecomSetupRecord& decom);

    void SetCalibration(const SimCalibration& calibration);
    const SimCalibration& Calibration() const { return calibration_; }
    double DeviationApplied() const { return deviationApplied_; }

    // The attach's check of the setup copy: logs "Invalid Simulator Setup -> "
    // and the reason with the card number when it fails, and then puts the
    // reason code into `code` when given.
    bool CheckSetup(std::int32_t cardKind, std::int32_t* code = nullptr);

    // Programs the whole simulator from the setup copy and user waves. False
    // (nothing written after the output code, message set) for an output
    // code the card cannot send; false at once without registers.
    bool SendCompleteSimSetup(std::string& message);
    // Only the words' fixed values.
    bool SendWordValues();
    // The input-routing form of the full setup: the full setup, then the mode
    // register's routing bits and the output selection.
    bool SendCompleteSimSetupRouted(bool outputSelectFlag, int outputType, bool routeFlag,
                                    std::string& message);

    bool SetPremodFilterSelection(int selection);
    // Clamps to the deviation limits and loads the DAC.
    bool SetDeviation(double deviation);
    // Status bit 3; false when it could not be read.
    bool ReadUnderflow(bool& underflow);
    // Control register 16: its last value with bit 4 cleared and bit 0 set.
    bool ResetStartData();
    bool SetOutputSelection(bool flag, int type);
    // Known-error insertion of the BERT generator: mode control bit 1.
    bool SetKnownErrorInsertion(bool on);

    // The last byte written to simulator register n (0-63).
    std::uint8_t Shadow(int n) const;
    int SelectedPort() const { return port_; }

  private:
    bool WriteReg(int n, std::uint8_t value);
    std::uint8_t ReadReg(int n);
    void SelectControl(std::uint8_t control);
    bool MemoryWrite(std::uint8_t port, std::uint32_t address, std::uint16_t value);
    void WaitReady();
    void NcoReset();
    // The oscillator's serial port: data bit 0x80, clock 4, load strobe 2.
    void WriteDataBits(std::initializer_list<std::uint8_t> values);
    // Loads the oscillator serially, then the mode register.
    void SetBitRate(std::uint32_t bitRate);
    void SetModeReg();
    bool SetPcmOutput();
    void SetFirstFrame();
    void SetCommonWordValue();
    void LoadImages(const SimFormatImages& images);
    void SetCommonDataValues();

    ChannelUnitSite site_;
    bool fast_ = false;
    std::uint8_t identification_ = 0;
    int port_ = kSimPortUnknown;
    std::uint8_t prescale_ = 0;  // of the rate last loaded
    std::array<std::uint8_t, 64> shadow_{};
    SimCalibration calibration_;
    double deviationApplied_ = 0;
    std::unique_ptr<setup::SimSetupRecord> setup_;
    std::unique_ptr<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>> userWaves_;
};

// The channel's simulator; null when it has none.
decomsimclass* ChannelSimulator(decomchannelclass& channel);

}  // namespace driver
