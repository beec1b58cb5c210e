/*
 * Gives each driver test a scratch root folder with an open debug log in it, and turns that log
 * back into entries a test can check. SetUp saves the process-wide root before replacing it, and
 * TearDown puts it back once the log is closed. The query methods all go through Log(), which
 * reads and parses the whole file again on each call, so a result is a snapshot.
 */
#include "DriverFixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/ProgramLog.h"
#include "driver/library/DebugLog.h"
#include "driver/kernel/KernelDriver.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"

namespace driver::test {

namespace {
constexpr char kLogName[] = "DriverTest";
}

void DriverTest::SetUp() {
    StandInTest::SetUp();
    savedRoot_ = platform::RootFolder();
    char pattern[] = "/tmp/orvane-driver-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    platform::SetRootFolder(root_);
    platform::SetBeepWaiting(false);
    // Comes after SetRootFolder because Log() looks for the file under root_.
    OpenDebugLog(kLibraryVersion, kLogName, "", kLogName);
}

void DriverTest::TearDown() {
    CloseDebugLog();
    CloseDriverHandle();
    SetDriverDeviceName(kDefaultDriverName);
    platform::SetBeepWaiting(true);
    platform::SetRootFolder(savedRoot_);
    std::filesystem::remove_all(root_);
    StandInTest::TearDown();
}

std::vector<LogEntry> DriverTest::Log() const {
    std::ifstream in(Path(std::string(kLogName) + ".Log"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An entry: code, time, text; the text may hold line ends of its own.
    static const std::regex head(R"((-?\d{5,})  \d{3}:\d{2}:\d{2}:\d{2}\.\d{6}  )");
    std::vector<LogEntry> entries;
    auto it = std::sregex_iterator(text.begin(), text.end(), head);
    for (; it != std::sregex_iterator(); ++it) {
        const auto next = std::next(it);
        const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
        // A body runs to the next head, or to the end of the file for the last entry.
        const std::size_t end = next == std::sregex_iterator()
                                    ? text.size()
                                    : static_cast<std::size_t>(next->position());
        std::string body = text.substr(start, end - start);
        // Only one closing line end goes: "a\r\n\r\n" stays "a\r\n".
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0)
            body.resize(body.size() - 2);
        entries.push_back({std::stoi((*it)[1].str()), body});
    }
    return entries;
}

std::vector<std::string> DriverTest::LogLinesWith(const std::string& part) const {
    std::vector<std::string> lines;
    for (const LogEntry& entry : Log()) {
        if (entry.text.find(part) != std::string::npos) lines.push_back(entry.text);
    }
    return lines;
}

bool DriverTest::Logged(const std::string& text, std::int32_t code) const {
    for (const LogEntry& entry : Log()) {
        if (entry.text == text && entry.code == code) return true;
    }
    return false;
}

int DriverTest::LogCount(const std::string& text) const {
    int count = 0;
    for (const LogEntry& entry : Log()) count += entry.text == text ? 1 : 0;
    return count;
}

}  // namespace driver::test
