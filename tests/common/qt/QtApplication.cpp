// One QApplication for the whole test run (the tests run on the offscreen
// platform, set in their environment).
#include <gtest/gtest.h>

#include <memory>

#include "support/OffscreenApplication.h"

namespace {

class QtApplicationEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        static char name[] = "common_qt_tests";
        application_ = std::make_unique<test::OffscreenApplication>(name);
    }
    void TearDown() override { application_.reset(); }

  private:
    std::unique_ptr<test::OffscreenApplication> application_;
};

[[maybe_unused]] testing::Environment* const kApplication =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
