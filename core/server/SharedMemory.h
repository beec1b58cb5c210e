#pragma once

// `hwsharedmemclass`: the program's hold on the server's objects for its
// client number: the two mappings, the server event and the per-stream data
// events, opened by name (the server creates them). Whatever is missing is
// logged and left out; the views are both there or both absent.

#include <cstdint>

#include "core/server/ClientObjects.h"

namespace core::server {

class hwsharedmemclass {
  public:
    // Opens everything of `client` (below kServerClients); marks the status
    // area with `statusFlag` and the mapping with `processId`.
    hwsharedmemclass(int client, std::uint32_t processId, std::uint8_t statusFlag);
    ~hwsharedmemclass();
    hwsharedmemclass(const hwsharedmemclass&) = delete;
    hwsharedmemclass& operator=(const hwsharedmemclass&) = delete;

    bool HasViews() const { return processArea_ != nullptr && writeArea_ != nullptr; }
    ClientProcessArea* ProcessArea() const { return processArea_; }
    ClientWriteArea* WriteArea() const { return writeArea_; }
    platform::Event* ServerEvent() const { return objects_.serverEvent.get(); }
    // Null when the stream is out of range or its event is missing.
    platform::Event* DataEvent(int stream) const;
    int Client() const { return client_; }

  private:
    void OpenEvents();
    void OpenViews();

    int client_;
    std::uint8_t statusFlag_;
    std::uint32_t processId_;
    ClientObjects objects_;
    ClientProcessArea* processArea_ = nullptr;
    ClientWriteArea* writeArea_ = nullptr;
};

}  // namespace core::server
