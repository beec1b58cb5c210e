#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// A program-log line as its number and text, without the time between them.
struct LogLine {
    std::string number;
    std::string text;
    friend bool operator==(const LogLine&, const LogLine&) = default;
    friend std::ostream& operator<<(std::ostream& out, const LogLine& line) {
        return out << line.number << " " << line.text;
    }
};

// The lines of a log file's text.
inline std::vector<LogLine> SplitLogLines(const std::string& logText) {
    std::istringstream log(logText);
    std::vector<LogLine> lines;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t text = line.find("  ", 8);  // after the number and the time
        lines.push_back(LogLine{line.substr(0, 6), line.substr(text + 2)});
    }
    return lines;
}

}  // namespace test
