#include "core/mainwindow/MenuState.h"

#include "core/app/ControllerCommand.h"
#include "core/mainwindow/QuickStatusView.h"

namespace core::mainwindow {
namespace {

// The open record's first word on a card that can run the BERT.
constexpr std::int32_t kBertCardWord = 2;

}  // namespace

MenuState MenuStateRules::Compute(const MenuStateInputs& in) {
    MenuState out;
    const bool haveStreams = in.streamCount > 0;
    out.aboutVisible = !in.underServer;
    out.flashLedsEnabled = out.startAllEnabled = out.stopAllEnabled = !in.playback;

    const bool live = !in.playback && haveStreams;
    out.liveMenusEnabled = live;
    out.openArchiveEnabled = live && !in.archiveOpen;
    out.closeArchiveEnabled = live && in.archiveOpen;
    out.archiveRawDataEnabled = live && in.archiveOpen;
    // An archive stopped by a failed write is not shown as archiving: the
    // item is clear (a click turns archiving on again) and the lamp stays
    // yellow instead of blinking.
    const bool stopped = in.archiving && in.archiveStopped;
    out.archiveRawDataChecked = in.archiving && !stopped;
    out.archiveShapeVisible = in.archiveOpen;
    if (in.archiveOpen && stopped) {
        out.archiveShapeColour = kYellow;
    } else if (in.archiveOpen && in.archiving) {
        blinkPhase_ = !blinkPhase_;
        out.archiveShapeColour = blinkPhase_ ? kGreen : kDarkGreen;
    } else {
        out.archiveShapeColour = kRed;
    }

    out.bertVisible = in.openRecordFirstWord == kBertCardWord && haveStreams && !in.playback &&
                      !in.simulation && in.appState != app::kAppBusy &&
                      in.appState != app::kAppProjectLoaded;
    out.frameDumpEnabled = haveStreams && !(in.underServer && in.playback);

    for (int i = 0; i < cards::kMaxStreams; ++i) {
        out.streamItemVisible[i] = i < in.streamCount;
        if (in.dmaBypass[i].has_value()) out.dmaChecked[i] = !*in.dmaBypass[i];
    }
    out.setupEditingAllowed = !in.playback && in.appState == app::kAppRunning;
    return out;
}

}  // namespace core::mainwindow
