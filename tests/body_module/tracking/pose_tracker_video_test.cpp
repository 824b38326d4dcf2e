// Tracking with MediaPipe's models over the body clips: detection only where the body must be
// found again, and smoothed landmarks that follow the body.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include "body_module/support/reference_poses.hpp"
#include "body_module/tracking/pose_tracker.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::body_tracking {
namespace {

struct VideoCase {
    const char* label;
    const char* video;
    // A fraction, not a percentage: 0.02 in a picture 640 pixels wide and 480 high allows a mean
    // error of 12.8 pixels.
    double max_mean_error;  // smoothed and tracked against a fresh search, of the larger side
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VideoCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.label; }

class PoseTrackerVideos : public ::testing::TestWithParam<VideoCase> {};

TEST_P(PoseTrackerVideos, DetectOnlyWhenTheBodyIsLostAndFollowTheBody) {
    const VideoCase& c = GetParam();
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    cv::VideoCapture video((testdata / "video" / c.video).string());
    ASSERT_TRUE(video.isOpened());
    const auto models = testing::shipped_data_folder() / "ml_models/pose";
    auto tracked = make_pose_tracker(models, {0.6f, 0.6f, true}, 1);
    // Has no smoothing and is reset before each use, so its pose depends on the current frame
    // alone and can serve as the measure for the tracked one.
    auto fresh = make_pose_tracker(models, {0.6f, 0.6f, false}, 1);
    cv::Mat frame;
    int frames = 0, detections = 0, found = 0;
    // Starts as false because no body is known before the first frame, which therefore has to run
    // pose detection.
    bool previous_found = false;
    double worst = 0.0;
    while (video.read(frame)) {
        const auto pose = tracked->process(frame);
        // Detection must run exactly when the previous frame gave no body. The flag is updated
        // only after this check, so it still describes the frame before.
        EXPECT_EQ(tracked->detection_ran(), !previous_found) << "frame " << frames;
        detections += tracked->detection_ran() ? 1 : 0;
        found += pose ? 1 : 0;
        previous_found = pose.has_value();
        // Compares frames 0, 8, 16 and so on, since each comparison costs a full search.
        if (pose && frames % 8 == 0) {
            fresh->reset();
            const auto searched = fresh->process(frame);
            ASSERT_TRUE(searched) << "frame " << frames;
            const double error =
                corvalo::testing::mean_pose_error(searched->landmarks, pose->landmarks, frame.cols, frame.rows);
            worst = std::max(worst, error);
            EXPECT_LT(error, c.max_mean_error) << "frame " << frames;
        }
        ++frames;
    }
    std::printf("%s: %d frames, body in %d, pose detection on %d, worst smoothed vs fresh %.3f%%\n", c.label, frames,
                found, detections, 100.0 * worst);
    // Guards against a clip that opens but yields few frames, where the loop would check next to
    // nothing and still pass.
    EXPECT_GT(frames, 60);
    EXPECT_EQ(found, frames);
    // With a body in every frame, the only search is the one on the first frame.
    EXPECT_EQ(detections, 1);
}

// The label becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Videos, PoseTrackerVideos,
    ::testing::Values(VideoCase{"squats", "body_squats_tfjs.mp4", 0.02},
                      VideoCase{"arms_raised", "body_arms_raised_one_leg_tfjs_pose1.mp4", 0.02}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace corvalo::body_tracking
