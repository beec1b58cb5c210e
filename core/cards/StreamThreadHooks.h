#pragma once

// The stream's data-ready thread as the card client starts and stops it.
// The data-ready thread's own code fills these in; until then a stream runs
// without a reader and the default does nothing.
//
// A stream's run lasts from a load or an enable to the next stop; readers
// may take it over one from another meanwhile (an enable of a running
// stream, a flush). Over a run every block the driver moves is taken or
// counted missed, by the driver's running frame count.

#include <cstdint>
#include <optional>

namespace core::cards {

struct StreamBlock;

class StreamThreadHooks {
  public:
    virtual ~StreamThreadHooks() = default;
    // Creates and starts the stream's reader on its frame buffer and event,
    // its counts beginning at `runFrom`: the driver's frame count where the
    // run stands (none: from the first block the reader takes).
    virtual void Start(int /*stream*/, StreamBlock& /*block*/,
                       std::optional<std::uint32_t> /*runFrom*/) {}
    // Asks the reader to end; it takes the blocks announced before it
    // leaves. The frame event is never set to wake it.
    virtual void RequestStop(int /*stream*/) {}
    // Waits for the reader's end.
    virtual void Join(int /*stream*/) {}
    // Once the reader has ended: the driver's count of the last block it
    // took, or where its run began; a reader taking the run over goes on
    // from there.
    virtual std::optional<std::uint32_t> RunPosition(int /*stream*/) { return std::nullopt; }
    // Once the reader has ended and the stream stops: the blocks the driver
    // moved since the last one taken are counted missed.
    virtual void EndRun(int /*stream*/) {}
    // The measured minor-frame rate, for the reader's block statistics.
    virtual void SetMinorFrameRate(int /*stream*/, double /*rate*/) {}
};

}  // namespace core::cards
