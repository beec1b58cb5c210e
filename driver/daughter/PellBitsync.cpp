/*
 * Sends requests to the bit synchronizer and keeps the decoded answers in a cache. A request takes
 * the command lock for one transaction, then the status lock for decoding its reply, and readers
 * copy the cache without touching the link. RunStatusStep walks through the requests one call at a
 * time, so the cache fills over a whole rotation rather than at once. The stored setup has a lock
 * of its own and is not changed by any request here.
 */
#include "driver/daughter/PellBitsync.h"

#include <span>

#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/daughter/PellCommands.h"
#include "driver/daughter/PellIoThread.h"
#include "platform/Mutex.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr int kLockCmdTries = 200;

std::uint32_t ModelNumberOf(std::int32_t kind) {
    switch (kind) {
        case 1:
            return 1;
        case 3:
            return 5;
        case 4:
            return 4;
        default:
            return 0;
    }
}

// Keep the list and kPellStatusSteps equal: a shorter list would still compile and end in
// zero-valued requests.
constexpr PellRequest kStatusRotation[kPellStatusSteps] = {
    PellRequest::BitRate,         PellRequest::InputCode,     PellRequest::OutputCode,
    PellRequest::LoopBandwidth,   PellRequest::BuiltInTest,   PellRequest::OptionFlags,
    PellRequest::LinkFlags,       PellRequest::LinkBitCount,  PellRequest::LinkErrorCount,
    PellRequest::OffsetFrequency, PellRequest::SignalVoltage, PellRequest::FspStatus,
};

// The lines of the status dump: the request that refreshes each value (read
// once for consecutive lines) and the value.
struct DumpLine {
    const char* label;
    PellRequest request;
    std::uint32_t (*value)(const PellStatus&);
};
// Lines that share a request must stay adjacent, since DumpStatus compares each line only with the
// one before: these nine lines cost five requests. LinkBitCount must not be added here, because
// Request answers it by calling DumpStatus, which would then recurse.
constexpr DumpLine kDumpLines[] = {
    {"bitrate = ", PellRequest::BitRate, [](const PellStatus& s) { return s.bitRate; }},
    {"inputcode = ", PellRequest::InputCode, [](const PellStatus& s) { return s.inputCode; }},
    {"outputcode = ", PellRequest::OutputCode, [](const PellStatus& s) { return s.outputCode; }},
    {"loopbw = ", PellRequest::LoopBandwidth,
     [](const PellStatus& s) { return std::uint32_t{s.loopBandwidth}; }},
    {"overallbitstatus = ", PellRequest::BuiltInTest,
     [](const PellStatus& s) { return std::uint32_t{s.builtInTest[0]}; }},
    {"serialinterfacestatus = ", PellRequest::BuiltInTest,
     [](const PellStatus& s) { return std::uint32_t{s.builtInTest[1]}; }},
    {"internalswversionstatus = ", PellRequest::BuiltInTest,
     [](const PellStatus& s) { return std::uint32_t{s.builtInTest[2]}; }},
    {"syncpcmgenstatus = ", PellRequest::BuiltInTest,
     [](const PellStatus& s) { return std::uint32_t{s.builtInTest[3]}; }},
    {"powermonitorstatus = ", PellRequest::BuiltInTest,
     [](const PellStatus& s) { return std::uint32_t{s.builtInTest[4]}; }},
};

}  // namespace

std::uint8_t TransactCallback(daughtercardclass& daughter, std::uint8_t command, int count,
                              std::uint8_t* reply) {
    return daughter.SendCommandSequence(command, count, reply) ? 1 : 0;
}

bool EepromTransactCallback(daughtercardclass& daughter, std::uint8_t start, int words,
                            std::uint8_t command, std::uint8_t* buffer) {
    // The byte count is computed from words, so a negative count is refused before it reaches the
    // card. 64 words ask for 130 bytes, the two echo bytes included.
    if (words < 0) return false;
    return daughter.ReadEepromTransaction(command, start, 2 + 2 * words, buffer);
}

std::string PellIoMutexName(int cardIndex) { return "PellIO_" + std::to_string(cardIndex); }

pellbitsyncclass::pellbitsyncclass(int cardIndex, int channel, P9080Bridge* bridge,
                                   std::int32_t kind, bool specialStatus,
                                   daughtercardclass& daughter)
    : cardIndex_(cardIndex),
      channel_(channel),
      bridge_(bridge),
      kind_(kind),
      specialStatus_(specialStatus),
      modelNumber_(ModelNumberOf(kind)),
      daughter_(daughter) {
    // The order matters: the defaults depend on the model number and supply the bit rate from
    // which the loop bandwidth is then derived.
    setup::SetBitsyncSetupDefaults(modelNumber_, setup_);
    setup_.LoopBandwidth = DefaultLoopBandwidth(setup_.BitRate);
    ioMutex_ = platform::Mutex::CreateNamed(PellIoMutexName(cardIndex), false).mutex;
    // The thread dereferences the I/O mutex on its polls, so it is not started when the mutex
    // could not be created. It starts last, when the setup and the mutex are ready for it.
    if (bridge_ != nullptr && !gSimulateMode && ioMutex_ != nullptr) {
        thread_ = std::make_unique<pellextfuncthread>(*this, cardIndex, channel);
        thread_->Start();
    }
}

