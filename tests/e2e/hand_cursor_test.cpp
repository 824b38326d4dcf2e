// The whole program on a recorded hand: corvalo_replay moves the real X cursor with the palm and
// clicks with the pinch, under a private X server.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int tile_size = 400;
constexpr int tile_top = 40;

Json read_json(const fs::path& path) {
    std::ifstream file(path);
    return Json::parse(file);
}

// A data folder with the shipped gestures and models, smoothing off, and one mode holding the
// given events.
void write_data_folder(const testing::TemporaryDataFolder& folder, const Json& events) {
    Json config = read_json(shipped_data / "config.json");
    config["handlers"]["mouse"]["smoothing"] = 1;
    config["handlers"]["aoi"]["spacing_levels"] = Json::array({0.9});
    folder.write("config.json", config.dump(4));
    folder.write("gestures.json", read_json(shipped_data / "gestures.json").dump(4));
    Json mode = Json::array();
    for (const auto& [name, definition] : events.items()) mode.push_back(name);
    folder.write("events.json", events.dump(4));
    folder.write("mode_controller.json",
                 Json{{"modes", {{"test", mode}}}, {"iteration_order", {{"test", "test"}}}, {"default", "test"}}.dump(4));
    fs::create_directory_symlink(fs::absolute(shipped_data / "ml_models"), folder.folder() / "ml_models");
}

Json hand_event(const std::string& type, const Json& args, const Json& triggers) {
    return {{"type", type}, {"args", args}, {"bodypart_names_to_type", {{"Right", "hand"}}}, {"triggers", triggers}};
}

// Frames as the webcam would deliver them before the program mirrors them.
class HandVideo {
public:
    explicit HandVideo(const fs::path& path)
        : path_(path), writer_(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                               cv::Size(frame_width, frame_height)) {
        // The open palm of a right hand, facing the camera, as the program must see it.
        cv::flip(tile("hand_palm_open_spread_hagrid.png"), open_palm_, 1);
        // A thumb-index pinch that the program sees mirrored, as a right hand.
        pinch_ = tile("hand_pinch_ok_thumb_index_hagrid.png");
    }

    void add(const cv::Mat& hand, int left, int count) {
        for (int i = 0; i < count; ++i) add_frame(hand, left);
    }
    // The open palm moved from `from` to `to` (left edge in the written frame) over `count` frames.
    void move_open_palm(int from, int to, int count) {
        for (int i = 0; i < count; ++i) add_frame(open_palm_, from + (to - from) * i / (count - 1));
    }
    const cv::Mat& open_palm() const { return open_palm_; }
    const cv::Mat& pinch() const { return pinch_; }
    std::string finish() {
        writer_.release();
        return path_.string();
    }

private:
    static cv::Mat tile(const std::string& name) {
        cv::Mat picture = cv::imread((testdata / "hands" / name).string());
        cv::Mat scaled;
        cv::resize(picture, scaled, cv::Size(tile_size, tile_size), 0, 0, cv::INTER_AREA);
        return scaled;
    }
    void add_frame(const cv::Mat& hand, int left) {
        cv::Mat frame(frame_height, frame_width, CV_8UC3, cv::Scalar(110, 110, 110));
        hand.copyTo(frame(cv::Rect(left, tile_top, tile_size, tile_size)));
        writer_.write(frame);
    }

    fs::path path_;
    cv::VideoWriter writer_;
    cv::Mat open_palm_;
    cv::Mat pinch_;
};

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
    video.move_open_palm(20, 220, 60);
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
                       {"drag", hand_event("ClickPressEvent", {{"gesture_type", "index_pinch"}},
                                           {{"press", Json::array({"AOIMouse", "left_press"})},
                                            {"release", Json::array({"AOIMouse", "left_release"})}})}});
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
