// The other process of the bit-sync link tests.
//   hold-mutex NAME   takes the named mutex, prints "held", keeps it until
//                     its standard input ends (or it is killed holding it).
//   server            a fake controlling server: makes "ORVANEServerMemory"
//                     and its events, prints "ready", and carries out the
//                     clients' byte requests on a stand-in Tarn. It answers
//                     as the server does: status 0 for a byte moved, 1 for a
//                     read that found none, the read byte as the value; the
//                     flag word only for the clock counter. Commands on
//                     standard input, one a line, each answered "ok":
//                       message LINK TYPE WPARAM LPARAM OPTION
//                       frame-lock LINK A FLAGA FLAGB C D RESULT
//                       sys-params LINK P1 P2 P3 P4 P5 RESULT
//                       behaviour N PARAMETER   (vcard::TarnBehaviour)
//                       silent | answer         (stop / resume answering)
//                       delay MS                (answer that much later)
//                     It ends when its standard input does.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "bitsync/links/ShMemBlock.h"
#include "platform/Event.h"
#include "platform/Mapping.h"
#include "platform/Mutex.h"
#include "vcard/TarnResponder.h"

using namespace bitsync;

namespace {

int HoldMutex(const std::string& name) {
    auto mutex = platform::Mutex::CreateNamed(name, false).mutex;
    if (!mutex || mutex->Wait(5000) == platform::WaitResult::Timeout) return 2;
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    mutex->Release();
    return 0;
}

class FakeServer {
  public:
    bool Open() {
        mapping_ = platform::Mapping::Create(kServerMemoryName, kServerMemoryBytes).mapping;
        if (!mapping_) return false;
        view_ = static_cast<ShMemBlock*>(mapping_->Data());
        toServer_ = platform::Event::CreateNamed(kToServerEventName, false, false).event;
        fromServer_[0] = platform::Event::CreateNamed("fromservertoclient_event", false, false).event;
        fromServer_[1] =
            platform::Event::CreateNamed("fromservertoclient_event_1", false, false).event;
        return toServer_ && fromServer_[0] && fromServer_[1];
    }

    void Serve() {
        while (!stop_) {
            if (toServer_->Wait(50) != platform::WaitResult::Signalled) continue;
            ShMemRequest& request = view_->request;
            const std::uint32_t type =
                std::atomic_ref<std::uint32_t>(request.type).load(std::memory_order_acquire);
            if (silent_ || (type != kRequestWriteByte && type != kRequestReadByte &&
                            type != kRequestClockCounter))
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
            std::uint32_t status = 0;
            std::uint32_t answer = 0;
            {
                std::lock_guard lock(tarnLock_);
                if (type == kRequestWriteByte) {
                    tarn_.Take(request.value);
                } else if (type == kRequestReadByte) {
                    if (tarn_.ReplyWaiting())
                        answer = tarn_.NextReplyByte();
                    else
                        status = 1;
                } else {
                    answer = 12345;
                    request.flag = 1;
                }
            }
            request.status = status;
            request.answer = answer;
            std::atomic_ref<std::uint32_t>(request.type).store(kRequestAnswered,
                                                               std::memory_order_release);
            fromServer_[request.link == 1 ? 1 : 0]->Set();
        }
    }

    void Command(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        int link = 0;
        if (word == "message") {
            std::uint32_t type = 0, w = 0, l = 0, option = 0;
            in >> link >> type >> w >> l >> option;
            ShMemMessage& slot = view_->messages[link];
            slot.wParam = w;
            slot.lParam = l;
            slot.option = option;
            std::atomic_ref<std::uint32_t>(slot.type).store(type, std::memory_order_release);
            fromServer_[link]->Set();
        } else if (word == "frame-lock") {
            ShMemFrameLock record{};
            int result = 0;
            in >> link >> record.valueA >> record.flagA >> record.flagB >> record.valueC >>
                record.valueD >> result;
            record.filled = static_cast<std::uint8_t>(result);
            view_->frameLock[link] = record;
        } else if (word == "sys-params") {
            ShMemSysParams record{};
            int p2 = 0, result = 0;
            in >> link >> record.p1 >> p2 >> record.p3 >> record.p4 >> record.p5 >> result;
            record.index = static_cast<std::uint8_t>(p2);
            record.result = static_cast<std::uint8_t>(result);
            view_->sysParams[link] = record;
        } else if (word == "behaviour") {
            int behaviour = 0;
            std::uint32_t parameter = 0;
            in >> behaviour >> parameter;
            std::lock_guard lock(tarnLock_);
            tarn_.SetBehaviour(static_cast<vcard::TarnBehaviour>(behaviour), parameter);
        } else if (word == "delay") {
            int ms = 0;
            in >> ms;
            delayMs_ = ms;
        } else if (word == "silent") {
            silent_ = true;
        } else if (word == "answer") {
            silent_ = false;
        }
        std::cout << "ok" << std::endl;
    }

    void Stop() { stop_ = true; }

  private:
    std::shared_ptr<platform::Mapping> mapping_;
    ShMemBlock* view_ = nullptr;
    std::shared_ptr<platform::Event> toServer_;
    std::shared_ptr<platform::Event> fromServer_[2];
    std::mutex tarnLock_;
    vcard::TarnResponder tarn_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::atomic<int> delayMs_{0};
};

int RunServer() {
    FakeServer server;
    if (!server.Open()) return 2;
    std::thread serving([&] { server.Serve(); });
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) server.Command(line);
    server.Stop();
    serving.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "hold-mutex") == 0) return HoldMutex(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "server") == 0) return RunServer();
    std::fprintf(stderr, "usage: tarn_peer hold-mutex NAME | server\n");
    return 1;
}
