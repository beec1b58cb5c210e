#include "core/cards/StatusValues.h"

#include "core/cards/StreamBlock.h"

namespace core::cards {
namespace {

constexpr double kDataValid = 3.0;
constexpr double kNoBitsyncStatus = 5.0;
constexpr double kNoIrigStatus = 4.0;

double WendBitStatus(const StatusInputs& in) {
    if (!in.wendSignalPresent) return 0.0;
    return in.wendSignalLocked ? 2.0 : 1.0;
}

}  // namespace

std::array<double, kStatusFieldCount> ComputeStatusValues(const StatusInputs& in) {
    // A stream without subframes is locked on its minor frame alone.
    const bool locked = in.numSubframes < 2
                            ? in.minorLock == kLockLocked
                            : in.minorLock == kLockLocked && in.majorLock == kLockLocked;
    // Stays 5 when the stream has neither device; a bitsync takes precedence over a Wend.
    double bitStatus = kNoBitsyncStatus;
    if (in.hasBitsync) {
        bitStatus = in.bitsyncStatus;
    } else if (in.hasWend) {
        bitStatus = WendBitStatus(in);
    }
    // Order is the layout readers index by. An active stream with minor lock 2 and major lock 1
    // gives 3 first when it has one subframe, but 0 when it has four.
    return {
        in.active && locked ? kDataValid : 0.0,
        static_cast<double>(in.majorLock),
        static_cast<double>(in.minorLock),
        in.frameTime,
        static_cast<double>(in.bitRate),
        static_cast<double>(in.wordAlignment),
        in.hasIrig ? in.irigTime : 0.0,
        bitStatus,
        in.hasBitsync ? static_cast<double>(in.confidence) : 0.0,
        in.hasIrig ? static_cast<double>(in.irigStatus) : kNoIrigStatus,
        in.hasWend && !in.hasBitsync ? in.wendDbm : 0.0,
        in.hasWend && !in.hasBitsync && in.wendQualityGood ? 1.0 : 0.0,
    };
}

}  // namespace core::cards
