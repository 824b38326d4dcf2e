// Whole-program runs that meet a fault on the way, under a private X server: each ends as a person
// would want, and no button or key is left held on the desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include "support/hand_video.hpp"
#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using testing::HandVideo;

int count_events(const std::vector<XEvent>& events, int type) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [type](const XEvent& event) {
        return event.type == type && event.xbutton.button == Button1;
    }));
}

// A run on the pinch clip with two modes: in "hold" the pinch holds the left button down and asks
// for "next", which keeps the held button and adds the given events.
class RunFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(CORVALO_TESTDATA_DIR) / "hands")) GTEST_SKIP() << "no test pictures";
        if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup";
        display_ = testing::use_private_display();
    }

    void write_modes(const Json& next_mode_events) {
        Json events = next_mode_events;
        events["drag"] = testing::pinch_drag_event();
        events["to_next"] = testing::hand_event("GesturesActiveEvent",
                                                {{"desired_gesture_states", {{"hand", {{"index_pinch", true}}}}}},
                                                {{"active", Json::array({"ModeChange", "next"})}});
        testing::write_clip_data_folder(folder_, testing::read_shipped("config.json"),
                                        testing::read_shipped("gestures.json"), events);
        Json next = Json::array({"drag"});
        for (const auto& [name, definition] : next_mode_events.items()) next.push_back(name);
        folder_.write("mode_controller.json",
                      Json{{"modes", {{"hold", {"drag", "to_next"}}, {"next", next}}},
                           {"iteration_order", {{"hold", "next"}, {"next", "hold"}}},
                           {"default", "hold"}}
                          .dump(4));
    }

    // A palm, then a long pinch, then a palm.
    std::string write_pinch_clip() {
        HandVideo video(folder_.folder() / "pinch.avi");
        video.add(video.open_palm(), 220, 10);
        video.add(video.pinch(), 220, 600);
        video.add(video.open_palm(), 220, 30);
        return video.finish();
    }

    testing::TemporaryDataFolder folder_;
    std::string display_;
};

TEST_F(RunFault, AnEventOfTheNextModeThatCannotBeBuiltEndsTheRunWithItsLocationAndReleasesTheButton) {
    write_modes({{"broken", testing::hand_event("ClickPressEvent", {{"gesture_type", 7}},
                                                {{"click", Json::array({"AOIMouse", "left_click"})}})}});
    const std::string clip = write_pinch_clip();
    testing::X11TestClient desktop(display_);
    const auto result = testing::run_program("corvalo_replay", {clip, folder_.folder().string()});

    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_EQ(testing::last_corvalo_line(result.output),
              "corvalo: wrong type (in events.json at \"broken\"): ClickPressEvent keyword argument 'gesture_type' "
              "must be a text, not 7")
        << result.output;
    const auto events = desktop.pending_events();
    EXPECT_EQ(count_events(events, ButtonPress), 1) << result.output;
    EXPECT_EQ(count_events(events, ButtonRelease), 1) << "the held button is let go once";
    EXPECT_EQ(desktop.held_inputs(), std::vector<std::string>{}) << "still held";
}

TEST_F(RunFault, TheWindowClosedWhileTheNextModeLoadsItsModuleEndsTheRunAndReleasesTheButton) {
    // The next mode brings the head module, whose face models take a while to load.
    write_modes({{"mouth_next_mode", testing::read_shipped("events.json").at("mouth_next_mode")}});
    const std::string clip = write_pinch_clip();
    testing::X11TestClient desktop(display_);
    testing::RunningProgram replay("corvalo_replay", {clip, folder_.folder().string()});
    // The pinch presses the button and asks for the next mode, which comes in at the next frame.
    desktop.wait_for([](const XEvent& event) { return event.type == ButtonPress && event.xbutton.button == Button1; },
                     [&replay] { return replay.running(); });
    testing::request_close("corvalo");
    const auto result = replay.wait();

    EXPECT_EQ(result.exit_status, 0) << result.output;
    const auto after = desktop.pending_events();
    EXPECT_EQ(count_events(after, ButtonRelease), 1) << "the held button is let go once";
    EXPECT_EQ(count_events(after, ButtonPress), 0) << "the run ended before the pinch did";
    EXPECT_EQ(desktop.held_inputs(), std::vector<std::string>{}) << "still held";
    EXPECT_EQ(testing::find_window("corvalo"), 0ul) << "the window is gone";
}

// The program's desktop is a server of its own, which the test ends while the pinch holds the
// button. Nothing can be let go on a server that is gone; the run must still end, and say why.
TEST_F(RunFault, TheXServerGoingAwayEndsTheRunWithAnErrorNamingTheDisplay) {
    write_modes(Json::object());
    const std::string clip = write_pinch_clip();
    std::optional<testing::XvfbDisplay> server(std::in_place, 1280, 720);
    const std::string shared_display = display_;
    setenv("DISPLAY", server->name().c_str(), 1);
    std::optional<testing::X11TestClient> desktop(std::in_place, server->name());
    testing::RunningProgram replay("corvalo_replay", {clip, folder_.folder().string()});
    setenv("DISPLAY", shared_display.c_str(), 1);
    ASSERT_NO_THROW(desktop->wait_for(
        [](const XEvent& event) { return event.type == ButtonPress && event.xbutton.button == Button1; },
        [&replay] { return replay.running(); }))
        << replay.wait().output;
    const std::string server_name = server->name();
    desktop.reset();
    server.reset();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replay.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool ended = !replay.running();
    if (!ended) replay.send_signal(SIGKILL);
    const auto result = replay.wait();
    ASSERT_TRUE(ended) << "the run hangs without its X server: " << result.output;
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_EQ(testing::last_corvalo_line(result.output),
              "corvalo: the X display \"" + server_name +
                  "\" went away; the run ends, and the buttons and keys it held went with it")
        << result.output;
}

}  // namespace
}  // namespace corvalo
