#pragma once

// The two flags a setup page keeps for the card setup window: its record
// differs from the last saved file, and from what the card runs. An edit
// sets both; a save clears the first, a load the second.

namespace screens::panels {

class PageFlags {
  public:
    bool ChangedSinceSave() const { return changedSinceSave_; }
    bool NotLoaded() const { return notLoaded_; }
    void SetChangedSinceSave(bool changed) { changedSinceSave_ = changed; }
    void SetNotLoaded(bool notLoaded) { notLoaded_ = notLoaded; }

  protected:
    void Changed() {
        changedSinceSave_ = true;
        notLoaded_ = true;
    }

    bool changedSinceSave_ = false;
    bool notLoaded_ = false;
};

}  // namespace screens::panels
