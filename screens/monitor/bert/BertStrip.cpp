/*
 * Keeps the strip chart's readings in a ring and converts between values, plot offsets and image
 * rows. Add overwrites the oldest slot, and Sample reads back from there. Row turns a value into
 * an offset from the minimum's edge, holds it to the plot and then orients it, while ValueAt goes
 * the other way for the pointer. Both treat a log limit of 0 or less as kLogLowLimit.
 */
#include "screens/monitor/bert/BertStrip.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "screens/monitor/bert/BertRules.h"

namespace screens::bert {

void StripRing::Add(double value) {
    values_[static_cast<std::size_t>(writeIndex_)] = value;
    if (++writeIndex_ >= kStripSamples) writeIndex_ = 0;
    // Counting stops at the limit so the number cannot overflow; the ring itself goes on taking
    // samples.
    if (count_ < kStripCountLimit) ++count_;
}

void StripRing::Clear() {
    values_.fill(0.0);
    writeIndex_ = 0;
    count_ = 0;
}

double StripRing::Sample(int i) const {
    // Until the ring is full, the oldest slots still hold 0.0, so callers skip them with Shown().
    // `i` must not be negative.
    return values_[static_cast<std::size_t>((writeIndex_ + i) % kStripSamples)];
}

namespace {

double LogLow(double minValue) { return minValue > 0.0 ? minValue : kLogLowLimit; }

}  // namespace

// On a log scale from 0 to 1 with 190 plot rows, low is -10 and range is 10, so 1e-5 gives 5 * 190
// / 10 = 95. An empty or non-finite range gives 0, which avoids a division by zero.
double StripScale::Offset(double value) const {
    const double h = PlotHeight();
    if (doLog) {
        const double low = std::log10(LogLow(minValue));
        const double range = std::log10(maxValue > 0.0 ? maxValue : kLogLowLimit) - low;
        if (range == 0.0 || !std::isfinite(range)) return 0.0;
        // No errors (or no reading) has no logarithm: it stands at the low limit.
        const double shown = std::isfinite(value) && value > kLogLowLimit ? value : kLogLowLimit;
        return (std::log10(shown) - low) * h / range;
    }
    const double range = maxValue - minValue;
    if (range == 0.0 || !std::isfinite(range) || !std::isfinite(value)) return 0.0;
    return (value - minValue) * h / range;
}

int StripScale::RowOfOffset(double offset) const {
    const int rounded = static_cast<int>(std::lround(offset));
    return yMinTop ? kStripMargin + rounded : BottomRow() - rounded;
}

int StripScale::Row(double value) const {
    // The height is kept from going below 0 so that clamp's bounds stay in order.
    const double held =
        std::clamp(Offset(value), 0.0, static_cast<double>(std::max(PlotHeight(), 0)));
    return RowOfOffset(held);
}

double StripScale::ValueAt(int row) const {
    const double h = PlotHeight();
    const double offset = yMinTop ? row - kStripMargin : BottomRow() - row;
    // Without plot rows there is nothing to divide by, so the minimum is returned.
    if (h <= 0) return minValue;
    if (doLog) {
        const double low = std::log10(LogLow(minValue));
        const double range = std::log10(maxValue > 0.0 ? maxValue : kLogLowLimit) - low;
        return std::pow(10.0, low + offset * range / h);
    }
    return minValue + offset * (maxValue - minValue) / h;
}

std::array<int, 10> StripScale::GridRows() const {
    std::array<int, 10> rows{};
    for (int i = 0; i < 10; ++i) {
        if (!doLog) {
            rows[static_cast<std::size_t>(i)] = (i + 1) * (PlotHeight() / 10);
            continue;
        }
        // 1e-9 ... 1e0, where they fall inside the plot.
        const double offset = Offset(std::pow(10.0, i - 9));
        // The half row of tolerance keeps a line that rounds onto the plot's edge.
        const bool inside = offset >= -0.5 && offset <= PlotHeight() + 0.5;
        rows[static_cast<std::size_t>(i)] = inside ? RowOfOffset(offset) : -1;
    }
    return rows;
}

std::string StripScale::TopLabel() const { return BerText(yMinTop ? minValue : maxValue); }

std::string StripScale::BottomLabel() const { return BerText(yMinTop ? maxValue : minValue); }

std::string PointerText(double value) { return common::FloatToSciText(5, 4, value); }

}  // namespace screens::bert
