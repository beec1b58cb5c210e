// The bit-synchronizer exports as a program reaches them: the driver library
// loaded by name in simulation, where channel A's daughter card is a
// simulated second-generation Pell and channel B does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "SimulatedLibrary.h"
#include "driver/exports/CardOpenRecord.h"
#include "setup/BitsyncSetupRecord.h"

namespace {

using Open = std::int32_t (*)(driver::CardOpenRecord*);
using GetInt = std::int32_t (*)(std::int32_t, std::int32_t*);
using GetWord = std::int32_t (*)(std::int32_t, std::uint32_t*);
using GetByte = std::int32_t (*)(std::int32_t, std::uint8_t*);
using GetHalf = std::int32_t (*)(std::int32_t, std::uint16_t*);
using GetText = std::int32_t (*)(std::int32_t, char*);
using GetThree = std::int32_t (*)(std::int32_t, std::uint8_t*, std::uint8_t*, std::uint8_t*);
using GetFour = std::int32_t (*)(std::int32_t, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                                 std::uint8_t*);
using GetFive = std::int32_t (*)(std::int32_t, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                                 std::uint8_t*, std::uint8_t*);
using TextAndThree = std::int32_t (*)(std::int32_t, char*, std::uint8_t*, std::uint8_t*,
                                      std::uint8_t*);
using LoadSetup = std::int32_t (*)(std::int32_t, setup::BitsyncSetupRecord*);
using EnableFsp = std::int32_t (*)(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t, std::uint32_t);
using DisableFsp = std::int32_t (*)(std::int32_t);

// Calls the bit-sync exports of a simulated card and checks both their status and what they do to
// the caller's memory. OpenLibrary() must come first in each test, since it loads the library and
// opens the card. Call() fills its output buffers with this byte, picks the signature from the
// export's base name, and reports whether the fill survived; kQuietExports lists the names run
// through it. The remaining tests cover the exports that do answer in simulation, the card
// description filled in by the open call, and the loading of a setup.
constexpr std::uint8_t kUntouched = 0xA5;

class BitsyncLibraryTest : public ::test::SimulatedLibraryTest {
  protected:
    // A failed assertion here returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void OpenLibrary() {
        ASSERT_NO_FATAL_FAILURE(LoadLibrary());
        record_ = std::make_unique<driver::CardOpenRecord>();
        ASSERT_EQ(Symbol<Open>("OrvaneOpen")(record_.get()), 0);
    }

    // Calls the export (suffix "" for channel A, "Ch2" for B) with outputs
    // filled with kUntouched; answers its status and whether every output
    // byte kept that fill.
    struct Answer {
        std::int32_t status;
        bool untouched;
    };
    Answer Call(const std::string& name, const std::string& suffix) {
        // Five rows because the call with the most outputs takes five pointers; each output gets a
        // row to itself.
        std::uint8_t out[5][16];
        std::memset(out, kUntouched, sizeof out);
        // The branches below compare the base name while the lookup uses the full one, so both
        // channels share one signature.
        const std::string full = name + suffix;
        std::int32_t status = -1;
        // The signal voltage is matched by its whole name, because a substring match would also
        // catch the WStatus variant, which takes three more pointers.
        if (name.find("Offset") != std::string::npos || name.find("EsNo") != std::string::npos ||
            name == "OrvaneGetBitsyncSignalVoltage") {
            status = Symbol<GetText>(full.c_str())(0, reinterpret_cast<char*>(out[0]));
        } else if (name == "OrvaneGetBitsyncSignalVoltageWStatus") {
            status = Symbol<TextAndThree>(full.c_str())(0, reinterpret_cast<char*>(out[0]), out[1],
                                                        out[2], out[3]);
        } else if (name == "OrvaneGetBitsyncOptions" ||
                   name == "OrvaneGetLinkAnalysisOperationalStatus") {
            status = Symbol<GetThree>(full.c_str())(0, out[0], out[1], out[2]);
        } else if (name == "OrvaneGetBitSyncOperationalStatus") {
            status = Symbol<GetFour>(full.c_str())(0, out[0], out[1], out[2], out[3]);
        } else if (name == "OrvaneGetBitsyncBIT") {
            status = Symbol<GetFive>(full.c_str())(0, out[0], out[1], out[2], out[3], out[4]);
        } else if (name == "OrvaneGetBitsyncProgrammedLoopBw") {
            status = Symbol<GetByte>(full.c_str())(0, out[0]);
        } else if (name == "OrvaneGetBsFspCount") {
            status = Symbol<GetHalf>(full.c_str())(0, reinterpret_cast<std::uint16_t*>(out[0]));
        } else if (name == "OrvaneEnableBsFspSigQualMode") {
            // This call and the disabling one receive no output pointers, so for them only the
            // status tells anything.
            status = Symbol<EnableFsp>(full.c_str())(0, 100, 0, 16, 0xFE6B2840, 0);
        } else if (name == "OrvaneDisableBsFspSigQualMode") {
            status = Symbol<DisableFsp>(full.c_str())(0);
        } else {
            // Any name not matched above is called as a getter of one 32-bit word. An export with
            // another signature needs its own branch before it joins kQuietExports, or it would be
            // called with the wrong arguments.
            status = Symbol<GetWord>(full.c_str())(0, reinterpret_cast<std::uint32_t*>(out[0]));
        }
        // All 80 bytes are checked, including rows the call was not given, so a write past one
        // output into the next row shows up too. A write of the fill value itself would go
        // unnoticed.
        bool untouched = true;
        for (const auto& row : out)
            for (std::uint8_t byte : row) untouched = untouched && byte == kUntouched;
        return {status, untouched};
    }

