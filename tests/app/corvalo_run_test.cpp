// The whole run in this process on the recording desktop: how it ends when the camera gives out or
// stalls, and what the start-up checks before the camera opens.

#include "app/corvalo_run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <semaphore>
#include <sstream>
#include <vector>

#include "platform/recording/recording_platform.hpp"
#include "support/borrowed_platform.hpp"
#include "support/hand_video.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "core/errors.hpp"
#include "tools/camera.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using recording::ButtonSent;

// How the camera over a clip ends once the clip's frames are all given.
enum class ClipEnd {
    fails,   // as a camera that is unplugged
    stalls,  // gives no frame and no failure until closed, as a camera that another program holds
};

// What the loop took of the camera's frames, seen from the test once the run is over.
struct FramesTaken {
    std::atomic<int> delivered{0};  // by the clip to the camera
    std::atomic<int> read{0};       // by the frame loop from the camera
};

// The real camera over a clip that gives one frame per pass of the frame loop, as a camera whose
// pictures the loop keeps up with. While the camera stalls, each wait of the loop that runs out
// tries `on_stall` until it reports that it acted.
class CameraOnAPacedClip : public FrameSource {
public:
    CameraOnAPacedClip(const std::string& clip, ClipEnd end, FramesTaken& taken, std::function<bool()> on_stall)
        : taken_(taken), on_stall_(std::move(on_stall)), camera_(std::make_unique<PacedClip>(clip, end, *this)) {}

    cv::Mat read() override {
        cv::Mat frame = camera_.read();
        ++taken_.read;
        frame_taken_.release();
        return frame;
    }
    bool wait_for_frame(std::chrono::milliseconds timeout) override {
        if (camera_.wait_for_frame(timeout)) return true;
        if (stalled_ && !stall_acted_) stall_acted_ = on_stall_();
        return false;
    }
    void close() override {
        // The capture thread may be waiting for the loop or stalled: let it run out.
        frame_taken_.release(frame_limit);
        stall_over_.release();
        camera_.close();
    }
    double width() const override { return camera_.width(); }
    double height() const override { return camera_.height(); }

private:
    static constexpr std::ptrdiff_t frame_limit = 100000;
    // A stall that the run does not end by then fails the camera, and with it the test.
    static constexpr std::chrono::seconds hang_guard{60};

    class PacedClip : public cv::VideoCapture {
    public:
        PacedClip(const std::string& clip, ClipEnd end, CameraOnAPacedClip& camera)
            : cv::VideoCapture(clip, cv::CAP_FFMPEG), end_(end), camera_(camera) {}
        bool read(cv::OutputArray image) override {
            // The first frame is read before the loop begins.
            if (frames_++ > 0) camera_.frame_taken_.acquire();
            if (cv::VideoCapture::read(image)) {
                ++camera_.taken_.delivered;
                return true;
            }
            if (end_ == ClipEnd::stalls) {
                camera_.stalled_ = true;
                camera_.stall_over_.try_acquire_for(hang_guard);
            }
            return false;
        }

    private:
        ClipEnd end_;
        CameraOnAPacedClip& camera_;
        int frames_ = 0;
    };

    FramesTaken& taken_;
    std::function<bool()> on_stall_;
    bool stall_acted_ = false;
    std::atomic<bool> stalled_{false};
    std::counting_semaphore<frame_limit> frame_taken_{0};
    std::binary_semaphore stall_over_{0};
    Camera camera_;
};

constexpr int palm_frames = 5;
constexpr int pinch_frames = 10;
constexpr const char* window_title = "corvalo";  // the shipped config's

// A data folder whose only event holds the left button while the right hand pinches, and a clip
// that ends while the pinch holds the button.
class PinchDragRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(CORVALO_TESTDATA_DIR) / "hands")) GTEST_SKIP() << "no test pictures";
        if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup";
        testing::use_private_display();
        testing::write_clip_data_folder(folder_, testing::read_shipped("config.json"),
                                        testing::read_shipped("gestures.json"), {{"drag", testing::pinch_drag_event()}});
        testing::HandVideo video(folder_.folder() / "pinch.avi");
        video.add(video.open_palm(), 220, palm_frames);
        video.add(video.pinch(), 220, pinch_frames);
        clip_ = video.finish();
    }

    // Runs on the recording desktop with the camera over the clip; `on_stall` as the camera's.
    int run(ClipEnd end, std::function<bool()> on_stall = {}) {
        return run_corvalo({testing::lend(desktop_),
                            [&] { return std::make_unique<CameraOnAPacedClip>(clip_, end, taken_, on_stall); }},
                           errors_);
    }
    void expect_button_let_go_and_window_gone() const {
        EXPECT_EQ(desktop_.calls_of<ButtonSent>(),
                  (std::vector<ButtonSent>{{MouseButton::left, KeyDirection::down}, {MouseButton::left, KeyDirection::up}}))
            << "the button the pinch held is let go";
        EXPECT_EQ(testing::find_window(window_title), 0ul) << "the window is gone";
    }

    testing::TemporaryDataFolder folder_;
    std::string clip_;
    recording::RecordingPlatform desktop_;
    FramesTaken taken_;
    std::ostringstream errors_;
};

