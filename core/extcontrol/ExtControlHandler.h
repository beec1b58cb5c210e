#pragma once

// The commands of an external controller over the card client, on the main
// thread: the acknowledgement table, the checks and `ExtControlCommand`.
// Everything read from the block is the controller's and untrusted: the
// stream, the command and the records are copied out once, checked, and only
// the checked copy is used, so a controller that writes the block meanwhile
// changes nothing that was checked.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/extcontrol/ExtControlBlock.h"

namespace core::cards {
class progcardclass;
struct StreamBlock;
}

namespace core::extcontrol {

// The page of a stream's card setup window that an applied setup shows.
enum class SetupPage { Decom, Bitsync, Irig, Wend };

class ExtControlHandler {
  public:
    using StateReader = std::function<std::int32_t()>;
    // Called after each setup is applied, to refresh the stream's setup window.
    using PageRefresh = std::function<void(int stream, SetupPage page)>;
    // True for a stream whose records another part of the program owns for
    // now (the BERT window's): every command on it is refused.
    using StreamOwned = std::function<bool(int stream)>;

    ExtControlHandler(cards::progcardclass& cards, StateReader appState, PageRefresh refresh = {},
                      StreamOwned owned = {});
    ~ExtControlHandler();
    ExtControlHandler(const ExtControlHandler&) = delete;
    ExtControlHandler& operator=(const ExtControlHandler&) = delete;

    // Takes the command in the block, writes its acknowledgement and runs it
    // when accepted; logs one line. Returns the acknowledgement.
    std::int32_t HandleCommand(ExtControlBlock& block);

    // Whether the command exists and the stream has the device it needs.
    bool CheckCommand(int stream, std::int32_t cmd) const;
    // Copies the record of a write command (13-16) out of the block and checks
    // it; other commands have none and pass. Text: why a record was refused.
    bool ValidateSetup(const ExtControlBlock& block, int stream, std::int32_t cmd,
                       std::string& text);
    // Runs an accepted command on the stream, with the record ValidateSetup took.
    void ExtControlCommand(ExtControlBlock& block, int stream, std::int32_t cmd);

  private:
    void Applied(int stream, SetupPage page);
    void RefreshDevicePages(int stream, const cards::StreamBlock& target);
    void LoadDecom(int stream);

    cards::progcardclass& cards_;
    StateReader appState_;
    PageRefresh refresh_;
    StreamOwned owned_;
    // The checked copies of the write commands' records (the decommutator's
    // is 256 KB: kept here, not on the stack).
    std::unique_ptr<setup::DecomSetupRecord> decom_;
    setup::BitsyncSetupRecord bitsync_{};
    setup::IrigSetupRecord irig_{};
    setup::WendSetupRecord wend_{};
};

}  // namespace core::extcontrol
