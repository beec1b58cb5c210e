#pragma once

// The server's side of one client's objects, made as the Sarvex server makes
// them: both mappings, the server event and the two events of every stream.
// The stand-in server and the tests play the server through it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/server/ClientObjects.h"

namespace core::server {

// The write area as the program last wrote it.
struct ClientReport {
    std::uint32_t height = 0;
    std::uint32_t appState = 0;
    std::uint8_t playback = 0;
    std::uint8_t closing = 0;
    std::uint8_t alive = 0;
    std::uint32_t heartbeat = 0;
    std::uint32_t acknowledged = 0;
};

class ServerSide {
  public:
    explicit ServerSide(int client = kOrvaneClientNumber);
    ~ServerSide();
    ServerSide(const ServerSide&) = delete;
    ServerSide& operator=(const ServerSide&) = delete;

    // Every object was made.
    bool Made() const {
        return process_ != nullptr && write_ != nullptr && objects_.serverEvent != nullptr;
    }
    int Client() const { return client_; }

    // Leaves a message (its copy may differ) and sets the server event.
    void Send(std::uint32_t code, std::uint32_t copy);
    void Send(std::uint32_t code) { Send(code, code); }
    void SetPlace(std::int32_t width, std::int32_t left, std::int32_t top, bool minimised);
    // Stream s shown in playback while flags[s] is non-zero; the rest cleared.
    void SetPlayback(const std::vector<std::uint8_t>& flags);
    // The name's bytes go in as given, cut at the field: a 64-byte name has no
    // terminator.
    void SetProjectSetupName(int stream, std::string_view name);

    ClientReport Report() const;
    std::uint32_t ClientProcessId() const;
    std::uint8_t StatusFlag() const;
    std::uint32_t BlockCounter(int stream) const;
    double BlockTime(int stream) const;
    // Null for a stream out of range.
    platform::Event* DataEvent(int stream) const;

  private:
    int client_;
    ClientObjects objects_;
    ClientProcessArea* process_ = nullptr;
    ClientWriteArea* write_ = nullptr;
};

}  // namespace core::server
