/*
 * Control calls are logged and move a running flag, while queries answer from public fields that a
 * test sets beforehand. A load copies the words per frame out of the decom record, which separates
 * what reached the card from what was edited afterwards. The binary and ASCII file calls share one
 * writer and one reader, and differ only in the name they log. The simulator is reachable only
 * while the device flags include one.
 */
#pragma once

// A stream's setup operations that record every call in order and keep the
// stream's records in memory. Its setup files are small text files: a save
// writes "SETUP <words per frame>", a load takes a file that starts with
// "SETUP" and sets the words per frame from it, anything else is refused and
// changes nothing.

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "screens/setup/streamcards/SimulatorCards.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::test {

class RecordingStreamCards : public streamcards::StreamCards {
  public:
    RecordingStreamCards() : decom_(std::make_unique<setup::DecomSetupRecord>()) {
        setup::SetDecomSetupDefaults(*decom_);
    }

    int Stream() const override { return stream; }
    streamcards::StreamDevices Devices() const override { return devices; }
    bool SimulationMode() const override { return simulation; }
    setup::DecomSetupRecord& Decom() override { return *decom_; }

    bool DisableStreamInterrupts() override {
        Call("DisableStreamInterrupts");
        running = false;
        return true;
    }
    bool EnableStreamInterrupts() override {
        Call("EnableStreamInterrupts");
        running = true;
        return true;
    }
    void LoadDecomSetupAndStart() override {
        Call("LoadDecomSetupAndStart");
        // The count is noted even when the load is refused, so a test checks the running flag to
        // tell the two outcomes apart.
        loadedWords = decom_->WordsPerFrame;
        // A refused load also stops a stream that was running before the call.
        running = !refusesLoad;
    }
    void UpdateStreamSummary() override { Call("UpdateStreamSummary"); }
    bool FlushDecomFrameBuffers() override {
        Call("FlushDecomFrameBuffers");
        return true;
    }
    bool DumpDecomFrameBuffers() override {
        Call("DumpDecomFrameBuffers");
        // Dumping stops the stream, whereas flushing leaves the running flag as it was.
        running = false;
        return true;
    }
    bool StreamRunning() const override { return running; }

    void FollowDecomWithSimulator() override {
        if (devices.simulator) Call("FollowDecomWithSimulator");
    }
    // Only sources 4 and 5 have a rate, and only with their device present. With the default
    // fields and a bitsync, source 4 gives 2,000,000; source 5 without a simulator returns false
    // and leaves bitRate untouched.
    bool SourceBitRate(std::uint32_t inputSource, std::int32_t& bitRate) override {
        if (inputSource == 4 && devices.bitsync) {
            bitRate = bitsyncRate;
            return true;
        }
        if (inputSource == 5 && devices.simulator) {
            bitRate = simulatorRate;
            return true;
        }
        return false;
    }
    std::int32_t TarnInputRouting() const override { return routing; }
    void SetTarnInputRouting(std::int32_t selection) override { routing = selection; }

    std::string SetupFileName() override { return fileName; }
    void SetSetupFileName(const std::string& path) override { fileName = path; }
    bool SaveSetupFile(const std::string& path) override { return Write("SaveSetupFile", path); }
    bool LoadSetupFile(const std::string& path) override { return Read("LoadSetupFile", path); }
    bool ExportAsciiSetupFile(const std::string& path) override {
        return Write("ExportAsciiSetupFile", path);
    }
    bool ImportAsciiSetupFile(const std::string& path) override {
        return Read("ImportAsciiSetupFile", path);
    }
    void SetSetupDefaults() override {
        Call("SetSetupDefaults");
        // The record is reset in place, so references handed out by Decom stay valid.
        setup::SetDecomSetupDefaults(*decom_);
    }
    streamcards::SimulatorCards* Simulator() override {
        // The flag and the pointer must both be set: a flag without a pointer still gives null.
        return devices.simulator ? simulator : nullptr;
    }

    // The calls since the last Take, in order.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    int stream = 0;
    streamcards::StreamDevices devices{};
    bool simulation = false;
    bool running = true;
    bool refusesLoad = false;  // the driver refuses the load: the stream stays stopped
    std::int32_t bitsyncRate = 2'000'000;
    std::int32_t simulatorRate = 500'000;
    std::int32_t routing = 0;
    std::string fileName;
    int loadedWords = 0;
    std::vector<std::string> calls;
    streamcards::SimulatorCards* simulator = nullptr;  // given with devices.simulator

  private:
    void Call(const std::string& name) { calls.push_back(name); }

    // Replaces the whole file, so 64 words per frame leaves exactly "SETUP 64". A path that cannot
    // be opened puts the stream in a failed state, which becomes the false result; the call is
    // logged either way.
    bool Write(const char* name, const std::string& path) {
        Call(std::string(name) + " " + path);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "SETUP " << decom_->WordsPerFrame;
        return static_cast<bool>(out);
    }

    bool Read(const char* name, const std::string& path) {
        Call(std::string(name) + " " + path);
        std::ifstream in(path, std::ios::binary);
        std::string tag;
        int words = 0;
        // Tag and number are both parsed before the record is touched, so a refusal changes
        // nothing: "SETUP 64" is taken, "SETUP x" fails on the number and "OTHER 64" on the tag.
        if (!(in >> tag >> words) || tag != "SETUP") return false;
        decom_->WordsPerFrame = static_cast<std::int16_t>(words);
        return true;
    }

    std::unique_ptr<setup::DecomSetupRecord> decom_;
};

}  // namespace screens::test
