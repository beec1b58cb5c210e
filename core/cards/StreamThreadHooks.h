#pragma once

// The stream's data-ready thread as the card client starts and stops it.
// The data-ready thread's own code fills these in; until then a stream runs
// without a reader and the default does nothing.

namespace core::cards {

struct StreamBlock;

class StreamThreadHooks {
  public:
    virtual ~StreamThreadHooks() = default;
    // Creates and starts the stream's reader on its frame buffer and event.
    virtual void Start(int /*stream*/, StreamBlock& /*block*/) {}
    // Asks the reader to end; it takes the blocks announced before it
    // leaves. The frame event is never set to wake it.
    virtual void RequestStop(int /*stream*/) {}
    // Waits for the reader's end.
    virtual void Join(int /*stream*/) {}
    // The measured minor-frame rate, for the reader's block statistics.
    virtual void SetMinorFrameRate(int /*stream*/, double /*rate*/) {}
    // The reader's lost-frame count is cleared when its interrupts start.
    virtual void ClearLostFrames(int /*stream*/) {}
};

}  // namespace core::cards
