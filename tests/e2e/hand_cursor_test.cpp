// The whole program on a recorded hand: corvalo_replay moves the real X cursor with the palm, clicks
// with the pinch, scrolls and zooms, under a private X server.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include "support/hand_video.hpp"
#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"
#include <X11/keysym.h>

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

// The shipped gestures and models, smoothing off, and one mode holding the given events.
void write_data_folder(const testing::TemporaryDataFolder& folder, const Json& events) {
    Json config = testing::read_shipped("config.json");
    config["handlers"]["mouse"]["smoothing"] = 1;
    config["handlers"]["zoom"]["smoothing"] = 1;
    config["handlers"]["aoi"]["spacing_levels"] = Json::array({0.9});
    testing::write_clip_data_folder(folder, config, testing::read_shipped("gestures.json"), events);
}

using testing::hand_event;
using testing::HandVideo;

struct PointerLog {
    std::vector<PixelPoint> moves_before_first_press;
    std::size_t moves_after_first_release = 0;
    int left_presses = 0;
    int left_releases = 0;
};

PointerLog pointer_log(const std::vector<XEvent>& events) {
    PointerLog log;
    for (const auto& event : events) {
        if (event.type == MotionNotify && log.left_presses == 0) {
            log.moves_before_first_press.push_back({event.xmotion.x_root, event.xmotion.y_root});
        }
        if (event.type == MotionNotify && log.left_releases > 0) ++log.moves_after_first_release;
        if (event.type == ButtonPress && event.xbutton.button == Button1) ++log.left_presses;
        if (event.type == ButtonRelease && event.xbutton.button == Button1) ++log.left_releases;
    }
    return log;
}

class HandCursor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(testdata / "hands")) GTEST_SKIP() << "no test pictures at " << testdata;
        if (!fs::exists(shipped_data / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup for the hand models";
        display_ = testing::use_private_display();
    }

    testing::TemporaryDataFolder folder_;
    std::string display_;
};

TEST_F(HandCursor, PalmMovesTheCursorAndEachPinchClicksOnce) {
    write_data_folder(folder_,
                      {{"cursor", hand_event("HandActiveEvent", Json::object(),
                                             {{"move", Json::array({"AOIMouse", "move_cursor"})}})},
                       {"click", hand_event("ClickPressEvent", {{"gesture_type", "index_pinch"}},
                                            {{"click", Json::array({"AOIMouse", "left_click"})}})}});
    HandVideo video(folder_.folder() / "hand.avi");
    video.move(video.open_palm(), 20, 220, 60);
    video.add(video.pinch(), 220, 15);
    video.add(video.open_palm(), 220, 10);
    video.add(video.pinch(), 220, 15);
    const std::string clip = video.finish();

    testing::X11TestClient desktop(display_);
    const auto result = testing::run_program("corvalo_replay", {clip, folder_.folder().string()});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    const PointerLog log = pointer_log(desktop.pending_events());

    // The written frames move the hand to the right; the program sees them mirrored, so the palm
    // goes left across the picture, and the cursor goes left across the screen at one height.
    const auto& path = log.moves_before_first_press;
    ASSERT_GE(path.size(), 30u) << result.output;
    EXPECT_NEAR(path.front().x, 1600, 120);
    EXPECT_NEAR(path.back().x, 920, 120);
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_LE(path[i].x, path[i - 1].x + 3) << "step " << i;
        EXPECT_NEAR(path[i].y, path.front().y, 30) << "step " << i;
    }
    EXPECT_NEAR(path.front().y, 953, 60);
    EXPECT_EQ(log.left_presses, 2);
    EXPECT_EQ(log.left_releases, 2);
}

// The wheel buttons (4 forward, 5 backward) pressed, in order, and the left presses.
struct WheelLog {
    std::vector<unsigned> wheel;
    int left_presses = 0;
    int control_presses = 0;
    int control_releases = 0;
};

WheelLog wheel_log(testing::X11TestClient& desktop, const std::vector<XEvent>& events) {
    const KeyCode control = XKeysymToKeycode(desktop.display(), XK_Control_L);
    WheelLog log;
    for (const auto& event : events) {
        if (event.type == ButtonPress && (event.xbutton.button == 4 || event.xbutton.button == 5)) {
            log.wheel.push_back(event.xbutton.button);
        }
        if (event.type == ButtonPress && event.xbutton.button == Button1) ++log.left_presses;
        if (event.type == KeyPress && event.xkey.keycode == control) ++log.control_presses;
        if (event.type == KeyRelease && event.xkey.keycode == control) ++log.control_releases;
    }
    return log;
}

// The run of equal values in order: 5, 5, 4, 4, 4 gives 5, 4.
std::vector<unsigned> directions(const std::vector<unsigned>& wheel) {
    std::vector<unsigned> runs;
    for (const unsigned button : wheel) {
        if (runs.empty() || runs.back() != button) runs.push_back(button);
    }
    return runs;
}

class HandWheel : public HandCursor {
protected:
    // Runs the clip on the test data folder; what the program wrote and the wheel it turned.
    std::pair<testing::ProgramResult, WheelLog> replay_wheel(const std::string& clip) {
        testing::X11TestClient desktop(display_);
        auto result = testing::run_program("corvalo_replay", {clip, folder_.folder().string()});
        return {std::move(result), wheel_log(desktop, desktop.pending_events())};
    }
};

