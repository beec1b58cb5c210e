/*
 * Turns a driver status code into operator text by indexing a fixed table, so a lookup is one
 * range check and one array read. An entry's position is its code, so inserting or removing one in
 * the middle would shift the text of the codes after it. Gaps in the table hold the same fallback
 * that out-of-range codes get, so a caller can't tell the two apart. The returned views point at
 * string literals and stay valid for the whole run.
 */
#include "setup/ApiErrorText.h"

#include <array>

namespace setup {

namespace {

// Shared by the gaps in the table and by the range check, and declared first because the
// initializer of kTexts uses it.
constexpr std::string_view kUnknown = "UNK API ERROR";

// Index = status code. The texts are the driver library's own, spelling included.
constexpr std::array<std::string_view, 53> kTexts = {
    "",
    "The Hardware Driver could not be initialized, FATAL",
    "ApiOpen() has not been called before any othe call was made",
    "Tried to make a call to an invalid cardnum (i.e. not in set 0..nummfcards)",
    kUnknown,
    "Cannot establish communication with PCI board.",
    "No bitsync support option for this card, not installed",
    "No simulator support option for this card, not installed",
    "No irig reader support option for this card, not installed",
    "No irig generator support option for this card , not installed",
    "Framesync pattern length not in specs >= DECOMMINFSPLENGTH <= DECOMMAXFSPLENGTH",
    "Words per frame exceeds card memory limits",
    "Number of subframes results in a negative number",
    "The sfid word number is greater than the words per minor frame",
    "The sfid position steps on the frame sync pattern",
    "Decom..There are not enough bits assigned to the sfid word for the number of minor frames "
    "to count that high",
    "Urc sync pattern length not in specs >= DECOMMINFSPLENGTH <= DECOMMAXFSPLENGTH",
    "The frames per interrupt and framesize is such that it exceeds the board memory",
    "Simulator Framesync pattern length not in specs >= DECOMMINFSPLENGTH <= DECOMMAXFSPLENGTH",
    "Simulator Words per frame exceeds card memory limits",
    "Simulator Number of subframes results in a negative number",
    "The simulator sfid word number is greater than the words per minor frame",
    "The simulator sfid position steps on the frame sync pattern",
    "Simulator..There are not enough bits assigned to the sfid word for the number of minor "
    "frames to count that high",
    "Simulator bitrate was not between MINBITSYNCBITRATE and MAXDECOMBITRATE",
    "Simulator has an undeflow condition",
    "NULL string passed in",
    "Cannot talk to card using setup info",
    "BERT not ready to read BER (can only do @! 1hz)",
    "Card not in BERT mode",
    "CARD EEPROM WRITE..NEED TO REBOOT THE MACHINE",
    "Bitsync Too Old For This Command",
    "Bitsync Get Options FAILED",
    "Bitsync Get Prn Bit Rate FAILED",
    kUnknown,
    kUnknown,
    kUnknown,
    "Bitsync Get Operational Status FAILED",
    "Bitsync Get BIT FAILED",
    "Bitsync Get Prn Bit Count FAILED",
    "Bitsync Get Link Analysis Error Count FAILED",
    "Bitsync Get Offset Frequency FAILED",
    "Bitsync Get Signal Voltage FAILED",
    "Bitsync Get EsNo FAILED",
    "Bitsync Set Quick React Mode FAILED",
    kUnknown,
    "Bitsync Get Confidence Level FAILED",
    "No Transmitter",
    "Wrong Kind Of Transmitter",
    "Transmitter Not Initialized",
    "Transmit Not Ready",
    "Transmit RF is OFF",
    "No Wend Installed",
};

}  // namespace

// Code 52 gives the last entry, "No Wend Installed", while 53 and -1 both give the fallback.
std::string_view ApiErrorText(std::int32_t code) {
    // The size is cast to signed so that a negative code isn't converted to a large unsigned value
    // in the comparison.
    if (code < 0 || code >= static_cast<std::int32_t>(kTexts.size())) {
        return kUnknown;
    }
    // The cast to an index is valid only because negative codes have already returned.
    return kTexts[static_cast<std::size_t>(code)];
}

}  // namespace setup
