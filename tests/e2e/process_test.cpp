// Whole-program runs: how start-up failures end the process.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"

namespace corvalo {
namespace {

using testing::run_program;

// Both arguments are unusable: the clip does not exist and the folder holds no config.json. The
// output has to name the config and not the frame, which shows that the config is needed before
// the clip is.
TEST(Process, MissingConfigEndsWithStatusOneBeforeAnyWindow) {
    testing::TemporaryDataFolder empty;
    const auto result = run_program("corvalo_replay", {"/nonexistent.avi", empty.folder().string()});
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find("config.json"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Could not read the frame"), std::string::npos)
        << "the run ended before the camera was opened: " << result.output;
}

TEST(Process, NoCameraEndsWithStatusOneAndTheReadError) {
    // With a camera present the read would not fail, so the expected status and message could not
    // be met.
    if (std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera at /dev/video0";
    testing::use_private_display();
    const auto result = run_program("corvalo", {});
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find("Could not read the frame"), std::string::npos) << result.output;
}

TEST(Process, NoDesktopEndsWithAClearError) {
    testing::TemporaryDataFolder folder;
    folder.write("config.json", R"({"general": {"view": {"window_name": "w"}}, "events": {"keyboard": {"gestures": []}}})");
    const char* display = std::getenv("DISPLAY");
    // The value is copied before the variable is removed, since the pointer from getenv may not
    // outlive a change of the environment. The copy is put back right after the run, for later
    // tests in this process; a variable that was unset or empty stays unset.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    const auto result = run_program("corvalo_replay", {"/nonexistent.avi", folder.folder().string()});
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find("DISPLAY"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace corvalo
