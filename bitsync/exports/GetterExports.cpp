// The getters: values cached by the last read or set. Each has its value for
// a channel outside its range and its failure value for a card index outside
// 0-7 or a mutex that cannot be had.
#include <cstring>

#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/protocol/NameTables.h"

using namespace bitsync;

namespace {

// The failure value of the unsigned getters, which have no -1 to give. A channel outside the range
// still answers 0, so a caller can tell a bad channel from a bad card.
constexpr std::uint32_t kNoValue = 0xFFFF;

// Tests run in a fixed order: card, then mutex, then channel. A call wrong in both card and
// channel therefore gives `failure`, not `outside`: TarnGetBitRate(5, 9) is -1, while
// TarnGetBitRate(5, 0) is 0 once the mutex is held. `lastChannel` is inclusive, and no cache entry
// is indexed before the channel has passed.
template <class R, class Read>
R GetChannel(std::int32_t channel, std::int32_t lastChannel, std::int32_t card, R outside,
             R failure, Read&& read) {
    return WithCard(card, failure, [&](CTarnix_Comm& comm) -> R {
        if (!InRange(channel, 0, lastChannel)) return outside;
        // The cast brings cache fields of differing widths to the one type the export returns, so
        // `outside`, `failure` and the value agree.
        return static_cast<R>(read(comm.Channels[channel]));
    });
}

// For values kept once per card. `read` runs with the mutex held and must do any channel test
// itself.
template <class R, class Read>
R GetCard(std::int32_t card, R failure, Read&& read) {
    return WithCard(card, failure, [&](CTarnix_Comm& comm) { return static_cast<R>(read(comm)); });
}

// The feature flags are read from the card once, on first use.
template <class Read>
std::int32_t GetFeature(std::int32_t card, Read&& read) {
    return GetCard(card, std::int32_t{0}, [&](CTarnix_Comm& comm) {
        // The result of ReadFeatures is not looked at: the answer is what the cache then holds.
        // While FeaturesRead stays 0, each call tries the read again, so a getter that goes
        // through here can cost an exchange with the card.
        if (comm.FeaturesRead == 0) comm.ReadFeatures();
        return read(comm);
    });
}

// The cache holds the card's code, while callers work in table rows; PcmRowOfCode turns it back,
// the reverse of PcmCodeOfRow in the setters. The member pointer picks which code is read. A
// channel outside 0-2 answers row 0 without a table lookup.
std::int32_t GetCodeRow(std::int32_t channel, std::int32_t card,
                        std::uint8_t TarnChannelCache::*field) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{-1},
                      [&](const TarnChannelCache& c) { return PcmRowOfCode(c.*field); });
}

// `Flag` is deduced, so flags of different types can share this helper. Failure and a bad channel
// both answer 0, which a caller cannot tell from a flag that is clear.
template <class Flag>
std::int32_t GetStatus(std::int32_t channel, std::int32_t card, Flag TarnStatusFlags::*flag) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{0},
                      [&](const TarnChannelCache& c) { return c.status.*flag; });
}

std::uint64_t SoftBitsValue(const TarnChannelCache& c) {
    std::uint64_t value = 0;
    // The copy takes the first eight bytes in the machine's own order and needs no alignment of
    // the array. On a little-endian machine bytes 01 02 followed by zeros give 0x0201. `softBits`
    // must hold at least eight bytes.
    std::memcpy(&value, c.softBits.data(), sizeof value);
    return value;
}

}  // namespace

extern "C" {

std::int32_t TarnGetBitRate(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{-1},
                      [](const TarnChannelCache& c) { return c.bitRate; });
}

// Without the mutex, as it always ran; a card outside 0-7 answers -1.
std::int32_t TarnGetePCM_InputCode(std::int32_t channel, std::int32_t card) {
    const CTarnix_Comm* comm = CardAt(card);
    if (comm == nullptr) return -1;
    // A channel outside 0-2 answers the row belonging to code 0, looked up in the table, where the
    // two output code getters answer a plain 0.
    return InRange(channel, 0, 2) ? PcmRowOfCode(comm->Channels[channel].inputCode)
                                  : PcmRowOfCode(0);
}

std::int32_t TarnGetPCM_OutputCode(std::int32_t channel, std::int32_t card) {
    return GetCodeRow(channel, card, &TarnChannelCache::outputCode);
}

std::int32_t TarnGetPCM_TapeOutputCode(std::int32_t channel, std::int32_t card) {
    return GetCodeRow(channel, card, &TarnChannelCache::tapeOutputCode);
}

std::int32_t TarnGetPCM_OutClockPhase(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{-1},
                      [](const TarnChannelCache& c) { return c.outClockPhase; });
}

