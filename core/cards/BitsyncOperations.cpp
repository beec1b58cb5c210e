// The card client's bit-synchronizer operations: the driver's pair of
// exports per operation (the ...Ch2 twin for a daughter stream), and the
// Tarn's status and setup through the bit-sync library.

#include <cstring>
#include <string_view>

#include "common/NumberScan.h"
#include "common/NumberText.h"
#include "common/ProgramLog.h"
#include "core/cards/CardCall.h"
#include "setup/ApiErrorText.h"
#include "setup/CodeNames.h"

namespace core::cards {
namespace {

// The driver writes at most 16 bytes of text with its zero; the buffer is
// larger and is terminated at its end whatever comes back.
constexpr std::size_t kBitsyncTextBytes = 64;
// One more than the driver's 16 bytes of text, so with nothing written the buffer reads as 17
// blanks closed by the zero at index 17.
constexpr std::size_t kBitsyncTextBlanks = 17;

// Holds the text one driver call writes and turns it into a number. It starts out blank, so a call
// that succeeds without writing anything still gives text that can be trimmed.
struct BitsyncText {
    BitsyncText() {
        // The zeros must go in before the blanks; the other way round they would wipe the blanks
        // out again.
        std::memset(bytes, 0, sizeof(bytes));
        std::memset(bytes, ' ', kBitsyncTextBlanks);
    }
    // The value the text gives, 0 when it is no number.
    double Value() {
        // string_view looks for the closing zero by itself. Without this one, a buffer filled to
        // its last byte would be read past its end.
        bytes[sizeof(bytes) - 1] = '\0';
        std::string_view text(bytes);
        while (!text.empty() && common::IsCBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && common::IsCBlank(text.back())) text.remove_suffix(1);
        // The blanks are trimmed by now, so " 12.5 " is parsed as "12.5" and gives 12.5. A refused
        // text gives 0, which the caller cannot tell from a measured 0.
        double value = 0.0;
        return common::TextToDouble(text, value) ? value : 0.0;
    }
    char bytes[kBitsyncTextBytes];
};

}  // namespace

// Raises the record's loop bandwidth to the least value for its bit rate and input code, and does
// not lower it: with a least of 3, a 1 becomes 3 and a 5 stays 5. Records of model 2 or 6 pass
// unchanged. The record is changed in place, so a caller that must keep the original passes a
// copy.
void progcardclass::FixLoopBandwidth(setup::BitsyncSetupRecord& record) const {
    if (record.Model == 2 || record.Model == 6) return;
    const std::int32_t least = setup::LoopBandwidthForBitRate(record.BitRate, record.InputCode);
    if (record.LoopBandwidth < least) record.LoopBandwidth = least;
}

// Grades the channel from its Es/N0 and PLL lock: 0 below -9, 2 when locked and above 5, otherwise
// 1. A reading of 7 gives 2 with lock and 1 without. Both limits are strict, so exactly 5 or
// exactly -9 gives 1. The Tarn calls take the channel before the card, the reverse of this
// method's own parameters.
std::int32_t progcardclass::TarnBitsyncStatus(int stream, std::int32_t card, std::int32_t channel) {
    CallTarn(tarnTable_.TarnReadGeneralStatus, channel, card);
    std::int32_t status = 1;
    // This test comes first, so a very low Es/N0 gives 0 whatever the PLL lock says.
    if (CallTarn(tarnTable_.TarnGetEsN0, channel, card) < -9.0) {
        status = 0;
    } else if (CallTarn(tarnTable_.TarnGetPLL_Lock, channel, card) != 0 &&
               CallTarn(tarnTable_.TarnGetEsN0, channel, card) > 5.0) {
        status = 2;
    }
    // The array has kMaxStreams entries; a stream outside it still gets its status returned, but
    // LastTarnStatus will give 0 for it.
    if (stream >= 0 && stream < kMaxStreams) lastTarnStatus_[stream] = status;
    return status;
}

// Takes the status from the Tarn where the card has one, otherwise from the driver. The guard and
// the mapping run here, ahead of ChannelCall's own, because the card index is needed to choose
// between the two. On the Tarn path the result is true for every grade, 0 included.
bool progcardclass::GetBitsyncStatus(int stream, std::int32_t& status) {
    // Cleared before the guard, so a refused call leaves 0 rather than the caller's old value.
    status = 0;
    if (!CheckDllCall()) return false;
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    if (CardHasTarn(card)) {
        status = TarnBitsyncStatus(stream, card, channel);
        return true;
    }
    // The null text means a non-zero driver status writes no failure line; the false result is the
    // caller's sign of it.
    return ChannelCall(stream, nullptr, [&](std::int32_t c, std::uint8_t second) {
        return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncStatus, second), c, &status);
    });
}

