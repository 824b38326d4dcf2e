// The shipped presenter modes on a clip of the test pictures: a pinch turns one page, a lowered hand
// pauses, and in the pause a pinch turns none until the palm has faced the camera again.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/hand_video.hpp"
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

const fs::path testdata = CORVALO_TESTDATA_DIR;

// The shipped presenter and presenter_paused modes with their events, less the steps to the next
// mode of the cycle (the face module would only slow the run).
void write_presenter_data_folder(const testing::TemporaryDataFolder& folder) {
    const Json shipped_events = testing::read_shipped("events.json");
    const Json shipped_modes = testing::read_shipped("mode_controller.json");
    Json events = Json::object();
    Json modes = Json::object();
    for (const char* mode : {"presenter", "presenter_paused"}) {
        modes[mode] = Json::array();
        for (const auto& name : shipped_modes.at("modes").at(mode)) {
            const Json& event = shipped_events.at(name.get<std::string>());
            bool steps_on = false;
            for (const auto& [trigger, call] : event.at("triggers").items()) steps_on |= call[0] == "IterativeModeChange";
            if (steps_on) continue;
            events[name.get<std::string>()] = event;
            modes[mode].push_back(name);
        }
    }
    for (const char* name : {"config.json", "gestures.json", "in_air_keyboard.json"}) {
        folder.write(name, testing::read_shipped(name).dump(4));
    }
    folder.write("events.json", events.dump(4));
    folder.write("mode_controller.json",
                 Json{{"modes", modes}, {"iteration_order", Json::object()}, {"default", "presenter"}}.dump(4));
    fs::create_directory_symlink(fs::absolute(testing::shipped_data_folder() / "ml_models"),
                                 folder.folder() / "ml_models");
}

TEST(PresenterMode, APinchTurnsOnePageAndNoneWhilePaused) {
    if (!fs::exists(testdata / "hands")) GTEST_SKIP() << "no test pictures at " << testdata;
    if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup";
    const std::string display = testing::use_private_display();
    testing::TemporaryDataFolder folder;
    write_presenter_data_folder(folder);
    testing::HandVideo video(folder.folder() / "presenter.avi");
    video.add(video.open_palm(), 120, 20);
    video.add(video.pinch(), 120, 8);  // a page on
    video.add(video.open_palm(), 120, 10);
    video.add_empty(25);               // the hand lowered: paused after half a second
    video.add(video.pinch(), 120, 8);  // no page while paused
    video.add(video.open_palm(), 120, 25);  // the palm shown for half a second: presenting again
    video.add(video.pinch(), 120, 8);  // a page on
    video.add(video.open_palm(), 120, 5);
    const std::string clip = video.finish();

    testing::X11TestClient desktop(display);
    const auto result = testing::run_program("corvalo_replay", {clip, folder.folder().string()});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    int right_presses = 0;
    int right_releases = 0;
    int other_keys = 0;
    for (const auto& event : desktop.pending_events()) {
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        if (testing::X11TestClient::plain_keysym(event) != XK_Right) {
            ++other_keys;
            continue;
        }
        ++(event.type == KeyPress ? right_presses : right_releases);
    }
    EXPECT_EQ(right_presses, 2) << result.output;
    EXPECT_EQ(right_releases, 2);
    EXPECT_EQ(other_keys, 0);
}

}  // namespace
}  // namespace corvalo
