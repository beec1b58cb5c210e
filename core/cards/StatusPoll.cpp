// The update thread's status poll: lock, clock and device status of every
// stream, turned into the published status values.

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/StatusValues.h"
#include "core/cards/WendAdapter.h"
#include "setup/TimeTag.h"

namespace core::cards {
namespace {

constexpr std::int32_t kIrigNoInput = 3;
constexpr std::int32_t kIrigStalled = 4;
// Each stream's counter runs 0, 1, 2, 3, 0, so GetConfidenceLevel is called on one poll in four,
// starting with the first.
constexpr int kConfidenceEvery = 4;

}  // namespace

// Gathers everything into one StatusInputs before ComputeStatusValues runs, so the published
// values of a stream come from a single pass. Bitsync comes before Wend: a stream holding both has
// only its bitsync polled here.
void progcardclass::PollStream(int stream, StreamBlock& block) {
    StreamLiveStatus& live = block.live;
    GetFrameLockState(stream);
    std::uint32_t count = 0;
    std::uint8_t flag = 0;
    GetClockCounter(stream, count, flag);
    std::uint32_t flag13 = 0;
    std::uint32_t counter = 0;
    std::uint32_t flag14 = 0;
    // The data-ready thread may be writing the copy: its published tag is whole.
    const setup::FrameHeader header = block.copyTimeTag.Header();
    setup::DecodeTimeTag(&header, live.frameTime, flag13, counter, flag14);
    // A minor-frame rate of zero forces both locks back to search. This has to come before the
    // locks are copied into the inputs below, or a stream with no frames could still be published
    // as locked.
    if (live.minorFrameRate == 0.0) live.majorLock = live.minorLock = kLockSearch;
    RefreshStreamSummary(stream);

    StatusInputs in;
    in.active = block.active != 0;
    in.numSubframes = block.decom.NumSubframes;
    in.frameTime = live.frameTime;
    in.bitRate = live.bitRate;
    in.wordAlignment = block.decom.eWordAlignment;

    if (block.bitsync) {
        std::int32_t status = block.bitsync->LastStatus();
        block.bitsync->GetStatus(status);
        in.hasBitsync = true;
        // Taken from the adapter after the call, not from the local variable passed to it.
        in.bitsyncStatus = block.bitsync->LastStatus();
        std::int32_t& cycle = bitsyncPollCounters_[stream];
        if (cycle == 0) {
            setup::BitsyncOptionsRecord options{};
            block.bitsync->GetConfidenceLevel(options);
        }
        cycle = (cycle + 1) % kConfidenceEvery;
        // Runs on every poll, so the three polls without a confidence read publish whatever the
        // adapter's options still hold. Only the low byte is used, which keeps the value within 0
        // to 255.
        in.confidence = block.bitsync->Options().PackedPercentages & 0xFF;
    } else if (block.wend) {
        setup::WendStatusRecord status = block.wend->Status();
        block.wend->GetStatus(status);
        const setup::WendStatusRecord& kept = block.wend->Status();
        in.hasWend = true;
        in.wendSignalPresent = kept.SignalPresent != 0;
        in.wendSignalLocked = kept.SignalLocked != 0;
        in.wendQualityGood = kept.SignalQualityGood != 0;
        in.wendDbm = kept.SignalStrengthDbm;
    }

    if (block.irig) {
        progirigclass& irig = *block.irig;
        // Must be saved before GetNowTime, because the stall test below compares the reader time
        // from before this poll with the one after it.
        const double previous = irig.LastReaderTime();
        double now = 0.0;
        irig.GetNowTime(now);
        std::int32_t status = 0;
        irig.GetStatus(status);
        const setup::IrigSetupRecord& setup = irig.Setup();
        // An external source whose time stands still has stopped.
        if (setup.SourceExternal != 0 && irig.Status() == kIrigNoInput &&
            setup.FlywheelEnabled == 0 && irig.LastReaderTime() == previous) {
            // Written into the adapter itself, so the copy below publishes 4 instead of 3. With
            // flywheel enabled, the status stays 3 even when the time stands still.
            irig.Status() = kIrigStalled;
        }
        in.hasIrig = true;
        in.irigTime = irig.LastReaderTime();
        in.irigStatus = irig.Status();
    }

    if (block.simulator) {
        bool underflow = false;
        block.simulator->GetUnderflow(underflow);
    }

    in.majorLock = live.majorLock;
    in.minorLock = live.minorLock;
    const auto values = ComputeStatusValues(in);
    std::copy(values.begin(), values.end(), live.statusValues);
}

void progcardclass::PollCardStatus() { PollCardStatusThen(true, {}); }

// With poll false, the driver check and the stream reads are skipped and only the callback runs,
// still under the busy turn.
void progcardclass::PollCardStatusThen(bool poll, const std::function<void()>& read) {
    if (poll && !CheckDllCall()) return;
    // Not while a load or apply runs.
    const std::unique_lock<std::mutex> turn = busy_.TryTurn();
    // A busy card is not waited for: this round is dropped, and the callback is dropped with it.
    if (!turn.owns_lock()) return;
    if (poll) {
        for (int stream = 0; stream < kMaxStreams; ++stream) {
            if (StreamBlock* block = Stream(stream)) PollStream(stream, *block);
        }
        // Published once after the loop, so the streams' new values go out together.
        PublishStatusValues();
    }
    // Runs while the turn is still held, so no work that needs the turn can come between the poll
    // and this read.
    if (read) read();
}

}  // namespace core::cards
