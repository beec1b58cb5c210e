#pragma once

// The bit-sync page shown on the offscreen platform over a recording stream
// (`Cards`, a RecordingDeviceCards), made at the first Form(), which waits
// for the load its construction asks for. The page runs its card commands
// on its own worker: Settle waits until their results are shown.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {

inline constexpr int kSettleMs = 60'000;

template <class Cards>
class BitsyncFormFixture : public ::testing::Test {
  protected:
    bitsync::TBitsyncSetupMMIForm& Form() {
        if (!form_) {
            bitsync::BitsyncPageEnvironment environment;
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            form_ = std::make_unique<bitsync::TBitsyncSetupMMIForm>(
                nullptr, cards, std::move(environment), nullptr, nullptr);
            form_->resize(731, 500);
            form_->show();
            Settle();
        }
        return *form_;
    }
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form_->CardWorkPending(); }, kSettleMs));
    }

    Cards cards;
    ScriptedPrompts prompts;
    int edited = 0;
    std::unique_ptr<bitsync::TBitsyncSetupMMIForm> form_;
};

}  // namespace screens::test
