#pragma once

// A page of the card setup window as the window uses it: its refresh,
// colour step, live status, accept action (its load button, also run by
// "Load All") and the two flags the window sets and clears. A device whose
// page is not built yet gets an empty page that keeps its tab.

#include <string>

#include "screens/setup/panels/PageDeadline.h"
#include "screens/setup/streamcards/SetupStatus.h"

class QWidget;

namespace screens::panels {

class SetupPage {
  public:
    virtual ~SetupPage() = default;

    virtual QWidget* Widget() = 0;
    virtual void RefreshPanel() = 0;
    virtual void ColourStep() = 0;
    // The 250 ms live status, while the page is shown.
    virtual void UpdateStatus(const streamcards::SetupStatusSnapshot& status) = 0;
    virtual void Accept() = 0;

    // The page's record differs from the last saved file.
    virtual bool ChangedSinceSave() const = 0;
    virtual void SetChangedSinceSave(bool changed) = 0;
    // The page's record differs from what the card runs.
    virtual bool NotLoaded() const = 0;
    virtual void SetNotLoaded(bool notLoaded) = 0;

    // Its tab was chosen: shown and refreshed.
    virtual void PageSelected() { RefreshPanel(); }
    // Its setup was applied to the card from elsewhere (an external
    // controller): it shows what the card now runs.
    virtual void ShowAppliedSetup() { RefreshPanel(); }
    // Another tab was chosen.
    virtual void PageLeft() {}
    // The window was activated with this page's tab selected.
    virtual void FocusFirstControl() {}
    // The window's file menus were shown or hidden for this setup file.
    virtual void ShowFileState(bool /*visible*/, const std::string& /*setupFileName*/) {}
    // Something else is to take the stream's devices: the card work in hand
    // ends and its result is shown, the work not yet begun is dropped (its
    // edits stay "not loaded"), the caller waiting for the card until
    // `deadline` at most. False when the work in hand was still running then.
    virtual bool FinishCardWork(PageDeadline /*deadline*/) { return true; }
};

}  // namespace screens::panels
