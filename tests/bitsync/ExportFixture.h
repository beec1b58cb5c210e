#pragma once

// The library's exports over card 0's link to the stand-in's Tarn, in the
// test process, on a fake clock; every test starts from a freshly loaded
// library state.

#include <gtest/gtest.h>

#include "TestLinks.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/library/LibraryState.h"

namespace bitsync::test {

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLibraryState();
        CardAt(0)->Link = &link_;
    }
    void TearDown() override { ResetLibraryState(); }

    vcard::TarnResponder& Tarn() { return link_.Tarn(); }
    // The setup the card last took for a channel.
    const std::array<std::uint8_t, 20>& SentSetup(int channel) { return Tarn().ChannelSetup(channel); }

    ::test::FakeClock clock_;
    ResponderLink link_{clock_};
};

}  // namespace bitsync::test
