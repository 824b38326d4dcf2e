// The whole program on recorded hands: a pointing hand moves over a key of the in-air keyboard and
// pinches, and corvalo_replay types that key into an X window of a private X server.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/hand_video.hpp"
#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using testing::HandVideo;

// Two keys as tall as the picture: "j" on the left, "k" from x = 200 on.
const char* const two_keys = R"({
  "default_settings": {"default_key_width": 100, "default_key_height": 480, "default_key_bg_colour": [60, 60, 60]},
  "layouts": {"main": ["j", "k"]},
  "holdable_special_keys": [],
  "keys": {"j": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
           "k": {"x": 200, "y": 0, "width": 440, "height": "default", "bg_colour": "default"}}
})";

TEST(KeyboardClip, APointingHandThatPinchesOverAKeyTypesItOnce) {
    if (!fs::exists(fs::path(CORVALO_TESTDATA_DIR) / "hands")) GTEST_SKIP() << "no test pictures";
    if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup";
    const std::string display = testing::use_private_display();
    testing::TemporaryDataFolder folder;

    Json config = testing::read_shipped("config.json");
    // One tap however slowly the frames go; no repeats.
    config["events"]["keyboard"]["single_tap_min_bound"] = 0;
    config["events"]["keyboard"]["single_tap_max_bound"] = 1000;
    config["events"]["keyboard"]["hold_press_min_duration"] = 2000;
    Json gestures = testing::read_shipped("gestures.json");
    // The pinch picture turns the palm from the camera: here the fingertips are followed while the
    // hand is open, in both pictures.
    gestures["hand"]["facing_camera"] = {{"hand_closed", false}};
    const Json shipped_events = testing::read_shipped("events.json");
    testing::write_clip_data_folder(folder, config, gestures,
                                    {{"keyboard_pointer", shipped_events.at("keyboard_pointer")},
                                     {"keyboard_click", shipped_events.at("keyboard_click")}});
    folder.write("in_air_keyboard.json", two_keys);

    // The index tip of the pointing hand is seen at x = 421 - left, y = 85; the pinched one at
    // x = 363 - left, y = 298: from the gap between the keys onto "k", then a pinch there.
    HandVideo video(folder.folder() / "type.avi");
    const cv::Mat pointing = HandVideo::seen_as_is("hand_point_index_up_hagrid.png");
    video.move(pointing, 240, 100, 20);
    video.add(pointing, 100, 10);
    video.add(video.pinch(), 100, 15);
    video.add(pointing, 100, 10);
    const std::string clip = video.finish();

    testing::X11TestClient desktop(display);
    // The program's own window may take the focus; the keys come here all the same.
    ASSERT_EQ(XGrabKeyboard(desktop.display(), desktop.window(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    const auto result = testing::run_program("corvalo_replay", {clip, folder.folder().string()});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    XSync(desktop.display(), False);
    std::string typed;
    while (XPending(desktop.display()) > 0) {
        XEvent event;
        XNextEvent(desktop.display(), &event);
        if (event.type == KeyPress) typed += XKeysymToString(testing::X11TestClient::plain_keysym(event));
    }
    EXPECT_EQ(typed, "k") << result.output;
    EXPECT_EQ(desktop.held_inputs(), std::vector<std::string>{}) << "still held";
}

}  // namespace
}  // namespace corvalo
