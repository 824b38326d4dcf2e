// The shipped squat event on a recorded clip: every squat presses the key once, at the desktop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"
// Xlib's macros last: they clash with names above.
#include "support/x11_test_client.hpp"
#include <X11/keysym.h>

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

TEST(ExerciseMode, EachSquatOfTheClipPressesTheKeyOnceAndNothingElse) {
    const fs::path clip = testdata / "video" / "body_squats_tfjs.mp4";
    if (!fs::exists(clip)) GTEST_SKIP() << "no clip at " << clip;
    if (!fs::exists(shipped_data / "ml_models" / "pose")) GTEST_SKIP() << "run ./setup for the pose models";
    const std::string display = testing::use_private_display();
    testing::TemporaryDataFolder folder;
    // The squat event alone: the clip's hands would otherwise be read as the mode-change fist.
    testing::write_clip_data_folder(folder, testing::read_shipped("config.json"), testing::read_shipped("gestures.json"),
                                    {{"squat_press", testing::read_shipped("events.json").at("squat_press")}});

    testing::X11TestClient desktop(display);
    const auto result = testing::run_program("corvalo_replay", {clip.string(), folder.folder().string()},
                                             testing::ErrorStream::apart);
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    // The exercise actions' lines are standard output, standard error stays for the error line.
    EXPECT_THAT(result.output, HasSubstr("TRIGGERED\n"));
    EXPECT_THAT(result.errors, Not(AnyOf(HasSubstr("TRIGGERED"), HasSubstr("RELEASED"))));

    int space_presses = 0;
    int space_releases = 0;
    int other_inputs = 0;
    bool space_down = false;
    for (const auto& event : desktop.pending_events()) {
        if (event.type == KeyPress || event.type == KeyRelease) {
            if (testing::X11TestClient::plain_keysym(event) != XK_space) {
                ++other_inputs;
                continue;
            }
            space_down = event.type == KeyPress;
            ++(space_down ? space_presses : space_releases);
        }
        if (event.type == ButtonPress || event.type == ButtonRelease) ++other_inputs;
    }
    // Three descents; the last one is still held when the clip ends.
    EXPECT_EQ(space_presses, 3) << result.output;
    EXPECT_EQ(space_releases, 3);
    EXPECT_FALSE(space_down);
    EXPECT_EQ(other_inputs, 0);
}

}  // namespace
}  // namespace corvalo