class RunFaults : public PinchDragRun {};

TEST_F(RunFaults, TheCameraStoppingMidRunEndsWithCouldNotReadTheFrameAndReleasesTheHeldButton) {
    EXPECT_EQ(run(ClipEnd::fails), 1);
    EXPECT_EQ(errors_.str(), "corvalo: error: Could not read the frame: reading frame unsuccessful\n");
    expect_button_let_go_and_window_gone();
}

// What ends the run while the camera stalls.
struct StallEnding {
    const char* name;
    std::function<void()> act;
    bool on_the_window;  // waits until the window is there
};

void PrintTo(const StallEnding& ending, std::ostream* out) { *out << ending.name; }

class StalledCamera : public PinchDragRun, public ::testing::WithParamInterface<StallEnding> {};

// The camera gives every frame of the clip and then neither a frame nor a failure: the run still
// ends as on a working camera, and the loop took every frame the camera was given, each once.
TEST_P(StalledCamera, EndsTheRunWithStatusZeroAndEveryFrameTakenOnce) {
    const StallEnding& ending = GetParam();
    const int status = run(ClipEnd::stalls, [&ending] {
        if (ending.on_the_window && testing::find_window(window_title) == 0) return false;
        ending.act();
        return true;
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors_.str(), "");
    EXPECT_EQ(taken_.delivered.load(), palm_frames + pinch_frames);
    EXPECT_EQ(taken_.read.load(), palm_frames + pinch_frames);
    expect_button_let_go_and_window_gone();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StalledCamera,
    ::testing::Values(StallEnding{"SIGINT", [] { std::raise(SIGINT); }, false},
                      StallEnding{"SIGTERM", [] { std::raise(SIGTERM); }, false},
                      StallEnding{"Esc", [] { testing::press_key(window_title, "Escape"); }, true},
                      StallEnding{"WindowClosed", [] { testing::request_close(window_title); }, true}),
    [](const ::testing::TestParamInfo<StallEnding>& info) { return std::string(info.param.name); });

// The keyboard file is read at start-up only for a mode table that has the keyboard, and then before
// the camera opens: the keyboard mode need not be the first one for its file to be checked.
TEST(RunStartUp, AKeyboardFileThatAModeNeedsIsCheckedBeforeTheCameraOpens) {
    if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "body")) GTEST_SKIP() << "run ./setup";
    struct Case {
        const char* name;
        const char* event;  // of the shipped events.json, the test mode's only one
        bool keyboard_file_written;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"keyboard mode with a broken file", "keyboard_click", true,
         "corvalo: error (in in_air_keyboard.json at \"keys/?123/action\"): Unknown keyboard layout: symbolz\n"},
        {"no keyboard and no keyboard file", "left_click", false, "corvalo: error: no camera here\n"},
    };
    for (const auto& [name, event, keyboard_file_written, line] : cases) {
        testing::TemporaryDataFolder folder;
        testing::write_clip_data_folder(folder, testing::read_shipped("config.json"),
                                        testing::read_shipped("gestures.json"),
                                        {{event, testing::read_shipped("events.json").at(event)}});
        if (keyboard_file_written) {
            Json keyboard = testing::read_shipped("in_air_keyboard.json");
            keyboard["keys"]["?123"]["action"][1][0] = "symbolz";
            folder.write("in_air_keyboard.json", keyboard.dump());
        }
        recording::RecordingPlatform desktop;
        std::ostringstream errors;
        bool camera_opened = false;
        const auto no_camera = [&camera_opened]() -> std::unique_ptr<FrameSource> {
            camera_opened = true;
            throw RuntimeError("no camera here");
        };

        EXPECT_EQ(run_corvalo({testing::lend(desktop), no_camera}, errors), 1) << name;
        EXPECT_EQ(errors.str(), line) << name;
        EXPECT_EQ(camera_opened, !keyboard_file_written) << name;
    }
}

}  // namespace
}  // namespace corvalo
