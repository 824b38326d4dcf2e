// The shipped extremity events on a recorded clip: a wrist entering a trigger's box clicks or holds
// the key once, at the desktop.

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
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

// The shipped extremity mode without its mode changes, its triggers moved to where the clip's wrists
// rest while both arms are raised (about frames 40 to 73 of the mirrored clip); the shipped ones
// sit higher than the wrists ever reach.
void write_extremity_data_folder(const testing::TemporaryDataFolder& folder) {
    Json config = testing::read_shipped("config.json");
    Json& triggers = config["body_gestures"]["extremity_triggers"];
    triggers["left_hand_raised"]["coordinates"] = {245, 150};
    triggers["right_hand_raised"]["coordinates"] = {327, 150};
    const Json shipped_events = testing::read_shipped("events.json");
    const Json shipped_modes = testing::read_shipped("mode_controller.json");
    Json events = Json::object();
    for (const auto& name : shipped_modes.at("modes").at("extremity")) {
        const Json& event = shipped_events.at(name.get<std::string>());
        if (event.at("type") == "ExtremityTriggerEvent") events[name.get<std::string>()] = event;
    }
    testing::write_clip_data_folder(folder, config, testing::read_shipped("gestures.json"), events);
}

TEST(ExtremityMode, EachWristEntryOfTheClipClicksOrHoldsTheKeyOnce) {
    const fs::path clip = testdata / "video" / "body_arms_raised_one_leg_tfjs_pose1.mp4";
    if (!fs::exists(clip)) GTEST_SKIP() << "no clip at " << clip;
    if (!fs::exists(shipped_data / "ml_models" / "pose")) GTEST_SKIP() << "run ./setup for the pose models";
    const std::string display = testing::use_private_display();
    testing::TemporaryDataFolder folder;
    write_extremity_data_folder(folder);

    testing::X11TestClient desktop(display);
    const auto result = testing::run_program("corvalo_replay", {clip.string(), folder.folder().string()},
                                             testing::ErrorStream::apart);
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    // The handlers' diagnostic lines are standard output; standard error is kept for the error line.
    EXPECT_THAT(result.output, HasSubstr("Activated extremity triggers: "));
    EXPECT_THAT(result.errors, Not(HasSubstr("Activated extremity triggers")));

    int left_presses = 0;
    int left_releases = 0;
    int w_presses = 0;
    int w_releases = 0;
    int other_inputs = 0;
    bool left_down = false;
    bool w_down = false;
    for (const auto& event : desktop.pending_events()) {
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            if (event.xbutton.button != Button1) {
                ++other_inputs;
                continue;
            }
            left_down = event.type == ButtonPress;
            ++(left_down ? left_presses : left_releases);
        }
        if (event.type == KeyPress || event.type == KeyRelease) {
            if (testing::X11TestClient::plain_keysym(event) != XK_w) {
                ++other_inputs;
                continue;
            }
            w_down = event.type == KeyPress;
            ++(w_down ? w_presses : w_releases);
        }
    }
    // Both arms go up once and come down again: one click, and the key held while the wrist stays in
    // its box. The hold repeats by the clock, so a slower run sees it more often, each time let up.
    EXPECT_EQ(left_presses, 1) << result.output;
    EXPECT_EQ(left_releases, 1);
    EXPECT_GE(w_presses, 1);
    EXPECT_EQ(w_releases, w_presses);
    EXPECT_FALSE(left_down);
    EXPECT_FALSE(w_down);
    EXPECT_EQ(other_inputs, 0);
}

}  // namespace
}  // namespace corvalo
