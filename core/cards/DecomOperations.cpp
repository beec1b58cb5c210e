// The card client's decommutator, simulator, IRIG and Wend operations.

#include <cmath>

#include "core/cards/CardCall.h"
#include "core/cards/IrigAdapter.h"
#include "driver/exports/SimExports.h"

namespace core::cards {
namespace {

// The driver answers a clock read within a second of the last one with a
// refusal; a refusal this soon after a good read is that rule, not a fault.
constexpr auto kClockRefusalWindow = std::chrono::milliseconds(2000);

}  // namespace

// Results go into the stream's live status, or into a local scratch when the stream has no block,
// so the pointers handed to the driver are valid either way. A failed CheckDllCall and a busy card
// both set the two locks to kLockSearch, but busy returns true: true therefore does not prove that
// the driver was asked. On those two paths lockDetail and lockExtra keep their earlier values.
bool progcardclass::GetFrameLockState(int stream) {
    StreamBlock* block = Stream(stream);
    StreamLiveStatus scratch;
    StreamLiveStatus& live = block != nullptr ? block->live : scratch;
    if (!CheckDllCall()) {
        live.majorLock = live.minorLock = kLockSearch;
        return false;
    }
    if (IsBusy()) {
        live.majorLock = live.minorLock = kLockSearch;
        return true;
    }
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    // The driver takes a second-channel flag, not a channel number: channel 1 goes as 1,
    // everything else as 0. Status 0 is the only success.
    return CallSlot(table_.OrvaneDecomGetFrameLockState, card, channel == 1 ? 1 : 0,
                    &live.majorLock, &live.minorLock, &live.lockDetail, &live.lockExtra) == 0;
}

// The three outcomes differ in what value holds: a failed CheckDllCall zeroes it, a busy card
// returns true and leaves it as the caller had it, and otherwise the driver writes it. Callers
// should set it beforehand, since true alone does not mean it is new.
bool progcardclass::GetStatusValue(int stream, std::uint16_t& value) {
    if (!CheckDllCall()) {
        value = 0;
        return false;
    }
    if (IsBusy()) return true;
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomGetStatusValue, card, second, &value);
    });
}

// Derives both rates from the last bit rate. With 1,000,000 bits per second, 1,000 bits per minor
// frame and 10 subframes, the minor rate is 1,000 and the major rate 100. A zero bit rate or frame
// length gives 0.0 for both instead of a division by zero.
void progcardclass::ComputeFrameRates(int stream, StreamBlock& block) {
    StreamLiveStatus& live = block.live;
    live.minorFrameRate = live.bitRate != 0 && live.bitsPerMinorFrame != 0
                              ? static_cast<double>(live.bitRate) / live.bitsPerMinorFrame
                              : 0.0;
    // Depends on the minor rate just stored, so it has to come second. A setup with no subframes
    // gets 0.0.
    live.majorFrameRate =
        block.decom.NumSubframes >= 1 ? live.minorFrameRate / block.decom.NumSubframes : 0.0;
    hooks_->SetMinorFrameRate(stream, live.minorFrameRate);
}

// Reads the clock and keeps the stream's bit rate and frame rates in step with it. A failed
// CheckDllCall or a busy card returns before anything is touched, so the earlier rates stand. A
// refusal by the driver still returns false, even when the bit rate is kept.
bool progcardclass::GetClockCounter(int stream, std::uint32_t& count, std::uint8_t& flag) {
    if (!CheckDllCall()) return false;
    if (IsBusy()) return true;
    StreamBlock* block = Stream(stream);
    const bool read = ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomGetClockCounter, card, second, &count, &flag);
    });
    // Without a block there is nowhere to keep a rate, so only the count, the flag and the result
    // go back.
    if (block == nullptr) return read;
    StreamLiveStatus& live = block->live;
    const auto now = std::chrono::steady_clock::now();
    // A good read at 0 ms followed by a refusal at 1,500 ms keeps the bit rate; a failure at 2,000
    // ms or later clears it, because the comparison is strict. Failures do not move lastClockRead,
    // so repeated refusals cannot stretch the window.
    if (read) {
        live.bitRate = count;
        live.lastClockRead = now;
        // Without this flag, a failure before the first good read would be measured against a time
        // at which nothing was read.
        live.clockReadOnce = true;
    } else if (!(live.clockReadOnce && now - live.lastClockRead < kClockRefusalWindow)) {
        live.bitRate = 0;
    }
    // Runs after failures too, so that a cleared bit rate also brings the frame rates down to 0.
    ComputeFrameRates(stream, *block);
    return read;
}

bool progcardclass::EnableDecomInterrupts(int stream) {
    return ChannelCall(stream, "Enable Decom Interrupts Failed For Card ",
                       [&](std::int32_t card, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomEnableInterrupts, card, second);
                       });
}

bool progcardclass::DisableDecomInterrupts(int stream) {
    return ChannelCall(stream, "Disable Decom Interrupts Failed For Card ",
                       [&](std::int32_t card, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomDisableInterrupts, card, second);
                       });
}

