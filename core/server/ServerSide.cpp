/*
 * Creates the named objects that a client opens, leaves messages and settings in the process area,
 * and reads back what the client stored. The objects must exist before the client's link is
 * constructed, because the client opens them by name once, in its constructor. Writers and readers
 * of the mapped memory test Made() first: without it, writes are dropped and reads give zero.
 */
#include "core/server/ServerSide.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/Event.h"
#include "platform/Mapping.h"

namespace core::server {
namespace {

// `mapping` owns the memory and the returned pointer only looks into it, so the pointer is good as
// long as the mapping is held. A mapping smaller than Area gives null, which makes Made() false.
template <class Area>
Area* Make(const std::string& name, std::shared_ptr<platform::Mapping>& mapping) {
    mapping = platform::Mapping::Create(name, sizeof(Area)).mapping;
    if (!mapping || mapping->Size() < sizeof(Area)) return nullptr;
    return static_cast<Area*>(mapping->Data());
}

}  // namespace

ServerSide::ServerSide(int client) : client_(client) {
    process_ = Make<ClientProcessArea>(ClientProcessAreaName(client), objects_.processMapping);
    write_ = Make<ClientWriteArea>(ClientWriteAreaName(client), objects_.writeMapping);
    objects_.serverEvent =
        platform::Event::CreateNamed(ServerEventName(client), false, false).event;
    // Made() does not look at the stream events, so DataEvent can return null for a stream in
    // range even when Made() holds.
    for (int c = 0; c < kServerStreams; ++c) {
        objects_.dataEvents[c] =
            platform::Event::CreateNamed(DataEventName(client, c), false, false).event;
        objects_.nonSerialEvents[c] =
            platform::Event::CreateNamed(NonSerialEventName(client, c), false, false).event;
    }
}

ServerSide::~ServerSide() = default;

// There is one slot for a code, not a queue: a second Send replaces a code the client has not read
// yet.
void ServerSide::Send(std::uint32_t code, std::uint32_t copy) {
    if (!Made()) return;
    StoreWord(&process_->MessageCode, code);
    StoreWord(&process_->MessageCodeCopy, copy);
    // Set after both words are stored, so the thread it wakes does not find the previous pair.
    objects_.serverEvent->Set();
}

// Sets no event; a following Send(1) is what leads the client to its applySizePos hook. A left of
// -100 is stored as 4294967196 and the client casts it back to -100.
void ServerSide::SetPlace(std::int32_t width, std::int32_t left, std::int32_t top, bool minimised) {
    if (!Made()) return;
    StoreWord(&process_->Width, static_cast<std::uint32_t>(width));
    StoreWord(&process_->Left, static_cast<std::uint32_t>(left));
    StoreWord(&process_->Top, static_cast<std::uint32_t>(top));
    StoreByte(process_->Minimised, minimised ? 1 : 0);
}

void ServerSide::SetPlayback(const std::vector<std::uint8_t>& flags) {
    if (!Made()) return;
    for (int s = 0; s < kServerStreams; ++s) {
        process_->PlaybackShown[client_][s] = s < static_cast<int>(flags.size()) ? flags[s] : 0;
    }
}

void ServerSide::SetProjectSetupName(int stream, std::string_view name) {
    if (!Made() || stream < 0 || stream >= kServerStreams) return;
    char* field = process_->ProjectSetupNames[client_][stream];
    // Clearing the whole field keeps the tail of a longer name out: "AB" written over "LONGNAME"
    // would otherwise read "ABNGNAME".
    std::memset(field, 0, kProjectNameBytes);
    std::memcpy(field, name.data(), std::min(name.size(), kProjectNameBytes));
}

// The fields are loaded one after another while the client may be writing, so the report is not a
// snapshot of a single moment.
ClientReport ServerSide::Report() const {
    ClientReport report;
    if (!Made()) return report;
    report.height = LoadWord(&write_->Height);
    report.appState = LoadWord(&write_->AppState);
    report.playback = LoadByte(write_->Playback);
    report.closing = LoadByte(write_->Closing);
    report.alive = LoadByte(write_->Alive);
    report.heartbeat = LoadWord(&write_->Heartbeat);
    report.acknowledged = LoadWord(&write_->Acknowledged);
    return report;
}

std::uint32_t ServerSide::ClientProcessId() const {
    return Made() ? LoadWord(&process_->ClientProcessId) : 0;
}

std::uint8_t ServerSide::StatusFlag() const {
    return Made() ? LoadByte(process_->Status.Header.LaidOut) : 0;
}

std::uint32_t ServerSide::BlockCounter(int stream) const {
    if (!Made() || stream < 0 || stream >= kServerStreams) return 0;
    return LoadWord(reinterpret_cast<const std::uint8_t*>(process_) + ChannelBlockOffset(stream) +
                    cards::kBlockCounterOffset);
}

// Reads the first time field only; SignalDataReady stores the same time in each of them.
double ServerSide::BlockTime(int stream) const {
    if (!Made() || stream < 0 || stream >= kServerStreams) return 0.0;
    double time;
    std::memcpy(&time,
                reinterpret_cast<const std::uint8_t*>(process_) + ChannelBlockOffset(stream) +
                    cards::kBlockTimeOffsets[0],
                sizeof time);
    return time;
}

platform::Event* ServerSide::DataEvent(int stream) const {
    if (stream < 0 || stream >= kServerStreams) return nullptr;
    return objects_.dataEvents[stream].get();
}

}  // namespace core::server
