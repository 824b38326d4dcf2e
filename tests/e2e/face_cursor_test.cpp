// The whole program on recorded faces: corvalo_replay moves the real X cursor with the nose and
// clicks with a held open mouth, under a private X server.

#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "core/raw_data.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_position.hpp"
#include "platform/input_types.hpp"
#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/json.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

// A data folder with the shipped settings, gestures and models, smoothing off, and one mode holding
// the given face event.
void write_data_folder(const testing::TemporaryDataFolder& folder, const std::string& type, const Json& triggers) {
    Json config = testing::read_shipped("config.json");
    config["handlers"]["mouse"]["smoothing"] = 1;
    folder.write("config.json", config.dump(4));
    folder.write("gestures.json", testing::read_shipped("gestures.json").dump(4));
    const Json event = {{"type", type}, {"args", Json::object()}, {"bodypart_names_to_type", {{"head", "head"}}},
                        {"triggers", triggers}};
    folder.write("events.json", Json{{"face", event}}.dump(4));
    folder.write("mode_controller.json",
                 Json{{"modes", {{"test", {"face"}}}}, {"iteration_order", {{"test", "test"}}}, {"default", "test"}}.dump(4));
    fs::create_directory_symlink(fs::absolute(shipped_data / "ml_models"), folder.folder() / "ml_models");
}

// Every frame of the clip as the program sees it: mirrored.
std::vector<cv::Mat> mirrored_frames(const fs::path& clip) {
    cv::VideoCapture capture(clip.string());
    std::vector<cv::Mat> frames;
    for (cv::Mat frame; capture.read(frame);) {
        cv::Mat mirrored;
        cv::flip(frame, mirrored, 1);
        frames.push_back(mirrored);
    }
    return frames;
}

// The head landmarks the program's detector finds in the frame, none without a face.
std::shared_ptr<const BodypartData> face_in(HeadLandmarkDetector& detector, const cv::Mat& frame) {
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    return raw_data.get_data("head");
}

// Appends the point unless the path already ends there (a move to the cursor's own pixel may or
// may not reach the server as a motion).
void add_new_point(std::vector<PixelPoint>& path, const PixelPoint& point) {
    if (path.empty() || path.back().x != point.x || path.back().y != point.y) path.push_back(point);
}

class FaceCursor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(testdata / "video")) GTEST_SKIP() << "no test clips at " << testdata;
        display_ = testing::use_private_display();
        use_data_folder(folder_.folder());
    }
    void use_event(const std::string& type, const Json& triggers) {
        write_data_folder(folder_, type, triggers);
        Config::_reset();
    }
    void TearDown() override { Config::_reset(); }

    testing::TemporaryDataFolder folder_;
    std::string display_;
};

TEST_F(FaceCursor, TheCursorFollowsTheNoseOfTheMirroredPicture) {
    use_event("NoseTrackingEvent", {{"move", Json::array({"DesktopMouse", "move_cursor"})}});
    const fs::path clip = testdata / "video/face_head_turning_intel_female_from_gif.mp4";
    testing::X11TestClient desktop(display_);
    const int screen_width = DisplayWidth(desktop.display(), DefaultScreen(desktop.display()));
    const int screen_height = DisplayHeight(desktop.display(), DefaultScreen(desktop.display()));

    // Where the nose of each frame puts the cursor: its fractions of the whole screen.
    HeadLandmarkDetector detector;
    std::vector<PixelPoint> expected;
    for (const cv::Mat& frame : mirrored_frames(clip)) {
        const auto face = face_in(detector, frame);
        if (!face) continue;
        const Coordinates& nose = *face->find("nose_point");
        const PixelPoint point{static_cast<int>(nose[0] * screen_width), static_cast<int>(nose[1] * screen_height)};
        add_new_point(expected, point);
    }
    ASSERT_GE(expected.size(), 10u);

    const auto result = testing::run_program("corvalo_replay", {clip.string(), folder_.folder().string()});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    std::vector<PixelPoint> path;
    for (const auto& event : desktop.pending_events()) {
        if (event.type == MotionNotify) add_new_point(path, {event.xmotion.x_root, event.xmotion.y_root});
    }
    ASSERT_EQ(path.size(), expected.size()) << result.output;
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(path[i].x, expected[i].x, 1) << "move " << i;
        EXPECT_NEAR(path[i].y, expected[i].y, 1) << "move " << i;
    }
    // The head turns from the picture's left to its right; mirrored, the nose and the cursor go from
    // right to left across the screen.
    const auto [leftmost, rightmost] =
        std::minmax_element(path.begin(), path.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    EXPECT_GT(rightmost->x - leftmost->x, screen_width / 20);
    EXPECT_LT(rightmost - path.begin(), leftmost - path.begin());
}

TEST_F(FaceCursor, AHeldOpenMouthClicksOnceAtTheCountAndShortOnesAddUp) {
    use_event("OpenMouthEvent", {{"click", Json::array({"DesktopMouse", "left_click"})}});
    const cv::Mat closed = cv::imread((testdata / "faces/face_eyes_closed_mediapipe_selfie_f028.png").string());
    const cv::Mat open = cv::imread((testdata / "faces/face_mouth_open_brows_raised_mediapipe_selfie_f218.png").string());
    ASSERT_FALSE(closed.empty() || open.empty());
    const fs::path clip = folder_.folder() / "mouth.avi";
    std::vector<bool> mouth_open;
    {
        cv::VideoWriter writer(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, closed.size());
        // Trigger count 8: one long opening, then two short ones that add up to the count.
        for (const auto& [picture, count] : std::vector<std::pair<cv::Mat, int>>{
                 {closed, 10}, {open, 12}, {closed, 10}, {open, 5}, {closed, 3}, {open, 5}, {closed, 10}}) {
            for (int i = 0; i < count; ++i) writer.write(picture);
            mouth_open.insert(mouth_open.end(), count, picture.data == open.data);
        }
    }
    ASSERT_EQ(Config::getinstance().get_data("events/mouth_events/trigger_count"), 8);
    // What the program will see in each frame of the written clip.
    HeadLandmarkDetector detector;
    const std::vector<cv::Mat> frames = mirrored_frames(clip);
    ASSERT_EQ(frames.size(), mouth_open.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const HeadPosition position(face_in(detector, frames[i]), PrimitiveNames{});
        ASSERT_EQ(position.get_primitive("open_mouth"), std::optional<bool>(mouth_open[i])) << "frame " << i;
    }

    testing::X11TestClient desktop(display_);
    const auto result = testing::run_program("corvalo_replay", {clip.string(), folder_.folder().string()});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    int presses = 0;
    int releases = 0;
    for (const auto& event : desktop.pending_events()) {
        if (event.type == ButtonPress) ++presses;
        if (event.type == ButtonRelease) ++releases;
    }
    EXPECT_EQ(presses, 2) << result.output;
    EXPECT_EQ(releases, 2);
}

}  // namespace
}  // namespace corvalo