    std::unique_ptr<driver::CardOpenRecord> record_;
};

const char* const kQuietExports[] = {
    "OrvaneGetBitsyncMaxInputSource",
    "OrvaneGetBitsyncOptions",
    "OrvaneGetBitsyncProgrammedBitRate",
    "OrvaneGetBitsyncConfidenceLevel",
    "OrvaneGetBitsyncProgrammedInputCode",
    "OrvaneGetBitsyncProgrammedOutputCode",
    "OrvaneGetBitsyncProgrammedLoopBw",
    "OrvaneGetBitSyncOperationalStatus",
    "OrvaneGetLinkAnalysisOperationalStatus",
    "OrvaneGetBitsyncBIT",
    "OrvaneGetBitsyncLinkAnalysisBitCount",
    "OrvaneGetBitsyncLinkAnalysisErrorCount",
    "OrvaneGetBitsyncOffsetFrequency",
    "OrvaneGetBitsyncSignalVoltage",
    "OrvaneGetBitsyncSignalVoltageWStatus",
    "OrvaneGetBitsyncEstimatedEsNo",
    "OrvaneEnableBsFspSigQualMode",
    "OrvaneDisableBsFspSigQualMode",
    "OrvaneGetBsFspCount",
};

TEST_F(BitsyncLibraryTest, SimulationAnswersZeroAndLeavesTheOutputsAlone) {
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    for (const char* name : kQuietExports) {
        // Status 0 alone does not mean a value was delivered: the caller's buffers keep what they
        // held before.
        const Answer a = Call(name, "");
        EXPECT_EQ(a.status, 0) << name;
        EXPECT_TRUE(a.untouched) << name;
        // The simulated card has no channel B, so no daughter card there.
        EXPECT_EQ(Call(name, "Ch2").status, 4) << name << "Ch2";
    }
}

TEST_F(BitsyncLibraryTest, SimulationReportsALockedSynchronizerWithTheFspOption) {
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    std::int32_t status = -1;
    EXPECT_EQ(Symbol<GetInt>("OrvaneGetBitsyncStatus")(0, &status), 0);
    EXPECT_EQ(status, 2);
    // The same variable is passed again, but only the returned code is checked for channel B.
    EXPECT_EQ(Symbol<GetInt>("OrvaneGetBitsyncStatusCh2")(0, &status), 4);
    EXPECT_EQ(Symbol<GetInt>("OrvaneGetBitsyncStatus")(7, &status), 0)
        << "simulation answers before the card index matters";

    // Starts at 0 so that the expected 1 can only come from the call.
    std::uint8_t installed = 0;
    EXPECT_EQ(Symbol<GetByte>("OrvaneGetBsEnableFspOption")(0, &installed), 0);
    EXPECT_EQ(installed, 1);

    // The open call in OpenLibrary() filled this record; channel A reports a daughter card and B
    // none, which agrees with the status 4 of the Ch2 exports.
    const driver::CardOpenCardBlock& card = record_->Cards[0];
    EXPECT_EQ(card.DaughterDetectedA, 1);
    EXPECT_EQ(card.DaughterModelA, 4);
    EXPECT_EQ(card.HighestInputSourceA, 11);
    EXPECT_EQ(card.DaughterDetectedB, 0);
}

TEST_F(BitsyncLibraryTest, ASimulatedSetupLoadKeepsTheCallersSetup) {
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    setup::BitsyncSetupRecord setup{};
    setup::SetBitsyncSetupDefaults(4, setup);
    setup.BitRate = 2'000'000;
    setup.InputCode = 3;
    // The export takes a non-const pointer and could write back through it, so the copy is made
    // before the call as the reference for the comparison.
    const setup::BitsyncSetupRecord sent = setup;
    ASSERT_EQ(Symbol<LoadSetup>("OrvaneLoadBitsyncSetup")(0, &setup), 0);
    EXPECT_EQ(std::memcmp(&setup, &sent, sizeof setup), 0);
    // The same setup that channel A accepted is refused here, so the code comes from the missing
    // channel and not from the contents.
    EXPECT_EQ(Symbol<LoadSetup>("OrvaneLoadBitsyncSetupCh2")(0, &setup), 4);
}

}  // namespace
