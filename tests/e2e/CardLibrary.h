#pragma once

// The driver library as a program loads it, by name, over the stand-in
// kernel driver, under a scratch root folder of its own that the test fills
// (virtual cards, marker files) before loading it. The card exports a
// program reaches by name have their types here.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/exports/CardOpenRecord.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "setup/DecomSetupRecord.h"

namespace test {

using CountPciCards = std::int32_t (*)(std::int32_t*, std::uint8_t*);
using Open = std::int32_t (*)(driver::CardOpenRecord*);
using DecomLoadSetupAndStart = std::int32_t (*)(std::int32_t, std::uint8_t,
                                                setup::DecomSetupRecord*);

class CardLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-e2e-driver-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "SYSTEM" / "ERLOGS");
        std::filesystem::create_directories(root_ / "SYSTEM" / "HARDWARECONFIGURATION");
        platform::SetRootFolder(root_.string());
    }

    void TearDown() override {
        if (library_ != platform::kInvalidHandle) platform::FreeModule(library_);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

    template <class F>
    F Symbol(const char* name) const {
        return reinterpret_cast<F>(platform::GetModuleSymbol(library_, name));
    }

    // Virtual cards as `cards` describes them, shared-memory output on, the
    // library loaded and the card exports looked up.
    void LoadOnCards(const std::string& cards) {
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", cards);
        Write("EnableOrvaneSharedMemMode.txt", "");
        library_ = platform::LoadModule("Orvane_V732.dll");
        ASSERT_NE(library_, platform::kInvalidHandle) << platform::ModuleErrorText();
        countPciCards_ = Symbol<CountPciCards>("OrvaneCountPciCards");
        open_ = Symbol<Open>("OrvaneOpen");
        loadSetup_ = Symbol<DecomLoadSetupAndStart>("OrvaneDecomLoadSetupAndStart");
        ASSERT_NE(countPciCards_, nullptr);
        ASSERT_NE(open_, nullptr);
        ASSERT_NE(loadSetup_, nullptr);
    }

    std::string LibraryLog() const {
        std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane_Dll.Log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path root_;
    std::string savedRoot_;
    platform::Handle library_ = platform::kInvalidHandle;
    CountPciCards countPciCards_ = nullptr;
    Open open_ = nullptr;
    DecomLoadSetupAndStart loadSetup_ = nullptr;
};

}  // namespace test