// The tape clock phase has no getter or setter of its own: one stub answers 0.
std::int32_t TarnGetPCM_TapeOutClockPhase(std::int32_t channel, std::int32_t card) {
    // The answer is 0 for a bad channel or card too, since the stub looks at none of its
    // arguments.
    return TarnSetTapeClockPhase(channel, 0, card);
}

std::int32_t TarnGetLoopBandWidth(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{-1},
                      [](const TarnChannelCache& c) { return c.loopBandwidth; });
}

// Channel 2 answers 0 here, although TarnSetBitRateAndBitDM_AndRRC_FilterBeta can store a method
// for it. A 0 may also mean a failed call, as method 0 is a valid setting.
std::int32_t TarnGetBitDecisionMethod(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 1, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.decisionMethod; });
}

std::int32_t TarnGetRRC_FilterBeta(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 1, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.rrcBeta; });
}

// The RRC filter's state as a row: beta 30 is 1, beta 70 is 2; any other
// method or beta is -1 (and method 0 is 0).
std::int32_t TarnGetStateBitDecisionMethod(std::int32_t channel, std::int32_t card) {
    const CTarnix_Comm* comm = CardAt(card);
    if (comm == nullptr) return -1;
    if (!InRange(channel, 0, 1)) return 0;
    const std::uint8_t method = comm->Channels[channel].decisionMethod;
    if (method == 0) return 0;
    if (method != 1) return -1;
    // Only method 1 needs the beta, so only this path waits for the mutex. A mutex that cannot be
    // had gives -1, the same answer as a beta other than 30 or 70.
    return GetChannel(channel, 1, card, std::int32_t{0}, std::int32_t{-1},
                      [](const TarnChannelCache& c) {
                          return c.rrcBeta == 30 ? 1 : c.rrcBeta == 70 ? 2 : -1;
                      });
}

std::int32_t TarnGetInputSelection(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 1, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.inputSelection; });
}

// Past the two channels: the differential impedance row when channel 0 takes
// a differential pair.
std::int32_t TarnGetInputImpedance(std::int32_t channel, std::int32_t card) {
    // GetCard is used in place of GetChannel because a channel past the range has no fixed answer:
    // it depends on channel 0's input, which must be read under the mutex.
    return GetCard(card, std::int32_t{0}, [&](const CTarnix_Comm& comm) -> std::int32_t {
        if (InRange(channel, 0, 1)) return comm.Channels[channel].inputImpedance;
        // Selection 2 is the differential input of TarnSetInputSelection, and 4 is the first of
        // its impedance rows. With channel 0 on selection 2, channel 2 or 7 answers 4; with
        // another selection they answer 0. Negative channels fall through to the 0 below.
        if (channel >= 2) return comm.Channels[0].inputSelection == 2 ? 4 : 0;
        return 0;
    });
}

std::int32_t TarnGetBertPattern(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.bertPattern; });
}

std::int32_t TarnGetRxBertEnable(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.rxBertEnable; });
}

// Channels 0 and 1 only, the same range TarnSetBertForceErrors accepts.
std::int32_t TarnGetBertForceErrors(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 1, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.forceErrors; });
}

// TarnSetBertUserPattern takes any 32-bit pattern, 0xFFFF among them, so that answer alone does
// not prove a failure.
std::uint32_t TarnGetBertUserPattern(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::uint32_t{0}, kNoValue,
                      [](const TarnChannelCache& c) { return c.userPattern; });
}

// The setter admits lengths 1-32, so a length it stored cannot be mistaken for the 0 of a bad
// channel or the 0xFFFF of a failure.
std::uint32_t TarnGetBertUserPatternLength(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::uint32_t{0}, kNoValue,
                      [](const TarnChannelCache& c) { return c.userPatternLength; });
}

// Errors and bits are fetched by two calls, each taking the mutex for itself. A caller working out
// an error rate must keep other threads from refreshing the cache between them. Here -1 means
// failure and 0 may be a real count.
std::int64_t TarnGet_rxBertErrorCount(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int64_t{0}, std::int64_t{-1},
                      [](const TarnChannelCache& c) { return c.rxBertErrorCount; });
}

std::int64_t TarnGet_rxBertBitCount(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int64_t{0}, std::int64_t{-1},
                      [](const TarnChannelCache& c) { return c.rxBertBitCount; });
}

std::int32_t TarnGetThreshold(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::threshold);
}
std::int32_t TarnGetPLL_Lock(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::pllLock);
}
std::int32_t TarnGetSignalQuality(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::signalQuality);
}
std::int32_t TarnGetFSP_Enabled(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::fspEnabled);
}
std::int32_t TarnGetLA_Enabled(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::laEnabled);
}
// A second exported name for the same flag; both must keep giving one answer.
std::int32_t TarnGetGetLA_Enabled(std::int32_t channel, std::int32_t card) {
    return TarnGetLA_Enabled(channel, card);
}
std::int32_t TarnGetLA_Locked(std::int32_t channel, std::int32_t card) {
    return GetStatus(channel, card, &TarnStatusFlags::laLocked);
}

