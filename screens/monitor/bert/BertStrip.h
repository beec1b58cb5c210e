#pragma once

// The BERT window's strip chart without its window: the ring of the last
// 500 one-second BER readings, the chart's scale (log or linear, minimum at
// the top or the bottom) with its mapping of a value to an image row and
// back, and the labels.

#include <array>
#include <cstdint>
#include <string>

namespace screens::bert {

inline constexpr int kStripSamples = 500;
inline constexpr std::int32_t kStripCountLimit = 32767;
// The lowest value the log scale shows: a minimum of 0 stands for it, and
// a reading of 0 (no errors) is drawn there.
inline constexpr double kLogLowLimit = 1e-10;
// Rows between the image's edges and the plot.
inline constexpr int kStripMargin = 5;

class StripRing {
  public:
    void Add(double value);
    void Clear();
    // The `i`-th sample, oldest first (0 .. 499): the slot at the write index
    // is the oldest.
    double Sample(int i) const;
    int WriteIndex() const { return writeIndex_; }
    std::int32_t Count() const { return count_; }
    // Samples a redraw shows: the newest, at most 500.
    int Shown() const { return count_ < kStripSamples ? count_ : kStripSamples; }

  private:
    std::array<double, kStripSamples> values_{};
    int writeIndex_ = 0;
    std::int32_t count_ = 0;
};

struct StripScale {
    double maxValue = 0.5;
    double minValue = 0.0;
    bool doLog = true;
    bool yMinTop = false;
    int panelHeight = 0;

    int PlotHeight() const { return panelHeight - 2 * kStripMargin; }
    int BottomRow() const { return panelHeight - kStripMargin; }
    // The image row of a value, always inside the plot: a value beyond the
    // range (0 on the log scale included, which stands for 1e-10) is drawn
    // at the range's edge.
    int Row(double value) const;
    // The value a row stands for (the pointer label).
    double ValueAt(int row) const;
    // The rows of the ten horizontal grid lines; -1 for one outside the plot.
    std::array<int, 10> GridRows() const;
    // The labels at the top and the bottom of the chart.
    std::string TopLabel() const;
    std::string BottomLabel() const;

  private:
    // Plot rows from the minimum's edge, not held to the plot.
    double Offset(double value) const;
    int RowOfOffset(double offset) const;
};

// The x of the `i`-th shown sample (oldest first) when `shown` are shown:
// the newest is at 500.
inline int StripX(int i, int shown) { return kStripSamples - shown + 1 + i; }

// The pointer label's text for a value (exponent notation 5, 4).
std::string PointerText(double value);

}  // namespace screens::bert
