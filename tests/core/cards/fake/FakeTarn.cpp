// A bit-sync library that records the calls the card client makes and
// answers from a script, for the card client's tests of cards with a Tarn.

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Export.h"

// Plays the bit-sync library with a log and three scripted answers: the routing result, the Es/N0
// value and the PLL lock. FakeTarnReset sets all three and empties the log in one step, the Tarn
// exports then log or answer, and FakeTarnCalls reads the log. Only the driver load, the routing
// and the general status read are logged.
#define FAKE_EXPORT extern "C" ORVANE_MODULE_EXPORT

namespace {

struct TarnScript {
    std::mutex mutex;
    std::string calls;
    std::string callsCopy;
    std::int32_t routingResult = 1;
    double esN0 = 10.0;
    std::int32_t pllLock = 1;
};

TarnScript& State() {
    static TarnScript script;
    return script;
}

// Adds one finished line under the lock, so lines from different threads do not mix.
void Record(const std::string& line) {
    std::lock_guard lock(State().mutex);
    State().calls += line + '\n';
}

}  // namespace

FAKE_EXPORT int ModuleEntry(int) { return 1; }

FAKE_EXPORT void FakeTarnReset(std::int32_t routingResult, double esN0, std::int32_t pllLock) {
    std::lock_guard lock(State().mutex);
    State().calls.clear();
    State().routingResult = routingResult;
    State().esN0 = esN0;
    State().pllLock = pllLock;
}
FAKE_EXPORT const char* FakeTarnCalls() {
    std::lock_guard lock(State().mutex);
    // The returned pointer stays valid until the next FakeTarnCalls.
    State().callsCopy = State().calls;
    return State().callsCopy.c_str();
}

FAKE_EXPORT std::int32_t TarnGetDllVersion(char* text) {
    std::strcpy(text, "1.04");
    return 1;
}
FAKE_EXPORT std::int32_t TarnLoadORVADriver(std::uint32_t, std::int32_t card) {
    Record("TarnLoadORVADriver " + std::to_string(card));
    return 1;
}
FAKE_EXPORT std::int32_t TARNSetORVA_InputRoutingSelection(std::int32_t channel,
                                                           std::int32_t selection,
                                                           std::int32_t card) {
    // Logged as channel, selection, card: 1, 3 and 0 end the line with "1 3 0".
    Record("TARNSetORVA_InputRoutingSelection " + std::to_string(channel) + ' ' +
           std::to_string(selection) + ' ' + std::to_string(card));
    return State().routingResult;
}
FAKE_EXPORT std::int32_t TarnReadGeneralStatus(std::int32_t, std::int32_t card) {
    Record("TarnReadGeneralStatus " + std::to_string(card));
    return 1;
}
// Same answer for any arguments, and no log line.
FAKE_EXPORT double TarnGetEsN0(std::int32_t, std::int32_t) { return State().esN0; }
FAKE_EXPORT std::int32_t TarnGetPLL_Lock(std::int32_t, std::int32_t) { return State().pllLock; }