// Sends the setup to the Tarn or to the driver. It does not use ChannelCall, since its failure
// line carries the driver's error text and a number built from status, card and channel. A Tarn
// gets the record as given, without the widened bandwidth.
bool progcardclass::LoadBitsyncSetup(int stream, const setup::BitsyncSetupRecord& record) {
    if (!CheckDllCall()) return false;
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    if (CardHasTarn(card)) return LoadTarnBitsyncSetup(card, channel, record);
    // The bandwidth is widened for the card only; the operator's record keeps its own.
    setup::BitsyncSetupRecord sent = record;
    FixLoopBandwidth(sent);
    const std::int32_t status =
        CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneLoadBitsyncSetup, channel == 1), card, &sent);
    if (status == 0) return true;
    // The number packs three values: status 5 on card index 1, channel 1 gives 500 + 20 + 1 = 521.
    // The card index is at most 8, even for a stream past the last, so card + 1 stays one digit.
    common::LogInfo("Load Bitsync Failed For Card: " + std::string(setup::ApiErrorText(status)),
                    status * 100 + (card + 1) * 10 + channel, false);
    return false;
}

// The driver writes into a local, and the options change after a successful call, so a failure
// keeps the rate shown before. The lambda may hold the local by reference because ChannelCall runs
// it before returning.
bool progcardclass::GetBitsyncProgrammedBitRate(int stream, setup::BitsyncOptionsRecord& options) {
    std::uint32_t rate = 0;
    const bool done = ChannelCall(
        stream, "Get Bitsync Prn Bit Rate Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncProgrammedBitRate, second),
                            c, &rate);
        });
    // The driver's rate is unsigned; one above 2147483647 would turn negative here.
    if (done) options.BitRate = static_cast<std::int32_t>(rate);
    return done;
}

// Fails without a log line of its own, like the driver path of GetBitsyncStatus. The driver writes
// straight into the packed field, which is stored here without being taken apart.
bool progcardclass::GetBitsyncConfidenceLevel(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(stream, nullptr, [&](std::int32_t c, std::uint8_t second) {
        return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncConfidenceLevel, second), c,
                        &options.PackedPercentages);
    });
}

// The four flags are written in place, with no local copy between; after a false result their
// contents are whatever the driver left there.
bool progcardclass::GetBitsyncOperationalStatus(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(
        stream, "Get Bitsync Operational Status Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitSyncOperationalStatus, second),
                            c, &options.InputSignalAboveThreshold, &options.PllLocked,
                            &options.InputQualityAboveThreshold, &options.OperationalStatus4);
        });
}

// The order of the three pointers is the driver's argument order; swapping two of the same type
// would compile and mix up the flags.
bool progcardclass::GetLinkAnalysisStatus(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(
        stream, "Get Bitsync LinkAnalysis Operational Status Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(
                ORVANE_BITSYNC_ENTRY(table_, OrvaneGetLinkAnalysisOperationalStatus, second), c,
                &options.PrnCorrelatorNotLocked, &options.PrnCorrelatorSyncLost,
                &options.ErrorCountOverflow);
        });
}

// One call fills five fields of the options, so they come from the same request.
bool progcardclass::GetBitsyncBIT(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(
        stream, "Get Bitsync BIT Failed For Card ", [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncBIT, second), c,
                            &options.BuiltInTestFlags, &options.CommunicationFlags,
                            &options.SoftwareVersion, &options.PcmGeneratorFlags,
                            &options.PowerMonitorFlags);
        });
}

// Bits and errors come from two separate calls, this one and GetLinkAnalysisErrorCount, so a ratio
// of the two spans slightly different moments.
bool progcardclass::GetLinkAnalysisBitCount(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(
        stream, "Get Bitsync LinkAnalysis Bit Count Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(
                ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncLinkAnalysisBitCount, second), c,
                &options.BitCount);
        });
}

bool progcardclass::GetLinkAnalysisErrorCount(int stream, setup::BitsyncOptionsRecord& options) {
    return ChannelCall(
        stream, "Get Bitsync Link Analysis Error Count Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(
                ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncLinkAnalysisErrorCount, second), c,
                &options.ErrorCount);
        });
}

