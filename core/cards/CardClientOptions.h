#pragma once

// What the card client reads of the program's options and start-up: the few
// values it needs, with their defaults. The program's start-up fills them
// from the options object and the command line; tests set them directly.

#include <cstdint>
#include <string>

namespace core::cards {

struct CardClientOptions {
    // The executable named in this program's row of the client-program table;
    // the card client's refusals and failure boxes name it.
    std::string programFileName = "Orvane.exe";
    // Copied into every bit-sync setup before it is loaded (the options
    // object's bit-sync quick-react byte), until a page changes it
    // (progcardclass::SetBitsyncQuickReact).
    std::uint8_t bitsyncQuickReact = 0;
    // The program was started with "SIMSTART": stream loads start the simulator
    // at its own rate instead of holding it.
    bool simStart = false;
    // The BERT is offered by this program.
    bool bertEnabled = true;
    // Under the Sarvex server: the status area inside the server's client
    // mapping (the mapping's start + kStatusAreaServerOffset). Null stand-alone:
    // the card client keeps the area in private memory.
    std::uint8_t* serverStatusArea = nullptr;
};

}  // namespace core::cards