// After a successful dump the reader is still paused, and whoever called must start it again.
// After a refused one it is already running again if it ran before.
bool progcardclass::DumpDecomFrameBuffers(int stream) {
    BusyScope busy(*this);
    // "Restart After Dump" hands the run on.
    return WithReaderPaused(stream, [&] {
        return ChannelCall(stream, "DumpDecomFrameBuffers Failed For Card ",
                           [&](std::int32_t card, std::uint8_t second) {
                               return CallSlot(table_.OrvaneDecomDumpLastFrameBuffers, card,
                                               second);
                           });
    });
}

bool progcardclass::FlushDecomFrameBuffers(int stream) {
    BusyScope busy(*this);
    // The stream's dump windows first, then the driver's buffers. The
    // enable that follows hands the run on; the block the flush discards is
    // then counted missed.
    if (windowHooks_ != nullptr && StreamExists(stream)) windowHooks_->ZeroDumpBuffers(stream);
    // The windows are zeroed by now and stay so even if the driver refuses the flush. As with the
    // dump, success leaves the reader paused.
    return WithReaderPaused(stream, [&] {
        return ChannelCall(stream, "FlushDecomFrameBuffers Failed For Card ",
                           [&](std::int32_t card, std::uint8_t second) {
                               return CallSlot(table_.OrvaneDecomFlushFrameBuffers, card, second);
                           });
    });
}

// A reader copying the buffer while the flush zeroes it (or the dump fills
// it) would hand the zeroes, or a mix, on as a block that its count cannot
// tell apart: the reader stops first, taking every block announced before.
// A refused call changed nothing, and the reader runs again.
bool progcardclass::WithReaderPaused(int stream, const std::function<bool()>& change) {
    // The running state has to be taken before the pause; asked afterwards, it would no longer
    // tell whether there was a reader to bring back.
    const StreamBlock* block = Stream(stream);
    const bool wasRunning = block != nullptr && block->threadRunning;
    PauseStreamThread(stream);
    const bool changed = change();
    // Only a refused change restarts the reader here, and only if it was running on entry, so a
    // stream that was idle is not started by a failed call. After a successful change the restart
    // belongs to the caller's next step.
    if (!changed && wasRunning) HandOverStreamThread(stream);
    return changed;
}

// The driver call carries the card but no channel, so the setting cannot be made for just one of
// the streams that share a card. GetIfBypassDma reads it back on the same terms.
bool progcardclass::SetBypassDma(int stream, bool bypass) {
    BusyScope busy(*this);
    return ChannelCall(
        stream, "Set Bypass Dma Failed For Card ", [&](std::int32_t card, std::uint8_t) {
            return CallSlot(table_.OrvaneSetBypassDma, card, static_cast<char>(bypass ? 1 : 0));
        });
}

bool progcardclass::GetIfBypassDma(int stream, std::uint8_t& bypass) {
    return ChannelCall(stream, "Get If Bypass Dma Failed For Card ",
                       [&](std::int32_t card, std::uint8_t) {
                           return CallSlot(table_.OrvaneGetIfBypassDma, card, &bypass);
                       });
}

// The driver writes straight into the stream's live status, so a stream without a block is turned
// away before the call.
bool progcardclass::GetThreadStats(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return false;
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomGetThreadStats, card, second, &block->live.threadStats);
    });
}

bool progcardclass::CheckCardRouting(int) const { return true; }

// The verdict is the return value; text comes back empty whether or not the setup is accepted. The
// record goes to the driver by address, so a caller that must keep it unchanged should pass a
// copy.
bool progcardclass::ValidateSimSetup(int stream, setup::SimSetupRecord& record, std::string& text) {
    text.clear();
    return ChannelCall(stream, "Validate Sim Setup Params Failed For Card ",
                       [&](std::int32_t card, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomSimValidateSetupParams, card, second,
                                           &record);
                       });
}

// The driver reports an underflow as a status code, which would otherwise pass for a failed call.
// Status 0 gives true with underflow false, kStatusSimUnderflow gives true with underflow true,
// and other codes go on to ChannelCall as errors with underflow false.
bool progcardclass::GetSimUnderflow(int stream, bool& underflow) {
    underflow = false;
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        const std::int32_t status = CallSlot(table_.OrvaneDecomSimGetUnderflow, card, second);
        if (status != driver::kStatusSimUnderflow) return status;
        underflow = true;
        return 0;
    });
}

bool progcardclass::SetSimPremodFilter(int stream, std::int32_t* index) {
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomSimSetPremodFilterSelection, card, second, index);
    });
}

bool progcardclass::SetSimDeviation(int stream, std::int32_t* value) {
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomSimSetDeviation, card, second, value);
    });
}

