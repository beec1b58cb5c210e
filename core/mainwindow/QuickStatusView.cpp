/*
 * Turns a stream's status into the colours, visibility and texts of a StripView. LiveStripView
 * takes typed inputs, while PlaybackStripView first rounds and bounds raw doubles; both then use
 * the same colour tables and leave the frame lamps and the bit rate to ShowBitRate. The view is
 * also an input: its bit-rate text is kept from the call before, so a caller should pass the same
 * view for the same stream each time.
 */
#include "core/mainwindow/QuickStatusView.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "common/TimeText.h"
#include "setup/BitRateText.h"

namespace core::mainwindow {
namespace {

// The status value is the index, so the order matters: 0 is yellow, 1 red, 2 green.
constexpr std::uint32_t kLockColours[] = {kYellow, kRed, kGreen};
constexpr std::uint32_t kBitsyncColours[] = {kBlack, kRed, kGreen, kYellow, kRed, kGrey};
constexpr std::uint32_t kIrigColours[] = {kBlack, kGreen, kGrey, kYellow, kRed, kWhite};

// The server's "no bit synchronizer" status: the shape is hidden.
constexpr std::int64_t kNoBitsyncStatus = 5;
// Enough for every table; larger values are clamped here, then refused by
// the table.
constexpr std::int64_t kIndexLimit = 1 << 20;
// Negative, so it can't be mistaken for a second of the year.
constexpr double kNoIrigTime = -1.0;

template <std::size_t N>
std::uint32_t TableColour(const std::uint32_t (&table)[N], std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(N)) return kBlack;
    return table[index];
}

// 1.8 becomes 2; NaN and values of -1 or less become -1, and 1e9 becomes 1048576, all outside the
// tables and so black.
std::int64_t TableIndex(double value) { return RoundedValue(value, -1, kIndexLimit, -1); }

void CopyText(char (&out)[kStripTextBytes], const char* text) {
    // Cuts the text at 39 characters and always terminates it.
    std::snprintf(out, sizeof(out), "%s", text);
}

}  // namespace

std::uint32_t LockStateColour(std::int64_t index) { return TableColour(kLockColours, index); }
std::uint32_t BitsyncStatusColour(std::int64_t index) {
    return TableColour(kBitsyncColours, index);
}
std::uint32_t IrigStatusColour(std::int64_t index) { return TableColour(kIrigColours, index); }

std::int64_t RoundedValue(double value, std::int64_t low, std::int64_t high,
                          std::int64_t fallback) {
    // Tested first because NaN fails both comparisons below and would reach the conversion.
    if (std::isnan(value)) return fallback;
    // Compared as doubles first: converting a value beyond the integer's
    // range is undefined.
    if (value <= static_cast<double>(low)) return low;
    if (value >= static_cast<double>(high)) return high;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

void ShowBitRate(StripView& view, std::int64_t minorPerMajor, std::int64_t minorLock,
                 std::int64_t majorLock, std::uint32_t bitRate, bool clock) {
    // With one minor frame per major frame the major lamp is hidden.
    view.majorFrame.visible = minorPerMajor >= 2;
    view.minorFrame.visible = true;
    if (clock) {
        view.majorFrame.colour = LockStateColour(majorLock);
        view.minorFrame.colour = LockStateColour(minorLock);
    } else {
        // Without a clock the lock states are ignored: 32 minor frames per major give two black
        // lamps, 1 gives a single silver one.
        view.majorFrame.colour = kBlack;
        // A lone black minor shape would read as a missing one.
        view.minorFrame.colour = view.majorFrame.visible ? kBlack : kSilver;
    }
    // Written again only when the rate changes: a steady stream's refresh
    // allocates nothing.
    if (view.bitRate[0] == '\0' || view.bitRateValue != bitRate) {
        // The empty-text test covers a new view, whose bitRateValue of 0 would otherwise match a
        // rate of 0 and leave the text blank.
        CopyText(view.bitRate, setup::BitRateText(bitRate).c_str());
        view.bitRateValue = bitRate;
    }
}

void LiveStripView(const LiveStripInputs& in, StripView& view) {
    view.bitsync.visible = in.hasBitsync;
    view.bitsync.colour = BitsyncStatusColour(in.bitsyncStatus);
    if (!in.hasBitsync) {
        view.bitsyncHint[0] = '\0';
    } else if (in.hasConfidence) {
        // Fits the 40 bytes even with a ten-digit number: 20 + 10 + 8 characters and the
        // terminator make 39.
        std::snprintf(view.bitsyncHint, sizeof(view.bitsyncHint), "Confidence Level at %u percent",
                      in.confidence);
    } else {
        CopyText(view.bitsyncHint, "Bit Sync Lock");
    }
    ShowBitRate(view, in.minorPerMajor, in.minorLock, in.majorLock, in.bitRate, in.bitRate > 0);
    view.irig.visible = in.hasIrig;
    view.irig.colour = IrigStatusColour(in.irigStatus);
    common::WriteTimeTextMilli(in.hasIrig ? in.irigTime : kNoIrigTime, view.time);
}

void PlaybackStripView(const double (&values)[cards::kStatusFieldCount], std::int32_t minorPerMajor,
                       StripView& view) {
    using namespace cards;
    const std::int64_t bitStatus = TableIndex(values[kStatusBitStatus]);
    // Compared after rounding, so 4.6 hides the lamp just as 5 does.
    view.bitsync.visible = bitStatus != kNoBitsyncStatus;
    view.bitsync.colour = BitsyncStatusColour(bitStatus);
    CopyText(view.bitsyncHint, "Bit Sync Lock");
    // NaN and negative rates become 0, meaning no clock; larger ones stop at 4294967295, so the
    // cast can't overflow.
    const auto bitRate = static_cast<std::uint32_t>(
        RoundedValue(values[kStatusClock], 0, std::numeric_limits<std::uint32_t>::max(), 0));
    ShowBitRate(view, minorPerMajor, TableIndex(values[kStatusMinorFrame]),
                TableIndex(values[kStatusMajorFrame]),
                bitRate, bitRate > 0);
    // Playback always shows this lamp; a status outside the table turns it black.
    view.irig.visible = true;
    view.irig.colour = IrigStatusColour(TableIndex(values[kStatusIrigStatus]));
    common::WriteTimeTextMilli(values[kStatusIrigTime], view.time);
}

}  // namespace core::mainwindow
