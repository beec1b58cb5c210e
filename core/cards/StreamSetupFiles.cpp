// The save and load of a stream's complete setup, in both file forms.

#include <memory>

#include "common/ProgramLog.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "setup/files/AsciiSetupFile.h"
#include "setup/files/SetupRecordFile.h"
#include "setup/files/UserWaveFile.h"

namespace core::cards {

// Builds a separate copy on the heap, which the save functions write out and the load functions
// use as the base to read into.
std::unique_ptr<setup::StreamSetup> progcardclass::GatherStreamSetup(StreamBlock& block) const {
    // Defaults stand for the devices the stream lacks.
    auto setup = std::make_unique<setup::StreamSetup>();
    // Must come first, since the copies below overwrite the defaults only for devices that are
    // present.
    setup::SetStreamSetupDefaults(*setup);
    setup->decom = block.decom;
    if (block.bitsync) setup->bitsync = block.bitsync->Setup();
    if (block.wend) setup->wend = block.wend->Setup();
    if (block.irig) setup->irig = block.irig->Setup();
    if (block.simulator) {
        progsimulatorclass& simulator = *block.simulator;
        setup->simulator = simulator.Setup();
        setup->fmDeviation = static_cast<std::uint32_t>(simulator.Deviation());
        setup->premodFilter = static_cast<std::uint32_t>(simulator.FilterIndex());
        setup->waveNames = simulator.WaveFileNames();
    }
    return setup;
}

// Changes only the records held in memory; no adapter's LoadSetup is called here. Parts of the
// setup for devices the stream lacks are dropped.
void progcardclass::ApplyStreamSetup(StreamBlock& block, const setup::StreamSetup& setup) {
    block.decom = setup.decom;
    if (block.bitsync) block.bitsync->Setup() = setup.bitsync;
    if (block.wend) block.wend->Setup() = setup.wend;
    if (block.irig) block.irig->Setup() = setup.irig;
    if (!block.simulator) return;
    progsimulatorclass& simulator = *block.simulator;
    simulator.Setup() = setup.simulator;
    // Gathering casts these two to unsigned and this casts them back, so a 32-bit value of -1
    // travels as 4294967295 and arrives as -1 again.
    simulator.SetFileSettings(static_cast<std::int32_t>(setup.fmDeviation),
                              static_cast<std::int32_t>(setup.premodFilter));
    // The names must be in place before the loop, which reads and clears them in the simulator's
    // own list.
    simulator.WaveFileNames() = setup.waveNames;
    // Dynamic words on a user wave get it from its file; the others name none.
    for (int i = 0; i < setup::kSimDynamicWords; ++i) {
        // A reference, so clearing it empties the simulator's entry while the setup passed in
        // keeps its name.
        std::string& name = simulator.WaveFileNames()[i];
        if (setup.simulator.DynamicWords[i].WaveForm != setup::kSimMaxWaveForm) {
            name.clear();
        } else if (!setup::ReadUserDefWaveFile(name, simulator.Waves()[i])) {
            // A wave file that cannot be read is only logged: the name stays, the remaining words
            // are still handled, and the load as a whole still succeeds.
            common::LogInfo("USER WAVE FILE NOT FOUND " + name, i + 1, false);
        }
    }
}

bool progcardclass::SaveStreamSetupFile(int stream, const std::string& fileName) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return false;
    return setup::WriteSetupFile(fileName, fileVersions_, *GatherStreamSetup(*block));
}

bool progcardclass::LoadStreamSetupFile(int stream, const std::string& fileName) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return false;
    // Reading starts from the stream's present setup, so any field the reader leaves untouched
    // keeps its current value when the whole is applied.
    const std::unique_ptr<setup::StreamSetup> setup = GatherStreamSetup(*block);
    // A failed read may have altered the copy, but the stream's block and adapters have not been
    // touched yet.
    if (!setup::ReadSetupFile(fileName, *setup)) return false;
    ApplyStreamSetup(*block, *setup);
    // Remembered only after the setup has been applied, so a failed load leaves the previous name
    // standing.
    LastSetupFile(stream) = fileName;
    return true;
}

bool progcardclass::SaveStreamAsciiSetupFile(int stream, const std::string& fileName) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return false;
    return setup::WriteAsciiSetupFile(false, fileName, fileVersions_, *GatherStreamSetup(*block));
}

// Follows the same read-into-a-copy path as LoadStreamSetupFile, so a failed read changes nothing
// in the stream, but it leaves LastSetupFile as it was.
bool progcardclass::LoadStreamAsciiSetupFile(int stream, const std::string& fileName) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return false;
    const std::unique_ptr<setup::StreamSetup> setup = GatherStreamSetup(*block);
    if (!setup::ReadAsciiSetupFile(false, fileName, *setup)) return false;
    ApplyStreamSetup(*block, *setup);
    return true;
}

}  // namespace core::cards