// The hold flag does not touch the record's bit rate; LoadHeldSetup zeroes that itself. A refused
// record is overwritten with defaults, so pass a copy if the contents matter.
bool progcardclass::LoadSimSetup(int stream, setup::SimSetupRecord& record,
                                 setup::UserDefWaveRecord* waves, bool hold) {
    return ChannelCall(stream, "Load Sim Setup Failed For Card ",
                       [&](std::int32_t card, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomSimLoadSetup2, card, second, &record,
                                           waves, hold ? 1 : 0);
                       });
}

// Zeroing first means a failed call does not hand back the status of an earlier one.
bool progcardclass::GetIrigStatus(int stream, std::int32_t& status) {
    status = 0;
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomIrigGetStatus, card, second, &status);
    });
}

// A failure can leave 0.0, which is also a possible time, so the return value has to be checked.
bool progcardclass::GetIrigNowTime(int stream, double& seconds) {
    seconds = 0.0;
    return ChannelCall(stream, nullptr, [&](std::int32_t card, std::uint8_t second) {
        return CallSlot(table_.OrvaneDecomIrigGetNowTime, card, second, &seconds);
    });
}

// The unnamed flag says whether there is a generator and plays no part in seeding the reader.
// StreamToCard is called only to choose the message: channel 1 is the daughter card, others the
// mother. The driver call uses the card and channel that ChannelCall supplies.
bool progcardclass::SeedIrigTime(int stream, bool, double seconds) {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    return ChannelCall(stream,
                       channel == 1 ? "Seed Irig Time Failed For Daughter Irig Card "
                                    : "Seed Irig Time Failed For Mother Irig Card ",
                       [&](std::int32_t c, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomIrigSeedTime, c, second, seconds);
                       });
}

// Seeding a generator that is not there counts as failure and makes no driver call, whereas
// LoadIrigSetup treats a missing generator as nothing left to do.
bool progcardclass::SeedIrigGenTime(int stream, bool hasGenerator, double seconds) {
    if (!hasGenerator) return false;
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    return ChannelCall(stream,
                       channel == 1 ? "Seed Irig Generator Time Failed For Daughter Irig Card "
                                    : "Seed Irig Generator Time Failed For Mother Irig Card ",
                       [&](std::int32_t c, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomIrigSeedGenTime, c, second, seconds);
                       });
}

// Loads the setup, then the reader's track mode, then the generator's, stopping at the first
// refusal. Nothing is rolled back: false can mean that the setup was accepted and only a track
// mode was not. The modes are read from the record after the driver has had its address, so any
// change made there carries into them.
bool progcardclass::LoadIrigSetup(int stream, bool hasGenerator, setup::IrigSetupRecord& record) {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    const bool daughter = channel == 1;
    if (!ChannelCall(stream,
                     daughter ? "Load Irig Setup Failed For Daughter Irig Card "
                              : "Load Irig Setup Failed For Mother Irig Card ",
                     [&](std::int32_t c, std::uint8_t second) {
                         return CallSlot(table_.OrvaneDecomIrigLoadSetup, c, second, &record);
                     })) {
        return false;
    }
    if (!ChannelCall(stream,
                     daughter ? "Set Irig Trackmode Failed For Daughter Irig Card "
                              : "Set Irig Trackmode Failed For Mother Irig Card ",
                     [&](std::int32_t c, std::uint8_t second) {
                         return CallSlot(table_.OrvaneDecomIrigSetTrackMode, c, second,
                                         record.ReaderTrackMode);
                     })) {
        return false;
    }
    // With a generator three calls must succeed, without one two are enough.
    if (!hasGenerator) return true;
    return ChannelCall(stream,
                       daughter ? "Set Irig Gen Trackmode Failed For Daughter Irig Card "
                                : "Set Irig Gen Trackmode Failed For Mother Irig Card ",
                       [&](std::int32_t c, std::uint8_t second) {
                           return CallSlot(table_.OrvaneDecomIrigSetGenTrackMode, c, second,
                                           record.GeneratorTrackMode);
                       });
}

// The three Wend calls address the card alone; the stream serves only to find it, so streams on
// one card reach the same Wend unit.
bool progcardclass::GetWendStatus(int stream, setup::WendStatusRecord& status) {
    return ChannelCall(stream, "Get Wend Status Failed For Card ",
                       [&](std::int32_t card, std::uint8_t) {
                           return CallSlot(table_.OrvaneGetWendStatus, card, &status);
                       });
}

bool progcardclass::LoadWendSetup(int stream, setup::WendSetupRecord& setup) {
    return ChannelCall(stream, "Load Wend Setup Failed For Card ",
                       [&](std::int32_t card, std::uint8_t) {
                           return CallSlot(table_.OrvaneLoadWendSetup, card, &setup);
                       });
}

bool progcardclass::SendWendResetCmd(int stream) {
    return ChannelCall(stream, "Send Wend Reset Failed For Card ",
                       [&](std::int32_t card, std::uint8_t) {
                           return CallSlot(table_.OrvaneSendWendResetCmd, card);
                       });
}

}  // namespace core::cards
