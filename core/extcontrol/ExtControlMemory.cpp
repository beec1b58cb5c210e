#include "core/extcontrol/ExtControlMemory.h"

#include "platform/Event.h"
#include "platform/Mapping.h"

namespace core::extcontrol {

orvaneextctrlsharedmemclass::orvaneextctrlsharedmemclass() {
    mapping_ = platform::Mapping::Create(kExtControlMemoryName, sizeof(ExtControlBlock)).mapping;
    // An existing mapping keeps its size: one too small would be read past its end.
    if (mapping_ && mapping_->Size() >= sizeof(ExtControlBlock)) {
        block_ = static_cast<ExtControlBlock*>(mapping_->Data());
    }
    event_ = platform::Event::OpenNamed(kExtControlEventName);
    if (!event_) event_ = platform::Event::CreateNamed(kExtControlEventName, false, false).event;
}

orvaneextctrlsharedmemclass::~orvaneextctrlsharedmemclass() = default;

std::size_t orvaneextctrlsharedmemclass::MappingBytes() const {
    return mapping_ ? mapping_->Size() : 0;
}

}  // namespace core::extcontrol
