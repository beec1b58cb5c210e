#pragma once

// The stream's frame dump windows as the card client reaches them: their
// grids follow a new frame format and their buffers are zeroed with the
// driver's. The main window fills these in; GUI thread only.

namespace core::cards {

class StreamWindowHooks {
  public:
    virtual ~StreamWindowHooks() = default;
    // After a setup change (UpdateStreamSummary).
    virtual void ResetDumpGrids(int stream) = 0;
    // Before the driver's frame buffers are flushed.
    virtual void ZeroDumpBuffers(int stream) = 0;
};

}  // namespace core::cards
