/*
 * Serves a stream's setup pages from two sources: the stream's block, read and edited directly,
 * and the card client, called with the stream number for interrupts, loads, frame buffers and
 * files. The constructor finds the block once and wraps the devices present in it. Changes to the
 * decommutator record reach the simulator only through FollowDecomWithSimulator or
 * SetSetupDefaults, so a caller that edits Decom() must ask for the former itself.
 */
#include "screens/setup/streamcards/CardClientStreamCards.h"

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "screens/setup/streamcards/AdapterSimulatorCards.h"

namespace screens::streamcards {
namespace {

// The input source numbers whose bit rate SourceBitRate can take from a device's setup; other
// numbers have no rate here.
constexpr std::uint32_t kSourceBitsync = 4;
constexpr std::uint32_t kSourceSimulator = 5;

}  // namespace

// The block pointer is dereferenced before the body runs, so a stream without a block must be
// ruled out by the caller. Wrappers are made only for devices present now; a device added to the
// block later would show in Devices() but still have no wrapper.
CardClientStreamCards::CardClientStreamCards(core::cards::progcardclass& cards, int stream)
    : cards_(cards), stream_(stream), block_(*cards.Stream(stream)) {
    if (block_.simulator) simulator_ = std::make_unique<AdapterSimulatorCards>(*block_.simulator);
    if (block_.bitsync) bitsync_ = std::make_unique<CardClientBitsync>(*block_.bitsync);
    if (block_.wend) wend_ = std::make_unique<CardClientWend>(*block_.wend);
    if (block_.irig) irig_ = std::make_unique<CardClientIrig>(cards, stream, *block_.irig);
}

StreamDevices CardClientStreamCards::Devices() const {
    StreamDevices devices;
    devices.cardIndex = static_cast<std::int32_t>(block_.cardIndex);
    // The index is checked before it is used on the open record's card table; past the table's
    // end, cardKind keeps the value StreamDevices gave it.
    if (block_.cardIndex < static_cast<std::uint32_t>(driver::kOpenRecordCards)) {
        devices.cardKind = cards_.OpenRecord().Cards[block_.cardIndex].CardKind;
    }
    devices.setupKind = block_.daughterKind;
    devices.daughter = block_.secondChannel != 0;
    devices.simulator = block_.simulator != nullptr;
    devices.wend = block_.wend != nullptr;
    devices.bitsync = block_.bitsync != nullptr;
    devices.tarnCard = cards_.CardHasTarn(devices.cardIndex);
    devices.irig = block_.irig != nullptr;
    // A stream with a nonzero secondChannel uses bit synchronizer channel 2, any other uses
    // channel 1; the same test sets `daughter` above.
    devices.bitsyncChannel = block_.secondChannel != 0 ? 2 : 1;
    return devices;
}

bool CardClientStreamCards::SimulationMode() const { return cards_.SimulateMode(); }

setup::DecomSetupRecord& CardClientStreamCards::Decom() { return block_.decom; }

bool CardClientStreamCards::DisableStreamInterrupts() {
    return cards_.DisableStreamInterrupts(stream_);
}

bool CardClientStreamCards::EnableStreamInterrupts() {
    return cards_.EnableStreamInterrupts(stream_);
}

void CardClientStreamCards::LoadDecomSetupAndStart() { cards_.LoadDecomSetupAndStart(stream_); }

void CardClientStreamCards::UpdateStreamSummary() { cards_.UpdateStreamSummary(stream_); }

bool CardClientStreamCards::FlushDecomFrameBuffers() {
    return cards_.FlushDecomFrameBuffers(stream_);
}

bool CardClientStreamCards::DumpDecomFrameBuffers() {
    return cards_.DumpDecomFrameBuffers(stream_);
}

bool CardClientStreamCards::StreamRunning() const { return block_.threadRunning; }

void CardClientStreamCards::FollowDecomWithSimulator() {
    // TrackDecom is the operator's setting in the simulator's setup: at 0 the simulator keeps its
    // own values and this call does nothing.
    if (block_.simulator && block_.simulator->Setup().TrackDecom != 0) {
        block_.simulator->TrackDecomSetup(block_.decom);
    }
}

// Takes the rate from the setup record, not from a measured signal. For source 4 with a bit
// synchronizer set to 1000000, `bitRate` becomes 1000000 and the result is true. Source 4 without
// a bit synchronizer matches neither test, so the result is false and `bitRate` stays as the
// caller left it.
bool CardClientStreamCards::SourceBitRate(std::uint32_t inputSource, std::int32_t& bitRate) {
    if (inputSource == kSourceBitsync && block_.bitsync) {
        bitRate = static_cast<std::int32_t>(block_.bitsync->Setup().BitRate);
        return true;
    }
    if (inputSource == kSourceSimulator && block_.simulator) {
        bitRate = static_cast<std::int32_t>(block_.simulator->Setup().SimBitRate);
        return true;
    }
    return false;
}

std::int32_t CardClientStreamCards::TarnInputRouting() const {
    return cards_.TarnInputRouting(stream_);
}

void CardClientStreamCards::SetTarnInputRouting(std::int32_t selection) {
    cards_.SetTarnInputRouting(stream_, selection);
}

std::string CardClientStreamCards::SetupFileName() { return cards_.LastSetupFile(stream_); }

// Only records the name; reading or writing the file is left to LoadSetupFile and SaveSetupFile.
void CardClientStreamCards::SetSetupFileName(const std::string& path) {
    cards_.LastSetupFile(stream_) = path;
}

bool CardClientStreamCards::SaveSetupFile(const std::string& path) {
    return cards_.SaveStreamSetupFile(stream_, path);
}

bool CardClientStreamCards::LoadSetupFile(const std::string& path) {
    return cards_.LoadStreamSetupFile(stream_, path);
}

bool CardClientStreamCards::ExportAsciiSetupFile(const std::string& path) {
    return cards_.SaveStreamAsciiSetupFile(stream_, path);
}

bool CardClientStreamCards::ImportAsciiSetupFile(const std::string& path) {
    return cards_.LoadStreamAsciiSetupFile(stream_, path);
}

// Resets the records in memory only; no load is called here, so the caller must run the loads to
// bring the defaults to the card.
void CardClientStreamCards::SetSetupDefaults() {
    setup::SetDecomSetupDefaults(block_.decom);
    if (block_.simulator) {
        core::cards::progsimulatorclass& simulator = *block_.simulator;
        setup::SetSimSetupDefaults(simulator.Setup(), simulator.Waves());
        // Must follow both resets: it passes the new decommutator defaults on, and an earlier call
        // would be overwritten by the simulator's own. Unlike FollowDecomWithSimulator it does not
        // look at TrackDecom.
        simulator.TrackDecomSetup(block_.decom);
    }
    if (block_.irig) setup::SetIrigSetupDefaults(block_.irig->Setup());
    if (block_.bitsync) {
        // The defaults depend on the bit synchronizer's model, so the adapter is asked for it
        // first.
        setup::SetBitsyncSetupDefaults(static_cast<std::uint32_t>(block_.bitsync->Model()),
                                       block_.bitsync->Setup());
    }
    if (block_.wend) setup::SetWendSetupDefaults(0, block_.wend->Setup());
}

}  // namespace screens::streamcards
