#pragma once

// The stream status window (`TMfStatusMainForm`, "Orvane Stream
// Status(es)"): one TMfStatusForm per stream of the card client, three to
// a row. The main window refreshes it with views the update thread computed.

#include <QWidget>
#include <array>
#include <functional>

#include "core/cards/StatusArea.h"
#include "screens/monitor/status/MfStatusUnit.h"
#include "screens/monitor/status/StatusViews.h"

namespace core::cards {
class progcardclass;
}

namespace screens::status {

inline constexpr char kStatusCaption[] = "Orvane Stream Status(es)";

class TMfStatusMainForm : public QWidget {
    Q_OBJECT

  public:
    // Lays the panels out for the card's streams and shows their first
    // views; `resetLostFrames` clears a stream's lost-frame count.
    TMfStatusMainForm(QWidget* owner, core::cards::progcardclass& cards,
                      std::function<void(int)> resetLostFrames);

    // Every panel shows its stream's view.
    void RefreshStreamStatuses(const StatusViews& views);
    void ApplyStreamStatusColors(const StatusColours& colours);
    TMfStatusForm* Panel(int stream) const;

  private:
    void LayoutPanels();

    core::cards::progcardclass& cards_;
    std::function<void(int)> resetLostFrames_;
    std::array<TMfStatusForm*, core::cards::kMaxStreams> panels_{};
};

}  // namespace screens::status
