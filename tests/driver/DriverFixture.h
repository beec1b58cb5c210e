#pragma once

// The driver library against the real stand-in kernel driver: a fresh
// attach of the stand-in, a scratch root folder holding the library's log
// (and the service table), and the library's device handle closed after
// each test so that nothing is left behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vcard/StandIn.h"

namespace driver::test {

struct LogEntry {
    std::int32_t code;
    std::string text;
};

class DriverTest : public vcard::test::StandInTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The library log so far, entry by entry (the log stays open).
    std::vector<LogEntry> Log() const;
    // The texts of the entries whose text contains `part`.
    std::vector<std::string> LogLinesWith(const std::string& part) const;
    bool Logged(const std::string& text, std::int32_t code) const;
    // How many entries are exactly this text.
    int LogCount(const std::string& text) const;

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    std::string root_;

  private:
    std::string savedRoot_;
};

using vcard::test::Eventually;

}  // namespace driver::test
