/*
 * Opens the server's events and mappings by name and marks the process area with the client's flag
 * and process id. The constructor does not report failure: OpenViews returns early and leaves both
 * view pointers null, so callers must ask HasViews before using an area. The views look into
 * mappings held by objects_, and must not be used after this object is gone.
 */
#include "core/server/SharedMemory.h"

#include "common/ProgramLog.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

namespace core::server {
namespace {

// A mapping smaller than its layout is not the server's: it is not used.
template <class Area>
Area* ViewOf(const std::shared_ptr<platform::Mapping>& mapping) {
    if (!mapping || mapping->Size() < sizeof(Area)) return nullptr;
    return static_cast<Area*>(mapping->Data());
}

}  // namespace

hwsharedmemclass::hwsharedmemclass(int client, std::uint32_t processId, std::uint8_t statusFlag)
    : client_(client), statusFlag_(statusFlag), processId_(processId) {
    OpenEvents();
    OpenViews();
}

hwsharedmemclass::~hwsharedmemclass() = default;

platform::Event* hwsharedmemclass::DataEvent(int stream) const {
    if (stream < 0 || stream >= kServerStreams) return nullptr;
    return objects_.dataEvents[stream].get();
}

void hwsharedmemclass::OpenEvents() {
    objects_.serverEvent = platform::Event::OpenNamed(ServerEventName(client_));
    // A missing event does not end the loop: the other streams keep theirs, and SignalDataReady
    // skips the Set for a stream whose DataEvent is null.
    for (int c = 0; c < kServerStreams; ++c) {
        objects_.dataEvents[c] = platform::Event::OpenNamed(DataEventName(client_, c));
        if (!objects_.dataEvents[c]) common::WriteLogText("missed getting serial handle", 0);
        objects_.nonSerialEvents[c] = platform::Event::OpenNamed(NonSerialEventName(client_, c));
        if (!objects_.nonSerialEvents[c]) {
            common::WriteLogText("missed getting non serial handle", 0);
        }
    }
}

void hwsharedmemclass::OpenViews() {
    objects_.processMapping = platform::Mapping::Open(ClientProcessAreaName(client_));
    if (!objects_.processMapping) {
        common::WriteLogText("Could not create file-mapping object for SizePos.", 0);
        return;
    }
    common::WriteLogText("Got Client Shared Mem", 0);
    objects_.writeMapping = platform::Mapping::Open(ClientWriteAreaName(client_));
    if (!objects_.writeMapping) {
        common::WriteLogText("Could not create file-mapping object for CwSizePos.", 0);
        return;
    }
    common::WriteLogText("Got Client CwHW Shared Mem", 0);
    auto* processArea = ViewOf<ClientProcessArea>(objects_.processMapping);
    if (processArea == nullptr) {
        common::WriteLogText("Could not map view of file for SizePos.", 0);
        return;
    }
    auto* writeArea = ViewOf<ClientWriteArea>(objects_.writeMapping);
    if (writeArea == nullptr) {
        common::WriteLogText("Could not map view of file for CwSizePos.", 0);
        return;
    }
    // Both pointers are set only after both mappings passed the size test, so a good process area
    // with a write area that is too small leaves neither in use and the process area unmarked.
    processArea_ = processArea;
    writeArea_ = writeArea;
    processArea_->Status.Header.LaidOut = statusFlag_;
    StoreWord(&processArea_->ClientProcessId, processId_);
}

}  // namespace core::server
