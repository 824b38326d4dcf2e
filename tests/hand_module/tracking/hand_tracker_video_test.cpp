// Tracking with MediaPipe's models over frames: detection only where a hand must be found again,
// and landmarks that follow the hand.
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "hand_module/support/reference_hands.hpp"
#include "hand_module/tracking/hand_tracker.hpp"

namespace corvalo::hand_tracking {
namespace {

using corvalo::testing::mean_landmark_error;

std::filesystem::path model_folder() { return std::filesystem::path(CORVALO_BINARY_DIR) / "data/ml_models/hand"; }

HandTrackerOptions one_hand() {
    HandTrackerOptions options;
    options.max_num_hands = 1;
    return options;
}

TEST(HandTrackerVideo, PictureMovedAcrossFramesIsDetectedOnceAndFollowed) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const cv::Mat hand = cv::imread((testdata / "hands/hand_point_index_up_hagrid.png").string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(hand.empty());
    auto tracker = make_hand_tracker(model_folder(), one_hand(), 4);
    const int step = 9;  // pixels per frame, right and down
    HandLandmarks first{};
    for (int k = 0; k < 30; ++k) {
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
        const int x = 20 + step * k, y = 20 + step * k / 3;
        hand.copyTo(frame(cv::Rect(x, y, hand.cols, hand.rows)));
        const auto hands = tracker->process(frame);
        ASSERT_EQ(hands.size(), 1u) << "frame " << k;
        EXPECT_EQ(tracker->detection_ran(), k == 0) << "frame " << k;
        if (k == 0) {
            first = hands[0].landmarks;
            continue;
        }
        HandLandmarks expected = first;
        for (Landmark& l : expected) {
            l.x += static_cast<float>(x - 20) / 640.f;
            l.y += static_cast<float>(y - 20) / 480.f;
        }
        EXPECT_LT(mean_landmark_error(expected, hands[0].landmarks, 640, 480), 0.01) << "frame " << k;
    }
}

TEST(HandTrackerVideo, VideoOfAMovingHandRedetectsOnlyAfterTheHandIsLost) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    cv::VideoCapture video((testdata / "video/hand_reaching_palm_up_mediapipe.mp4").string());
    ASSERT_TRUE(video.isOpened());
    auto tracked = make_hand_tracker(model_folder(), one_hand(), 4);
    auto fresh = make_hand_tracker(model_folder(), one_hand(), 4);
    cv::Mat frame;
    int frames = 0, detections = 0, frames_with_hand = 0, compared = 0;
    std::size_t previous_hands = 0;
    while (video.read(frame)) {
        const auto hands = tracked->process(frame);
        EXPECT_EQ(tracked->detection_ran(), previous_hands == 0) << "frame " << frames;
        detections += tracked->detection_ran() ? 1 : 0;
        frames_with_hand += hands.empty() ? 0 : 1;
        previous_hands = hands.size();
        if (frames % 10 == 0 && !hands.empty()) {
            // The tracked landmarks agree with a search from scratch on the same frame.
            fresh->reset();
            const auto found = fresh->process(frame);
            if (found.size() == 1) {
                const double error = mean_landmark_error(found[0].landmarks, hands[0].landmarks, frame.cols, frame.rows);
                std::printf("tracking frame %3d: tracked vs fresh mean error %.3f%%\n", frames, 100.0 * error);
                EXPECT_LT(error, 0.015) << "frame " << frames;
                ++compared;
            }
        }
        ++frames;
    }
    std::printf("tracking: %d frames, %d with a hand, palm detection on %d\n", frames, frames_with_hand, detections);
    EXPECT_GT(frames, 100);
    EXPECT_GT(frames_with_hand, frames * 3 / 4);
    EXPECT_LT(detections, frames / 4);
    EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace corvalo::hand_tracking
