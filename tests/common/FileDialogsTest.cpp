/*
 * Tests the open and save dialogs without a user interface, by installing a handler that plays the
 * user. Each call turns its arguments into a request, passes it to the handler and stores the
 * answer in the caller's file name only if there is one. The handler and the log sink are shared
 * by the whole process, so the fixture installs and removes them around each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/FileDialogs.h"
#include "platform/UiHooks.h"

namespace common {
namespace {

class FileDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetPlatformLogSink([this](const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override {
        // Both callbacks capture this fixture, so they must be gone before it is destroyed.
        SetFileDialogHandler({});
        platform::SetPlatformLogSink({});
    }

    // A dialog whose user answers `answer`; the requests it saw are kept.
    void InstallUser(std::optional<std::string> answer) {
        // The answer is captured by value because the handler runs after this function has
        // returned.
        SetFileDialogHandler([this, answer](const FileDialogRequest& request) {
            requests_.push_back(request);
            return answer;
        });
    }

    std::vector<FileDialogRequest> requests_;
    std::vector<std::string> logged_;
};

TEST_F(FileDialogsTest, ExtensionInAnyFormGivesOneFilterEntry) {
    const struct {
        const char* extension;
        const char* defaultExtension;
        const char* filter;
    } cases[] = {
        {"*.txt", "txt", "File Type (*.txt)|*.txt"},
        {".txt", "txt", "File Type (*.txt)|*.txt"},
        {"txt", "txt", "File Type (*.txt)|*.txt"},
        {"*.tar.gz", "tar.gz", "File Type (*.tar.gz)|*.tar.gz"},  // after the first "."
    };
    // The three spellings of txt must give identical results. In "*.tar.gz" everything after the
    // first dot counts, so the extension is tar.gz, not gz.
    for (const auto& c : cases) {
        const FileDialogRequest request = MakeFileDialogRequest(false, 0, "", c.extension, "");
        EXPECT_EQ(request.defaultExtension, c.defaultExtension) << c.extension;
        EXPECT_EQ(request.filter, c.filter) << c.extension;
    }
}

TEST_F(FileDialogsTest, ConfirmedDialogStoresTheChosenName) {
    InstallUser("/data/setups/Stream1.txt");
    std::string fileName = "before";
    // The preset drops the folder and everything from the first dot of the default name, so
    // setup.old.txt offers "setup".
    ASSERT_TRUE(OpenFileDialog(7, "/data/setups", "*.txt", fileName, "C:\\DATA\\setup.old.txt"));
    EXPECT_EQ(fileName, "/data/setups/Stream1.txt");
    ASSERT_TRUE(SaveFileDialog(7, "/data", "Opt", fileName, "Server8xOptions.Opt"));

    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[0].title, "Open File");
    EXPECT_FALSE(requests_[0].save);
    EXPECT_EQ(requests_[0].owner, 7u);
    EXPECT_EQ(requests_[0].initialDirectory, "/data/setups");
    EXPECT_EQ(requests_[0].presetName, "setup");  // the base name of the default name
    EXPECT_EQ(requests_[1].title, "Save File");
    EXPECT_TRUE(requests_[1].save);
    EXPECT_EQ(requests_[1].filter, "File Type (*.Opt)|*.Opt");
    EXPECT_EQ(requests_[1].presetName, "Server8xOptions");
}

TEST_F(FileDialogsTest, CancelledOrUnattendedDialogLeavesTheName) {
    InstallUser(std::nullopt);
    std::string fileName = "kept";
    EXPECT_FALSE(SaveFileDialog(0, "", "txt", fileName, "x.txt"));
    EXPECT_EQ(fileName, "kept");
    // A cancelled dialog is a normal answer and is not logged. With no handler the result is the
    // same false, but one line reports the title and filter that could not be shown.
    EXPECT_TRUE(logged_.empty());

    SetFileDialogHandler({});
    EXPECT_FALSE(OpenFileDialog(0, "", "txt", fileName, "x.txt"));
    EXPECT_EQ(fileName, "kept");
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("\"Open File\""), std::string::npos);
    EXPECT_NE(logged_[0].find("File Type (*.txt)|*.txt"), std::string::npos);
}

}  // namespace
}  // namespace common
