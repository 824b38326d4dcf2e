// The whole run in this process on the recording desktop: how it ends when the camera gives out, and
// what the start-up checks before the camera opens.

#include "app/corvalo_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

// The real camera over a clip that gives one frame per pass of the frame loop, as a camera whose
// pictures the loop keeps up with, and then no more, as a camera that is unplugged.
class CameraOnAClipThatStops : public FrameSource {
public:
    explicit CameraOnAClipThatStops(const std::string& clip)
        : camera_(std::make_unique<PacedClip>(clip, taken_)) {}

    cv::Mat read() override {
        cv::Mat frame = camera_.read();
        taken_.release();
        return frame;
    }
    void close() override {
        // The capture thread may be waiting for the loop: let it run out.
        taken_.release(frame_limit);
        camera_.close();
    }
    double width() const override { return camera_.width(); }
    double height() const override { return camera_.height(); }

private:
    static constexpr std::ptrdiff_t frame_limit = 100000;

    class PacedClip : public cv::VideoCapture {
    public:
        PacedClip(const std::string& clip, std::counting_semaphore<frame_limit>& taken)
            : cv::VideoCapture(clip, cv::CAP_FFMPEG), taken_(taken) {}
        bool read(cv::OutputArray image) override {
            // The first frame is read before the loop begins.
            if (frames_++ > 0) taken_.acquire();
            return cv::VideoCapture::read(image);
        }

    private:
        std::counting_semaphore<frame_limit>& taken_;
        int frames_ = 0;
    };

    std::counting_semaphore<frame_limit> taken_{0};
    Camera camera_;
};

TEST(RunFaults, TheCameraStoppingMidRunEndsWithCouldNotReadTheFrameAndReleasesTheHeldButton) {
    if (!fs::exists(fs::path(CORVALO_TESTDATA_DIR) / "hands")) GTEST_SKIP() << "no test pictures";
    if (!fs::exists(testing::shipped_data_folder() / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup";
    testing::use_private_display();
    testing::TemporaryDataFolder folder;
    testing::write_clip_data_folder(folder, testing::read_shipped("config.json"), testing::read_shipped("gestures.json"),
                                    {{"drag", testing::pinch_drag_event()}});
    testing::HandVideo video(folder.folder() / "stops.avi");
    video.add(video.open_palm(), 220, 5);
    // The clip ends while the pinch holds the button.
    video.add(video.pinch(), 220, 10);
    const std::string clip = video.finish();

    recording::RecordingPlatform desktop;
    std::ostringstream errors;
    const int status = run_corvalo({testing::lend(desktop), [&clip] { return std::make_unique<CameraOnAClipThatStops>(clip); }},
                                   errors);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.str(), "corvalo: error: Could not read the frame: reading frame unsuccessful\n");
    EXPECT_EQ(desktop.calls_of<ButtonSent>(),
              (std::vector<ButtonSent>{{MouseButton::left, KeyDirection::down}, {MouseButton::left, KeyDirection::up}}))
        << "the button the pinch held is let go";
    EXPECT_EQ(testing::find_window("corvalo"), 0ul) << "the window is gone";
}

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
