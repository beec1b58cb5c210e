#pragma once

// What a stream's setup window and its pages do to the stream: its records,
// its devices, the card operations and the setup files. The program's is the
// card client's (CardClientStreamCards); tests record the calls.

#include <cstdint>
#include <string>

#include "setup/DecomSetupRecord.h"

namespace screens::streamcards {
class SimulatorCards;
}

namespace screens::streamcards {

class BitsyncDevice;
class WendDevice;
class IrigDevice;

// The devices of a stream and where it sits on the cards.
struct StreamDevices {
    std::int32_t cardIndex = 0;
    std::int32_t cardKind = 0;
    // The kind whose limits the card holds the stream's decommutator setups
    // to (its channel's daughter device, as the driver checks a load).
    std::int32_t setupKind = 0;
    bool daughter = false;  // the card's second decommutator channel
    bool simulator = false;
    bool wend = false;
    bool bitsync = false;
    bool tarnCard = false;  // the card carries the dual Tarn bit synchronizer
    bool irig = false;
    int bitsyncChannel = 1;  // 1 or 2
};

class StreamCards {
  public:
    virtual ~StreamCards() = default;

    virtual int Stream() const = 0;
    virtual StreamDevices Devices() const = 0;
    virtual bool SimulationMode() const = 0;
    virtual setup::DecomSetupRecord& Decom() = 0;

    // The card operations.
    virtual bool DisableStreamInterrupts() = 0;
    virtual bool EnableStreamInterrupts() = 0;
    virtual void LoadDecomSetupAndStart() = 0;
    virtual void UpdateStreamSummary() = 0;
    virtual bool FlushDecomFrameBuffers() = 0;
    virtual bool DumpDecomFrameBuffers() = 0;
    // The stream's reader runs: its interrupts are enabled.
    virtual bool StreamRunning() const = 0;

    // The simulator takes the decommutator's frame format when it is set to
    // follow it; nothing without a simulator.
    virtual void FollowDecomWithSimulator() = 0;
    // The bit rate of an input source that has one of its own (the bit
    // synchronizer's for 4, the simulator's for 5); false for the others.
    virtual bool SourceBitRate(std::uint32_t inputSource, std::int32_t& bitRate) = 0;
    virtual std::int32_t TarnInputRouting() const = 0;
    virtual void SetTarnInputRouting(std::int32_t selection) = 0;

    // The stream's setup file (a full path; empty for none) and the files.
    // A load takes the file only when it reads whole and changes nothing
    // otherwise.
    virtual std::string SetupFileName() = 0;
    virtual void SetSetupFileName(const std::string& path) = 0;
    virtual bool SaveSetupFile(const std::string& path) = 0;
    virtual bool LoadSetupFile(const std::string& path) = 0;
    virtual bool ExportAsciiSetupFile(const std::string& path) = 0;
    virtual bool ImportAsciiSetupFile(const std::string& path) = 0;

    // Every record of the stream to its defaults, the simulator following
    // the decommutator; the card is not touched.
    virtual void SetSetupDefaults() = 0;

    // The stream's PCM simulator; none when the stream has no simulator.
    virtual SimulatorCards* Simulator() { return nullptr; }
    // The stream's daughter devices for their pages (DeviceCards.h); null
    // when the stream has none.
    virtual BitsyncDevice* Bitsync() { return nullptr; }
    virtual WendDevice* Wend() { return nullptr; }
    virtual IrigDevice* Irig() { return nullptr; }
};

}  // namespace screens::streamcards