// The flag belongs to the whole card. The channel only decides whether it is shown, so channels 0,
// 1 and 2 answer alike and others answer 0.
std::int32_t TarnGetVoltageBad(std::int32_t channel, std::int32_t card) {
    return GetCard(card, std::int32_t{0}, [&](const CTarnix_Comm& comm) {
        return InRange(channel, 0, 2) ? comm.VoltageBad : 0;
    });
}

double TarnGetEsN0(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, 0.0, 0.0, [](const TarnChannelCache& c) { return c.esN0; });
}

// Failure is -1.0 here but 0.0 in TarnGetEsN0, so only this one lets a caller tell a failed call
// from a reading of zero.
double TarnGetPeakToPeakVoltage(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, 0.0, -1.0,
                      [](const TarnChannelCache& c) { return c.peakToPeakVolts; });
}

std::int32_t TarnGetTransitionDensity(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::int32_t{0}, std::int32_t{0},
                      [](const TarnChannelCache& c) { return c.transitionDensity; });
}

// The return value tells of the card and the mutex, not of the channel. A bad channel writes 0 and
// still returns 1; a bad card or a mutex not had returns 0 and leaves `*softBits` as the caller
// had it.
std::int32_t TarnBorGetSoftBitValues(std::int32_t channel, std::uint64_t* softBits,
                                     std::int32_t card) {
    if (softBits == nullptr) return 0;
    return GetCard(card, std::int32_t{0}, [&](const CTarnix_Comm& comm) {
        *softBits = InRange(channel, 0, 2) ? SoftBitsValue(comm.Channels[channel]) : 0;
        return 1;
    });
}

// The same eight bytes returned directly. A 0 may be the value, a bad channel or a failure; the
// form with the pointer separates failure from the rest.
std::uint64_t TarnGetSoftBitValues(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 2, card, std::uint64_t{0}, std::uint64_t{0}, SoftBitsValue);
}

// Channels 0 and 1 only, matching TarnReadSymbolRate, the call that refreshes the value.
std::uint32_t TarnGetSymbolRate(std::int32_t channel, std::int32_t card) {
    return GetChannel(channel, 1, card, std::uint32_t{0}, kNoValue,
                      [](const TarnChannelCache& c) { return c.symbolRate; });
}

std::uint32_t TarnGetDSP_FW(std::int32_t card) {
    return GetCard(card, kNoValue, [](const CTarnix_Comm& comm) { return comm.DspFirmware; });
}

std::uint32_t TarnGetFPGA_FirmwareVersionDate(std::int32_t card) {
    return GetCard(card, kNoValue, [](const CTarnix_Comm& comm) { return comm.FpgaDate; });
}

std::uint32_t TarnGetFPGA_FW(std::int32_t card) {
    return GetCard(card, kNoValue, [](const CTarnix_Comm& comm) { return comm.FpgaFirmware; });
}

// The combiner setting is kept per card, so the first argument is ignored.
std::int32_t TarnGetEnableCombiner(std::int32_t, std::int32_t card) {
    return GetCard(card, std::int32_t{0},
                   [](const CTarnix_Comm& comm) { return comm.Card.combinerEnable; });
}

// Looks at the mark without causing the read, unlike the feature getters, so it shows whether they
// have already filled the cache.
std::int32_t TarnGetEnabledFeaturesRead(std::int32_t, std::int32_t card) {
    return GetCard(card, std::int32_t{0}, [](const CTarnix_Comm& comm) { return comm.FeaturesRead; });
}

std::uint32_t TarnMaxBitRate(std::int32_t card) {
    // Written out because GetFeature returns a signed value and this rate is unsigned. The
    // features are read first here too, and failure is 0.
    return WithCard(card, std::uint32_t{0}, [](CTarnix_Comm& comm) {
        if (comm.FeaturesRead == 0) comm.ReadFeatures();
        return comm.MaxBitRate;
    });
}

std::int32_t TarnGetBS2Enabled(std::int32_t card) {
    return GetFeature(card, [](const CTarnix_Comm& comm) { return comm.FeatureBs2; });
}

std::int32_t TarnGetCOMB_FeatureEnabled(std::int32_t, std::int32_t card) {
    return GetFeature(card, [](const CTarnix_Comm& comm) { return comm.FeatureComb; });
}

// Channel 1 answers with the card's second flag, the one TarnGetBS2Enabled gives. Every other
// channel, negative ones included, answers with FeatureBs1; no channel is refused.
std::int32_t TarnGetBS1_FeatureEnabled(std::int32_t channel, std::int32_t card) {
    return GetFeature(card, [&](const CTarnix_Comm& comm) {
        return channel == 1 ? comm.FeatureBs2 : comm.FeatureBs1;
    });
}

}  // extern "C"
