// Calls passed through to the card's link; only the shared-memory link
// gives them real values.
#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/links/ShMemCom.h"

using namespace bitsync;

namespace {

// `body` on the card's link, with the API mutex held; a card without a link answers 0.
template <class Body>
std::int32_t WithLink(std::int32_t card, Body&& body) {
    return WithCard(card, std::int32_t{0}, [&](CTarnix_Comm& comm) -> std::int32_t {
        TTarnCom* const link = comm.Link.load();
        return link == nullptr ? 0 : body(*link);
    });
}

}  // namespace

extern "C" {

std::int32_t TarnGetDecomGetFrameLockState(std::int32_t card, std::int32_t link,
                                           std::int32_t* valueA, std::int32_t* valueB,
                                           std::int32_t* flagA, std::int32_t* flagB,
                                           std::int32_t* valueC, std::uint64_t* valueD) {
    if (!valueA || !valueB || !flagA || !flagB || !valueC || !valueD) return 0;
    return WithLink(card, [&](TTarnCom& com) -> std::int32_t {
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        const std::uint8_t result =
            com.GetDecomFrameLockState(card, link, *valueA, *valueB, a, b, *valueC, *valueD);
        *flagA = a != 0;
        *flagB = b != 0;
        return result;
    });
}

std::int32_t TarnGetDecomGetClockCounter(std::int32_t card, std::int32_t flag,
                                         std::int32_t* counter, std::int32_t* valid) {
    if (counter == nullptr || valid == nullptr) return 0;
    return WithLink(card, [&](TTarnCom& com) -> std::int32_t {
        std::uint8_t validByte = 0;
        const bool ok = com.GetDecomClockCounter(card, flag != 0, *counter, validByte);
        *valid = validByte;
        return Result(ok);
    });
}

std::int32_t TarnGetSysParams(std::int32_t link, std::int32_t* p1, std::int32_t* p2,
                              std::int32_t* p3, std::int32_t* p4, std::int32_t* p5,
                              std::int32_t card) {
    if (!p1 || !p2 || !p3 || !p4 || !p5) return 0;
    return WithLink(card, [&](TTarnCom& com) -> std::int32_t {
        return com.GetSysParams(link, *p1, *p2, *p3, *p4, *p5);
    });
}

// Without the API mutex: the setup goes to whoever waits on the caller's event.
std::int32_t TarnDupSetup(std::uint32_t event, const void* setup) {
    ShMemCom* link = ShMemLink();
    if (link == nullptr || setup == nullptr) return 0;
    return Result(link->DupSetup(event, static_cast<const std::uint8_t*>(setup)));
}

}  // extern "C"
