#include "bitsync/library/LibraryState.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "bitsync/links/PcixCom.h"
#include "bitsync/links/SerialCom.h"
#include "bitsync/links/ShMemCom.h"

namespace bitsync {

namespace {

struct LibraryState {
    std::array<CTarnix_Comm, kTarnCards> cards;
    // The loaders run on any thread: the link slots below change under it.
    std::mutex linksLock;
    std::array<std::unique_ptr<PcixCom>, kTarnCards> pciLinks;
    // A link replaced by a later loader may still be some card's Link until
    // that card is loaded again; links live until the unload.
    std::vector<std::unique_ptr<TTarnCom>> retired;
    std::unique_ptr<CSerialCom> serial;
    std::unique_ptr<ShMemCom> shMem;
};

// Lives as long as the library is loaded: the unload frees it.
LibraryState& State() {
    static LibraryState state;
    return state;
}

bool ValidCard(int card) { return card >= 0 && card < kTarnCards; }

// Under linksLock.
template <class Link>
void Keep(std::unique_ptr<Link>& slot, std::unique_ptr<Link> link) {
    if (slot) State().retired.push_back(std::move(slot));
    slot = std::move(link);
}

}  // namespace

CTarnix_Comm* CardAt(int card) { return ValidCard(card) ? &State().cards[card] : nullptr; }

PcixCom* PciLinkAt(int card) {
    if (!ValidCard(card)) return nullptr;
    std::lock_guard lock(State().linksLock);
    return State().pciLinks[card].get();
}

PcixCom& MakePciLink(int card) {
    auto link = std::make_unique<PcixCom>(card);
    PcixCom& made = *link;
    std::lock_guard lock(State().linksLock);
    Keep(State().pciLinks[card], std::move(link));
    return made;
}

void KeepSerialLink(std::unique_ptr<CSerialCom> link) {
    std::lock_guard lock(State().linksLock);
    Keep(State().serial, std::move(link));
}

// Two listeners would wait on the same auto-reset events, and the one whose
// link is gone would take the answers meant for the new one.
void KeepShMemLink(std::unique_ptr<ShMemCom> link) {
    std::lock_guard lock(State().linksLock);
    if (State().shMem) State().shMem->StopListening();
    Keep(State().shMem, std::move(link));
}

ShMemCom* ShMemLink() {
    std::lock_guard lock(State().linksLock);
    return State().shMem.get();
}

void ResetLibraryState() {
    LibraryState& state = State();
    for (CTarnix_Comm& card : state.cards) {
        std::destroy_at(&card);
        std::construct_at(&card);
    }
    std::lock_guard lock(state.linksLock);
    state.pciLinks = {};
    state.retired.clear();
    state.serial.reset();
    state.shMem.reset();
}

}  // namespace bitsync
