/*
 * Opens and checks the frame source that another process shares with a simulated stream. The
 * constructor makes the named event and mapping for a stream number and keeps a read-only pointer
 * once the mapping proves large enough. A consumer waits for a block through the event, then reads
 * the bytes through the view. The format check builds the header the channel's setup calls for and
 * compares it with the source's.
 */
#include "driver/sim/SimDataThreadExternal.h"

#include "driver/library/DebugLog.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

namespace driver {

std::string ExternalSourceMappingName(int stream) {
    return kExternalSourceMappingName + std::to_string(stream);
}

std::string ExternalSourceEventName(int stream) {
    return kExternalSourceEventName + std::to_string(stream);
}

ExternalSourceHeader ExternalHeaderFor(const setup::DecomSetupRecord& setup) {
    ExternalSourceHeader header{};
    header.WordsPerFrame = static_cast<std::uint16_t>(setup.WordsPerFrame);
    header.CommonWordLength = setup.CommonWordLength;
    header.MsbFirst = setup.BitOrder == 0 ? 1 : 0;
    header.SfidWord = static_cast<std::uint16_t>(setup.SubFrameIdWord);
    header.SfidStartBit = static_cast<std::uint8_t>(setup.SubFrameIdStartBit);
    header.NumSubframes = static_cast<std::uint16_t>(setup.NumSubframes);
    header.FirstFrame = static_cast<std::uint8_t>(setup.FirstFrame);
    header.CountsUp = setup.SubframeDirection == 0 ? 1 : 0;
    header.FramesPerBlock = static_cast<std::uint16_t>(setup.FramesPerInterrupt);
    return header;
}

bool FormatMatchesExternal(const ExternalSourceHeader& source,
                           const setup::DecomSetupRecord& setup) {
    // The setup goes through the same narrowing casts as a source header, so both sides are
    // compared at the header's field widths.
    const ExternalSourceHeader wanted = ExternalHeaderFor(setup);
    if (source.WordsPerFrame != wanted.WordsPerFrame ||
        source.CommonWordLength != wanted.CommonWordLength || source.MsbFirst != wanted.MsbFirst ||
        source.NumSubframes != wanted.NumSubframes ||
        source.FramesPerBlock != wanted.FramesPerBlock)
        return false;
    // With a single subframe there is no count to carry, so differing SFID fields do not refuse
    // the source.
    if (setup.NumSubframes <= 1) return true;
    return source.SfidStartBit == wanted.SfidStartBit && source.FirstFrame == wanted.FirstFrame &&
           source.CountsUp == wanted.CountsUp && source.SfidWord == wanted.SfidWord;
}

extsharedmeminclass::extsharedmeminclass(int stream) : stream_(stream) {
    event_ = platform::Event::CreateNamed(ExternalSourceEventName(stream), false, false).event;
    mapping_ =
        platform::Mapping::Create(ExternalSourceMappingName(stream), kExternalSourceBytes).mapping;
    if (!mapping_) {
        WriteLogText("Could not create file-mapping object for Data.", stream + 1);
        return;
    }
    // A mapping made elsewhere keeps its size: one too small is not read.
    if (mapping_->Size() < kExternalSourceBytes || mapping_->Data() == nullptr) {
        WriteLogText("Could not map view of file for Data.", stream + 1);
        return;
    }
    // Set only after both checks, so a null view means the source cannot be read, even while
    // mapping_ is still held.
    view_ = static_cast<const std::uint8_t*>(mapping_->Data());
}

extsharedmeminclass::~extsharedmeminclass() = default;

platform::WaitResult extsharedmeminclass::WaitForBlock(std::uint32_t timeoutMs) {
    if (!event_) return platform::WaitResult::Failed;
    return event_->Wait(timeoutMs);
}

}  // namespace driver