TEST_F(HandWheel, TwoFingersScrollDownWhenStraightAndUpWhenPointingDown) {
    write_data_folder(folder_, {{"scroll", hand_event("ScrollEvent", Json::object(),
                                                      {{"scroll", Json::array({"AOIMouse", "scroll"})}})}});
    HandVideo video(folder_.folder() / "scroll.avi");
    // The back of a hand, index and middle fingers up and together; the program sees a right hand.
    const cv::Mat fingers_up = HandVideo::tile("hand_back_fingers_together_hagrid.png");
    cv::Mat fingers_down;
    cv::rotate(fingers_up, fingers_down, cv::ROTATE_180);
    video.add(fingers_up, 120, 40);
    video.add_empty(10);
    video.add(fingers_down, 120, 40);
    const std::string clip = video.finish();

    const auto [result, log] = replay_wheel(clip);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(directions(log.wheel), (std::vector<unsigned>{5, 4}))
        << ::testing::PrintToString(log.wheel) << result.output;
    EXPECT_GE(std::count(log.wheel.begin(), log.wheel.end(), 5u), 2) << "a straight finger scrolls slowly";
    EXPECT_GT(std::count(log.wheel.begin(), log.wheel.end(), 4u), std::count(log.wheel.begin(), log.wheel.end(), 5u))
        << "a finger pointing down is far from the neutral bend";
    EXPECT_EQ(log.control_presses, 0);
}

TEST_F(HandWheel, TwoPinchingHandsZoomInApartAndOutTogetherAndNeverClick) {
    const Json two_hands = {{"Right", "dom_hand"}, {"Left", "off_hand"}};
    write_data_folder(folder_,
                      {{"zoom", hand_event("ZoomEvent", Json::object(), {{"zoom", Json::array({"AOIMouse", "zoom"})}},
                                           two_hands)},
                       {"click", hand_event("SingleHandExclusiveClickPressEvent", {{"gesture_type", "index_pinch"}},
                                            {{"click", Json::array({"AOIMouse", "left_click"})}},
                                            {{"Right", "hand"}, {"Left", "off_hand"}})}});
    constexpr int size = 180;
    constexpr int top = 150;
    // Seen mirrored by the program: the picture is a right hand, its mirror a left hand.
    const cv::Mat right = HandVideo::tile("hand_pinch_ok_thumb_index_hagrid.png", size);
    cv::Mat left;
    cv::flip(right, left, 1);
    HandVideo video(folder_.folder() / "zoom.avi");
    const std::pair<int, int> right_near{130, top}, right_far{0, top}, left_near{330, top}, left_far{460, top};
    video.move_two(right, right_near, right_near, left, left_near, left_near, 15);
    video.move_two(right, right_near, right_far, left, left_near, left_far, 8);
    video.move_two(right, right_far, right_far, left, left_far, left_far, 10);
    video.move_two(right, right_far, right_near, left, left_far, left_near, 8);
    video.move_two(right, right_near, right_near, left, left_near, left_near, 10);
    // The left hand goes first: the right pinch that remains must not click.
    video.add(right, right_near.first, 15, top);
    const std::string clip = video.finish();

    const auto [result, log] = replay_wheel(clip);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(directions(log.wheel), (std::vector<unsigned>{4, 5}))
        << ::testing::PrintToString(log.wheel) << result.output;
    EXPECT_GT(log.control_presses, 0);
    EXPECT_EQ(log.control_presses, log.control_releases);
    EXPECT_EQ(log.left_presses, 0) << "ending the zoom clicked";
}

// How a person ends the run while a pinch holds the left button.
struct Ending {
    std::string label;
    std::function<void(const testing::RunningProgram&)> end;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.label; }

class HandCursorEnding : public HandCursor, public ::testing::WithParamInterface<Ending> {};

TEST_P(HandCursorEnding, EndsTheRunAndReleasesTheHeldButton) {
    write_data_folder(folder_,
                      {{"cursor", hand_event("HandActiveEvent", Json::object(),
                                             {{"move", Json::array({"AOIMouse", "move_cursor"})}})},
                       {"drag", testing::pinch_drag_event()}});
    HandVideo video(folder_.folder() / "hold.avi");
    video.add(video.open_palm(), 220, 10);
    video.add(video.pinch(), 220, 600);
    // Had the run gone on, the pinch would end here and the palm move the cursor afterwards.
    video.add(video.open_palm(), 20, 30);
    const std::string clip = video.finish();

    testing::X11TestClient desktop(display_);
    testing::RunningProgram replay("corvalo_replay", {clip, folder_.folder().string()});
    // However long start-up takes, the press comes before the video ends.
    desktop.wait_for([](const XEvent& event) { return event.type == ButtonPress && event.xbutton.button == Button1; },
                     [&replay] { return replay.running(); });
    GetParam().end(replay);
    const auto result = replay.wait();
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const PointerLog log = pointer_log(desktop.pending_events());
    EXPECT_EQ(log.left_releases, 1) << "the pinch was still held when the run ended";
    EXPECT_EQ(log.moves_after_first_release, 0u) << "the run ended with the release, not at the end of the video";
    EXPECT_EQ(testing::find_window("corvalo"), 0ul) << "the window is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HandCursorEnding,
    ::testing::Values(Ending{"escape", [](const testing::RunningProgram&) { testing::press_key("corvalo", "Escape"); }},
                      Ending{"close_button", [](const testing::RunningProgram&) { testing::request_close("corvalo"); }},
                      Ending{"sigterm", [](const testing::RunningProgram& run) { run.send_signal(SIGTERM); }},
                      Ending{"sigint", [](const testing::RunningProgram& run) { run.send_signal(SIGINT); }}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace corvalo
