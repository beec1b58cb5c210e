// The simulator page in the whole program: the main window on the offscreen
// platform over the real driver library in simulation, whose simulator
// builds the stream's frames. The operator gives a word a value in the word
// values dialog, loads the simulator, and the frames the stream delivers to
// the shared-memory output carry the value at that word.

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "SetupWindowsFixture.h"
#include "core/cards/SimulatorAdapter.h"
#include "driver/card/SharedMemOutBlock.h"
#include "platform/Mapping.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/simulator/SimSetupMMIUnit.h"
#include "screens/setup/simulator/SimValuesDialog.h"
#include "setup/FrameHeader.h"

namespace {

using screens::cardsetup::PageKind;
using test::SetupWindowsTest;

// Whether every frame of the latest block holds `value` at `word` (from 1).
bool FramesHoldValue(const driver::SharedMemOutBlock& block, int wordsPerFrame, int word,
                     std::uint16_t value) {
    const std::uint32_t length = __atomic_load_n(&block.BlockLength, __ATOMIC_ACQUIRE);
    const std::size_t frameBytes = (wordsPerFrame + setup::kFrameHeaderWords) * 2u;
    if (length == 0 || length % frameBytes != 0 || length > sizeof(block.FrameBlock)) return false;
    for (std::size_t offset = 0; offset < length; offset += frameBytes) {
        std::uint16_t held = 0;
        std::memcpy(&held, block.FrameBlock + offset + (setup::kFrameHeaderWords + word - 1) * 2u,
                    sizeof(held));
        if (held != value) return false;
    }
    return true;
}

TEST_F(SetupWindowsTest, AWordValueSetOnTheSimulatorPageReachesTheDeliveredFrames) {
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    screens::cardsetup::TMfCardSetupMMIForm* window = SetupWindow(form);
    ASSERT_NE(window, nullptr);
    auto* page =
        dynamic_cast<screens::simulator::TSimSetupMMIForm*>(window->Page(PageKind::Simulator));
    ASSERT_NE(page, nullptr);
    window->SelectPage(PageKind::Simulator);
    ASSERT_TRUE(page->isVisible());

    const int words = form.Cards()->Stream(0)->decom.WordsPerFrame;
    constexpr int kWord = 20;
    constexpr std::uint16_t kValue = 0x1234;
    const auto output = platform::Mapping::Open(driver::kSharedMemMappingName + std::string("0"));
    ASSERT_NE(output, nullptr);
    const auto& block = *static_cast<const driver::SharedMemOutBlock*>(output->Data());
    ASSERT_TRUE(ProcessUntil([&] { return block.BlockCounter > 1; }));
    ASSERT_FALSE(FramesHoldValue(block, words, kWord, kValue));

    page->SetValuesDialogRunner([&](screens::simulator::TSimValuesDlg& dialog) {
        dialog.GridMouseDown(kWord, false, false);
        AnswerNextPrompt("0x1234");
        dialog.MenuSameValueClick();
        dialog.ButtonApplyClick();
    });
    QTest::mouseClick(page->ButtonWordAttributes, Qt::LeftButton);
    EXPECT_TRUE(page->LabelSettingsNotLoaded->isVisible());
    EXPECT_EQ(form.Cards()->Stream(0)->simulator->Setup().Words[kWord - 1].SimValue, kValue);

    QTest::mouseClick(page->ButtonLoadSimulator, Qt::LeftButton);
    EXPECT_FALSE(page->LabelSettingsNotLoaded->isVisible());
    ASSERT_TRUE(ProcessUntil([&] { return FramesHoldValue(block, words, kWord, kValue); }))
        << "block length " << block.BlockLength;

    form.CloseProgram();
}

}  // namespace
