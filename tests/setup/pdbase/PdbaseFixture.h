#pragma once

// Scratch root, program log and file writers for the parameter-database
// tests. Fixture files are made here from the file layouts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "common/Speaker.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "setup/LoggedLines.h"
#include "setup/RecordText.h"
#include "setup/pdbase/ParamRecord.h"
#include "setup/pdbase/PdbaseHeader.h"

namespace setup::pdb {

using Lines = std::vector<std::string>;

// An element of an array inside a packed record, read into a value: the
// test macros take references, and the element may be misaligned.
template <class T>
T Val(T value) {
    return value;
}
using ::test::LogLine;
using ::test::SplitLogLines;

inline std::string JoinLines(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

inline std::string Tabbed(const Lines& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) text += (i ? "\t" : "") + columns[i];
    return text;
}

// The 58 columns of a current parameter line, every one set apart from zero.
// A column is never empty: two tabs in a row are one separator, so a name
// that is not there is written as a blank.
inline Lines Columns26(const std::string& name = "TEMP 1", const std::string& cvt = "10") {
    return {"word a",
            name,
            cvt,
            "11",
            "0",
            "VOLTS",
            "Bus voltage",
            "1",
            "50",
            "1",
            "15",
            "0",
            "16",
            "16",
            "2",
            "1",
            "2",
            " ",
            "-1",
            "255",
            "3",
            " ",
            "1048575",
            " ",
            "70000",
            "0",
            "0.5",
            "-3.25",
            "1",
            "2",
            "3",
            "4",
            "5",
            "6",
            "7",
            "8",
            "XOR 0xFF;SHL 20;BYTESWAP",
            "31",
            "100.5",
            "-100.5",
            "Bus V",
            "1",
            "1",
            "2",
            "3",
            "4",
            "1.5",
            "2.5",
            "3.5",
            "4.5",
            "1",
            "2",
            "3",
            "4",
            "5",
            "6",
            "7",
            "8"};
}

// A current (version 26) header, one value a line, each value telling its
// field apart.
inline Lines Header26() {
    Lines h = {"26.0", "16", "128", "1", "chapter 8", "2", "1", "50.5"};
    for (int i = 0; i < 16; ++i) h.push_back(std::to_string(101 + i));
    h.insert(h.end(), {"mytables", "server.dll"});
    for (int i = 0; i < 16; ++i) h.push_back(std::to_string(201 + i));
    h.insert(h.end(), {"client.sds", "spare one", "", "spare two", "4277009102", "123", "99", "1",
                       "1", "Line one", "line two", "line three", "line four", "line five",
                       // Chapter 8, the embedded time library
                       "1", "2", "1", "timelib-with-a-very-long-name.so",
                       // audio: has, start, interval, stop, format, rate, 16 bits
                       "1", "5", "8", "120", "2", "22050", "1",
                       // video: has, start, interval, stop, format, audio bits, width,
                       // frame rate, height, spare, audio type, PIDs, audio rate, reserved
                       "1", "7", "9", "121", "3", "16", "640", "25", "480", "0", "9", "2000",
                       "2001", "44100", "0",
                       // time: has, start word, words, user value
                       "1", "11", "3", "77",
                       // embedded PCM 1 and the card's frame for it
                       "1", "31", "32", "33", "4", "35", "1", "12", "24", "2", "16435934", "120",
                       "3", "1", "0", "2", "64", "8", "0",
                       // embedded PCM 2
                       "1", "41", "42", "43", "2", "45", "0", "10", "16", "3", "60159", "110", "1",
                       "0", "1", "4",
                       // bit rate, subframe id word and bit, frames per interrupt
                       "1000000", "128", "7", "0"});
    return h;
}

// A whole text file: comment, "***", header, "*.*", parameter lines.
inline std::string TextFile(const Lines& header, const Lines& params) {
    Lines all = {"Parameter database for the tests", "  * * *  "};
    all.insert(all.end(), header.begin(), header.end());
    all.push_back("*.* parameters follow");
    all.insert(all.end(), params.begin(), params.end());
    return JoinLines(all);
}

// A record of the record file with a name and a CVT location.
inline ParamRecord MakeRecord(const std::string& name, std::uint32_t cvt) {
    ParamRecord record{};
    SetRecordText(record.ParamName, name);
    record.CvtLocation = cvt;
    return record;
}

inline std::string RecordFile(const PdbaseHeader& header, const std::vector<ParamRecord>& records) {
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const auto& record : records) {
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

class PdbaseTest : public ::test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        platform::ClearUnattendedBoxes();
        platform::SetPlatformLogSink([](const std::string&) {});
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("PDBASE");
        OpenLog();
    }

    // The error sound's pause is a real wait; the tests load many bad files.
    static void OpenLog() {
        common::OpenProgramLog(false, "1.0", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        common::Speaker()->SetMute(true);
    }
    void TearDown() override {
        if (common::ProgramLogIsOpen()) common::CloseProgramLog(false);
        platform::SetPlatformLogSink({});
        platform::ClearUnattendedBoxes();
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    // The log's lines after the start banners, as number and text.
    std::vector<LogLine> LoggedLines() {
        common::CloseProgramLog(false);
        std::vector<LogLine> lines = SplitLogLines(ReadFile("SYSTEM/ERLOGS/Orvane.Log"));
        lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
        if (!lines.empty()) lines.pop_back();  // the end banner
        return lines;
    }

    std::vector<std::string> LoggedTexts() {
        std::vector<std::string> texts;
        for (const auto& line : LoggedLines()) texts.push_back(line.text);
        return texts;
    }

    // A system path under the scratch root's "PDBASE" folder.
    static std::string DbPath(const std::string& name) { return "\\PDBASE\\" + name; }
    void WriteDb(const std::string& name, const std::string& bytes) {
        WriteFile("PDBASE/" + name, bytes);
    }
};

}  // namespace setup::pdb
