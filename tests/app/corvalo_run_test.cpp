// The whole run in this process on the recording desktop: how it ends when the camera gives out.

#include "app/corvalo_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <semaphore>
#include <sstream>

#include "platform/recording/recording_platform.hpp"
#include "support/borrowed_platform.hpp"
#include "support/hand_video.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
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

}  // namespace
}  // namespace corvalo
