#pragma once

// The shared-memory link's side of the server's mapping: the mapping and its
// three events (Tsharedmem), and the client's listener thread that turns the
// server's messages into window messages and its answers into the
// acknowledge event (ClientSharedMem).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "bitsync/links/ShMemBlock.h"
#include "common/Thread.h"
#include "platform/Handles.h"

namespace platform {
class Event;
class Mapping;
}  // namespace platform

namespace bitsync {

struct SharedMemNames {
    std::string fromServer;
    std::string toServer;
    std::string acknowledge;
    std::string mapping;
};

// The names a link index uses: link 1's own events carry "_1".
SharedMemNames NamesForLink(int link);

class Tsharedmem : public common::Thread {
  public:
    ~Tsharedmem() override;

    // Opens (or, unless openOnly, creates) the mapping of `size` bytes and the
    // three events; false, with ErrorText() saying why, when any is missing
    // or an existing mapping is smaller than `size`.
    virtual bool OpenShared(const SharedMemNames& names, std::size_t size, bool openOnly);

    ShMemBlock* View() const { return view_; }
    platform::Event* FromServer() const { return fromServer_.get(); }
    platform::Event* ToServer() const { return toServer_.get(); }
    platform::Event* Acknowledge() const { return acknowledge_.get(); }
    const std::string& ErrorText() const { return errorText_; }

    // Stops and joins the thread (it wakes within one poll).
    void Stop();

  protected:
    void Run() override;
    virtual void Dispatch() = 0;

  private:
    std::shared_ptr<platform::Mapping> mapping_;
    std::shared_ptr<platform::Event> fromServer_;
    std::shared_ptr<platform::Event> toServer_;
    std::shared_ptr<platform::Event> acknowledge_;
    ShMemBlock* view_ = nullptr;
    std::string errorText_;
};

class ClientSharedMem final : public Tsharedmem {
  public:
    ClientSharedMem(platform::Handle window, int link) : window_(window), link_(link) {}
    ~ClientSharedMem() override;

    int Link() const { return link_; }

    // Set by the client while it waits for an answer; an answer is taken
    // only then, so a message arriving with it does not hide it.
    void ExpectAnswer(bool expect) { expecting_.store(expect, std::memory_order_release); }

  protected:
    void Dispatch() override;

  private:
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) const;
    void CloseClient();

    platform::Handle window_;
    int link_;
    std::atomic<bool> expecting_{false};
};

}  // namespace bitsync
