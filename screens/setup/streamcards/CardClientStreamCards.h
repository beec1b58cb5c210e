/*
 * Declares the object through which setup pages reach one stream: its records, card operations,
 * setup files and devices. It borrows the card client and the stream's block but owns the device
 * wrappers, which in turn refer to adapters in that block. The client, block and adapters must
 * therefore outlive it, and pointers to the wrappers end with it.
 */
#pragma once

// A stream's setup operations over the program's card client.

#include <memory>

#include "screens/setup/streamcards/SimulatorCards.h"
#include "screens/setup/streamcards/CardClientDevices.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace core::cards {
class progcardclass;
struct StreamBlock;
}  // namespace core::cards

namespace screens::streamcards {

class CardClientStreamCards : public StreamCards {
  public:
    // The stream must have a block.
    CardClientStreamCards(core::cards::progcardclass& cards, int stream);

    int Stream() const override { return stream_; }
    StreamDevices Devices() const override;
    bool SimulationMode() const override;
    setup::DecomSetupRecord& Decom() override;

    bool DisableStreamInterrupts() override;
    bool EnableStreamInterrupts() override;
    void LoadDecomSetupAndStart() override;
    void UpdateStreamSummary() override;
    bool FlushDecomFrameBuffers() override;
    bool DumpDecomFrameBuffers() override;
    bool StreamRunning() const override;

    void FollowDecomWithSimulator() override;
    bool SourceBitRate(std::uint32_t inputSource, std::int32_t& bitRate) override;
    std::int32_t TarnInputRouting() const override;
    void SetTarnInputRouting(std::int32_t selection) override;

    std::string SetupFileName() override;
    void SetSetupFileName(const std::string& path) override;
    bool SaveSetupFile(const std::string& path) override;
    bool LoadSetupFile(const std::string& path) override;
    bool ExportAsciiSetupFile(const std::string& path) override;
    bool ImportAsciiSetupFile(const std::string& path) override;

    void SetSetupDefaults() override;
    // Null when the stream had no simulator at construction, as with the three device getters
    // below; callers must test before use. The object keeps ownership.
    SimulatorCards* Simulator() override { return simulator_.get(); }

    BitsyncDevice* Bitsync() override { return bitsync_.get(); }
    WendDevice* Wend() override { return wend_.get(); }
    IrigDevice* Irig() override { return irig_.get(); }

    core::cards::progcardclass& Cards() const { return cards_; }

  private:
    core::cards::progcardclass& cards_;
    int stream_;
    // Bound once from the stream number, so the object stays with this block for life; edits
    // through Decom() change the block itself.
    core::cards::StreamBlock& block_;
    // Held by its interface, so this header need not include the adapter version; the interface's
    // virtual destructor makes deleting it this way correct.
    std::unique_ptr<SimulatorCards> simulator_;
    std::unique_ptr<CardClientBitsync> bitsync_;
    std::unique_ptr<CardClientWend> wend_;
    std::unique_ptr<CardClientIrig> irig_;
};

}  // namespace screens::streamcards