pellbitsyncclass::~pellbitsyncclass() { thread_.reset(); }

setup::BitsyncSetupRecord pellbitsyncclass::Setup() const {
    std::lock_guard lock(setupLock_);
    return setup_;
}

void pellbitsyncclass::StoreSetup(const setup::BitsyncSetupRecord& setup) {
    std::lock_guard lock(setupLock_);
    setup_ = setup;
}

std::uint8_t pellbitsyncclass::RequestSpecialStatus(std::uint8_t command, int count,
                                                    std::uint8_t* reply) {
    for (int attempt = 0; attempt < kLockCmdTries; ++attempt) {
        if (lockCmd_.TryEnter()) {
            // Command and reply are exchanged under one hold of the lock, so two threads cannot
            // mix their transactions.
            const std::uint8_t result = transact_(daughter_, command, count, reply);
            lockCmd_.Leave();
            return result;
        }
        platform::Sleep(1);
    }
    // The 0 returned here equals that of a failed transaction; only the log line tells the two
    // apart.
    WriteLogText("Failed to get a LockCmd() in pellbitsyncclass::RequestSpecialStatus", command);
    return 0;
}

bool pellbitsyncclass::Request(PellRequest request, std::uint8_t* rawByte) {
    std::array<std::uint8_t, kPellLongestReply> reply{};
    const std::size_t length = PellReplyLength(request, kind_);
    if (RequestSpecialStatus(static_cast<std::uint8_t>(request), static_cast<int>(length),
                             reply.data()) == 0) {
        if (request == PellRequest::InputCode)
            WriteLogText("getbitsyncprogrammedinputcodestatus failed at requestspecialstatus", 0);
        return false;
    }
    bool decoded = false;
    {
        // The inner scope releases the lock before DumpStatus runs. DumpStatus takes the same
        // non-recursive mutex through Request and Status, so holding it there would deadlock.
        std::lock_guard lock(statusLock_);
        decoded =
            DecodePellReply(request, kind_, std::span(reply.data(), length), status_, rawByte);
    }
    if (decoded && request == PellRequest::LinkBitCount && gDebugLogging) DumpStatus();
    return decoded;
}

bool pellbitsyncclass::ReadConfigurationWords(
    std::array<std::uint16_t, kPellConfigurationWords>& words) {
    std::array<std::uint8_t, 2 + 2 * kPellConfigurationWords> buffer{};
    if (!eepromTransact_(daughter_, kPellConfigurationStart,
                         static_cast<int>(kPellConfigurationWords), kPellConfigurationCommand,
                         buffer.data()))
        return false;
    // The words start after the two echo bytes, high byte first: 0x01 and 0x02 at offsets 2 and 3
    // give the first word, 0x0102.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(buffer[2 + 2 * i] << 8 | buffer[3 + 2 * i]);
    return true;
}

// The step advances even when its request fails, so one unanswered request does not hold up the
// others; after step 11 it returns to 0. The load and the store are separate, which relies on one
// caller at a time: the I/O thread calls this while holding the card's mutex.
void pellbitsyncclass::RunStatusStep() {
    const int step = statusStep_.load();
    Request(kStatusRotation[step]);
    statusStep_.store((step + 1) % kPellStatusSteps);
}

void pellbitsyncclass::DumpStatus() {
    WriteLogText("<<<<<<<<<<<< Status Reads from The Bitsync >>>>>>>>>>>>>>>", 0);
    const DumpLine* previous = nullptr;
    for (const DumpLine& line : kDumpLines) {
        if (previous == nullptr || previous->request != line.request) {
            if (!Request(line.request)) return;
        }
        previous = &line;
        WriteLogText(line.label + std::to_string(line.value(Status())), 0);
    }
    WriteLogText("------------ DONE with Status Reads from The Bitsync ---------------", 0);
}

PellStatus pellbitsyncclass::Status() const {
    std::lock_guard lock(statusLock_);
    return status_;
}

bool pellbitsyncclass::FspOnCached() const {
    std::lock_guard lock(statusLock_);
    return status_.FspOn();
}

// Writes the element that DecodeOptionFlags fills from bit 4, so the next decoded option-flags
// reply replaces this value with the device's own.
void pellbitsyncclass::SetFspOnCached(bool on) {
    std::lock_guard lock(statusLock_);
    status_.optionFlags[4] = on ? 1 : 0;
}

void pellbitsyncclass::EnablePolling() {
    if (thread_) thread_->Enable();
}

void pellbitsyncclass::WantStatus() {
    if (thread_) thread_->WantStatus();
}

}  // namespace driver