// The driver gives this value as text, which goes through BitsyncText. Any exception on the way,
// such as one from a failed allocation, is logged and returned as false, so it does not reach the
// caller.
bool progcardclass::GetOffsetFrequency(int stream, setup::BitsyncOptionsRecord& options) {
    try {
        BitsyncText text;
        const bool done = ChannelCall(
            stream, "Get Bitsync Offset Frequency Failed For Card ",
            [&](std::int32_t c, std::uint8_t second) {
                return CallSlot(
                    ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncOffsetFrequency, second), c,
                    text.bytes);
            });
        // Parsed after success alone: a failed call keeps the last offset, whereas a successful
        // one with unreadable text stores 0.
        if (done) options.OffsetFrequencyHz = text.Value();
        return done;
    } catch (...) {
        common::LogInfo("mfclassunit.GetGetOffsetFrequency  failed", 0, false);
        return false;
    }
}

// Works like GetOffsetFrequency, with three state bytes beside the text. Voltage and state are
// stored together or not at all, so the options don't pair a new voltage with an old state.
bool progcardclass::GetSignalVoltage(int stream, setup::BitsyncOptionsRecord& options) {
    try {
        BitsyncText text;
        std::uint8_t state[3] = {};
        const bool done = ChannelCall(
            stream, "Get Bitsync Signal Voltage Failed For Card ",
            [&](std::int32_t c, std::uint8_t second) {
                return CallSlot(
                    ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncSignalVoltageWStatus, second), c,
                    text.bytes, &state[0], &state[1], &state[2]);
            });
        if (done) {
            options.SignalVoltage = text.Value();
            // The size is that of the local array, 3 bytes, so SignalVoltageState must hold at
            // least as many.
            std::memcpy(options.SignalVoltageState, state, sizeof(state));
        }
        return done;
    } catch (...) {
        common::LogInfo("mfclassunit.GetSignalVoltage  failed", 0, false);
        return false;
    }
}

// The same path as GetOffsetFrequency: text in, number out, and the old estimate kept when the
// call fails.
bool progcardclass::GetEstimatedEsNo(int stream, setup::BitsyncOptionsRecord& options) {
    try {
        BitsyncText text;
        const bool done = ChannelCall(
            stream, "Get Bitsync Estimated EsNo Failed For Card ",
            [&](std::int32_t c, std::uint8_t second) {
                return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBitsyncEstimatedEsNo, second),
                                c, text.bytes);
            });
        if (done) options.EstimatedEsNoDb = text.Value();
        return done;
    } catch (...) {
        common::LogInfo("mfclassunit.GetEstimatedEsNo  failed", 0, false);
        return false;
    }
}

// The driver writes directly into the caller's byte, so the caller should set it beforehand if it
// reads it after a false result.
bool progcardclass::GetFspOption(int stream, std::uint8_t& option) {
    return ChannelCall(stream, "Get Bitsync FSP Mode Option Failed For Card ",
                       [&](std::int32_t c, std::uint8_t second) {
                           return CallSlot(
                               ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBsEnableFspOption, second), c,
                               &option);
                       });
}

// Taking the array by reference fixes its length at five, so a shorter one does not compile. The
// driver wants the values as five separate arguments, in array order.
bool progcardclass::EnableFspSigQualMode(int stream, const std::uint32_t (&mode)[5]) {
    return ChannelCall(stream, "Enable Bitsync FSP Mode Failed For Card ",
                       [&](std::int32_t c, std::uint8_t second) {
                           return CallSlot(
                               ORVANE_BITSYNC_ENTRY(table_, OrvaneEnableBsFspSigQualMode, second),
                               c, mode[0], mode[1], mode[2], mode[3], mode[4]);
                       });
}

bool progcardclass::DisableFspSigQualMode(int stream) {
    return ChannelCall(
        stream, "Disable Bitsync FSP Mode Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneDisableBsFspSigQualMode, second), c);
        });
}

// The count is 16 bits wide, as the driver's pointer argument requires; a wider variable has to be
// converted by the caller.
bool progcardclass::GetFspCount(int stream, std::uint16_t& count) {
    return ChannelCall(
        stream, "Get Bitsync FSP Mode Fsp Count Failed For Card ",
        [&](std::int32_t c, std::uint8_t second) {
            return CallSlot(ORVANE_BITSYNC_ENTRY(table_, OrvaneGetBsFspCount, second), c, &count);
        });
}

}  // namespace core::cards
