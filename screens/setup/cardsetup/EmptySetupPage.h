#pragma once

// The page of a device whose page is not built yet: its tab stays, so that
// the tab order and the orders of "Load All" and "Set Defaults" hold, and it
// shows nothing and does nothing but keep its two flags.

#include <QWidget>

#include "screens/setup/panels/SetupPage.h"

namespace screens::cardsetup {

class TEmptySetupPage : public QWidget, public panels::SetupPage {
  public:
    explicit TEmptySetupPage(QWidget* parent) : QWidget(parent) {}

    QWidget* Widget() override { return this; }
    void RefreshPanel() override {}
    void ColourStep() override {}
    void UpdateStatus(const streamcards::SetupStatusSnapshot&) override {}
    void Accept() override {}
    bool ChangedSinceSave() const override { return changedSinceSave_; }
    void SetChangedSinceSave(bool changed) override { changedSinceSave_ = changed; }
    bool NotLoaded() const override { return notLoaded_; }
    void SetNotLoaded(bool notLoaded) override { notLoaded_ = notLoaded; }

  private:
    bool changedSinceSave_ = false;
    bool notLoaded_ = false;
};

}  // namespace screens::cardsetup
