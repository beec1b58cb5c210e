/*
 * Gives each test a temporary platform root holding a simulation file, and puts the previous root
 * back afterwards. Tests call LoadLibrary themselves, then Symbol for typed function pointers,
 * which are valid only until teardown frees the module.
 */
#pragma once

// The driver library as a program loads it, by name, in simulation with one
// simulated card under a scratch root folder of its own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace test {

class SimulatedLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Saved before the first assertion, because gtest runs TearDown even when SetUp fails
        // fatally.
        savedRoot_ = platform::RootFolder();
        // A writable array, since mkdtemp replaces the six X's in place.
        char pattern[] = "/tmp/orvane-e2e-library-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "SYSTEM" / "ERLOGS");
        fs::create_directories(root_ / "SYSTEM" / "HARDWARECONFIGURATION");
        std::ofstream(root_ / "SYSTEM" / "HARDWARECONFIGURATION" / "Orvane_Dll.SIM")
            << "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=1\r\n";
        platform::SetRootFolder(root_.string());
    }

    void TearDown() override {
        // The handle is still invalid if the test never loaded the library.
        if (library_ != platform::kInvalidHandle) platform::FreeModule(library_);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    void LoadLibrary() {
        library_ = platform::LoadModule("Orvane_V732.dll");
        // A fatal failure returns from this function only; the calling test runs on unless it
        // checks.
        ASSERT_NE(library_, platform::kInvalidHandle) << platform::ModuleErrorText();
    }

    // F must match the export's real signature, as the cast checks nothing. A missing name fails
    // the test but still returns null.
    template <class F>
    F Symbol(const char* name) const {
        const auto function = reinterpret_cast<F>(platform::GetModuleSymbol(library_, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    std::filesystem::path root_;
    std::string savedRoot_;
    platform::Handle library_ = platform::kInvalidHandle;
};

}  // namespace test
