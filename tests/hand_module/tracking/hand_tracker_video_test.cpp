// Tracking with MediaPipe's models over frames: detection only where a hand must be found again,
// landmarks that follow the hand, and the same landmarks whether the lanes run beside each other.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "hand_module/support/reference_hands.hpp"
#include "hand_module/tracking/hand_tracker.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::hand_tracking {
namespace {

using corvalo::testing::mean_landmark_error;

std::filesystem::path model_folder() { return testing::shipped_data_folder() / "ml_models/hand"; }

// Only the hand limit is set; the other options keep the defaults of HandTrackerOptions.
HandTrackerOptions one_hand() {
    HandTrackerOptions options;
    options.max_num_hands = 1;
    return options;
}

// One still picture is pasted onto grey frames at a new place each time, so the true landmarks of
// a frame are those of frame 0 plus a known shift. Across the 30 frames x grows by 9 pixels a
// frame and y by 3, since y uses step * k / 3.
TEST(HandTrackerVideo, PictureMovedAcrossFramesIsDetectedOnceAndFollowed) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const cv::Mat hand = cv::imread((testdata / "hands/hand_point_index_up_hagrid.png").string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(hand.empty());
    auto tracker = make_hand_tracker(model_folder(), one_hand(), 4);
    const int step = 9;  // pixels per frame, right and down
    HandLandmarks first{};
    for (int k = 0; k < 30; ++k) {
        // A new grey frame each round wipes the previous paste. At k = 29 the corner is at x =
        // 281, y = 107, so the picture may be at most 359 wide and 373 high; a larger one would
        // make the cv::Rect leave the frame, and OpenCV would throw.
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
        const int x = 20 + step * k, y = 20 + step * k / 3;
        // frame(cv::Rect) is a view onto the frame's own pixels. As the picture has the same size
        // and type, copyTo writes into that view and does not allocate a new image.
        hand.copyTo(frame(cv::Rect(x, y, hand.cols, hand.rows)));
        const auto hands = tracker->process(frame);
        ASSERT_EQ(hands.size(), 1u) << "frame " << k;
        // With a limit of one hand, a hand carried over from the frame before leaves none to
        // search for, so only frame 0 may run detection.
        EXPECT_EQ(tracker->detection_ran(), k == 0) << "frame " << k;
        if (k == 0) {
            first = hands[0].landmarks;
            continue;
        }
        // Every later frame is compared with frame 0, not with its predecessor, so a small drift
        // per frame adds up and shows.
        HandLandmarks expected = first;
        for (Landmark& l : expected) {
            // Landmarks are fractions of the frame, so the pixel shift is divided by the frame's
            // size. At k = 10 the shift is 90 and 30 pixels: 90 / 640 = 0.140625 and 30 / 480 =
            // 0.0625.
            l.x += static_cast<float>(x - 20) / 640.f;
            l.y += static_cast<float>(y - 20) / 480.f;
        }
        EXPECT_LT(mean_landmark_error(expected, hands[0].landmarks, 640, 480), 0.01) << "frame " << k;
    }
}

struct VideoCase {
    const char* label;
    const char* video;
    int max_num_hands;
    int min_frames_with_all_hands;  // percent of the frames
    int max_detection_frames;       // percent of the frames
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VideoCase; without it a failing case is printed as raw bytes.
void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.label; }

class HandTrackerVideos : public ::testing::TestWithParam<VideoCase> {};

TEST_P(HandTrackerVideos, RedetectOnlyWhileFewerHandsAreTrackedAndFollowTheHands) {
    const VideoCase& c = GetParam();
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    cv::VideoCapture video((testdata / "video" / c.video).string());
    ASSERT_TRUE(video.isOpened());
    HandTrackerOptions options;
    options.max_num_hands = c.max_num_hands;
    auto tracked = make_hand_tracker(model_folder(), options, 4);
    // Built with the same options as the other tracker, so that the two differ only in what they
    // remember from earlier frames.
    auto fresh = make_hand_tracker(model_folder(), options, 4);
    const auto wanted = static_cast<std::size_t>(c.max_num_hands);
    cv::Mat frame;
    int frames = 0, detections = 0, frames_with_all_hands = 0, compared = 0;
    // Zero before the first frame, so frame 0 is expected to run detection.
    std::size_t previous_hands = 0;
    while (video.read(frame)) {
        const auto hands = tracked->process(frame);
        // What counts is how many hands the previous frame returned, not this one. With two
        // wanted, one hand before means a search now, and two mean none. previous_hands may
        // therefore be updated only after this check.
        EXPECT_EQ(tracked->detection_ran(), previous_hands < wanted) << "frame " << frames;
        detections += tracked->detection_ran() ? 1 : 0;
        frames_with_all_hands += hands.size() >= wanted ? 1 : 0;
        previous_hands = hands.size();
        if (frames % 10 == 0) {
            // Each tracked hand agrees with a search from scratch on the same frame.
            fresh->reset();
            for (const TrackedHand& found : fresh->process(frame)) {
                // Starts far above the 0.015 limit, so a fresh hand fails the check when the
                // tracker holds no hand at all. The closest hand is taken because the two trackers
                // may list their hands in a different order.
                double best = 1.0;
                for (const TrackedHand& hand : hands) {
                    best = std::min(best, mean_landmark_error(found.landmarks, hand.landmarks, frame.cols, frame.rows));
                }
                std::printf("%s frame %3d: tracked vs fresh mean error %.3f%%\n", c.label, frames, 100.0 * best);
                EXPECT_LT(best, 0.015) << "frame " << frames;
                ++compared;
            }
        }
        ++frames;
    }
    std::printf("%s: %d frames, %d with %d hands, palm detection on %d\n", c.label, frames, frames_with_all_hands,
                c.max_num_hands, detections);
    // read() returns false at a decoding failure as well as at the end, so a clip that breaks off
    // early would otherwise pass on few frames.
    EXPECT_GT(frames, 100);
    // Both sides are multiplied out to keep integer division from cutting the percentage: with 150
    // frames and 90 percent, at least 135 frames are needed.
    EXPECT_GE(frames_with_all_hands * 100, frames * c.min_frames_with_all_hands);
    EXPECT_LE(detections * 100, frames * c.max_detection_frames);
    // If the fresh tracker found no hands, the comparison loop would check nothing; this makes
    // sure it ran.
    EXPECT_GT(compared, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Videos, HandTrackerVideos,
    ::testing::Values(VideoCase{"one_hand_reaching", "hand_reaching_palm_up_mediapipe.mp4", 1, 90, 5},
                      // The palms touch for much of the clip: their crops overlap and one hand replaces
                      // the other, as in MediaPipe; both are tracked in about a sixth of the frames.
                      VideoCase{"two_hands_signing", "two_hands_asl_book_intel.mp4", 2, 10, 90}),
    [](const auto& info) { return std::string(info.param.label); });

// Both stages on oneDNN NHWC on one thread each, so that nothing but the lanes differs between
// trackers.
std::unique_ptr<HandTracker> tracker_with_lanes(int lanes) {
    const std::string landmark_model = (model_folder() / "hand_landmark_full.tflite").string();
    return std::make_unique<HandTracker>(
        std::make_unique<PalmDetectionModel>((model_folder() / "palm_detection_full.tflite").string(), 1, 0.5f,
                                             inference::Runtime::onednn_nhwc),
        [landmark_model] { return std::make_unique<HandLandmarkModel>(landmark_model, 1, inference::Runtime::onednn_nhwc); },
        HandTrackerOptions{}, lanes);
}

class HandTrackerLanesOnClips : public ::testing::TestWithParam<const char*> {};

TEST_P(HandTrackerLanesOnClips, GiveEveryLandmarkBitForBitAsOneLane) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    cv::VideoCapture video((testdata / "video" / GetParam()).string());
    ASSERT_TRUE(video.isOpened());
    auto one_lane = tracker_with_lanes(1);
    auto two_lanes = tracker_with_lanes(2);
    cv::Mat frame;
    int frame_index = 0, beside_detection = 0, two_tracked = 0;
    std::size_t previous_hands = 0;
    while (video.read(frame)) {
        const auto expected = one_lane->process(frame);
        const auto hands = two_lanes->process(frame);
        // Counted by the hands of the previous frame, since those are what this frame starts with.
        beside_detection += previous_hands == 1 ? 1 : 0;
        two_tracked += previous_hands == 2 ? 1 : 0;
        previous_hands = hands.size();
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same h.
        ASSERT_EQ(hands.size(), expected.size()) << "frame " << frame_index;
        for (std::size_t h = 0; h < hands.size(); ++h) {
            EXPECT_EQ(hands[h].handedness, expected[h].handedness) << "frame " << frame_index << " hand " << h;
            EXPECT_EQ(hands[h].handedness_score, expected[h].handedness_score) << "frame " << frame_index;
            for (std::size_t i = 0; i < hands[h].landmarks.size(); ++i) {
                const Landmark& a = hands[h].landmarks[i];
                const Landmark& b = expected[h].landmarks[i];
                // Exact comparison on purpose: EXPECT_FLOAT_EQ would let values differ by a few
                // units in the last place. ASSERT ends the test at the first differing point
                // instead of reporting all those after it.
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                    << "frame " << frame_index << " hand " << h << " point " << i;
            }
        }
        ++frame_index;
    }
    std::printf("%s: %d frames, %d with palm detection beside a tracked hand, %d with two tracked hands\n",
                GetParam(), frame_index, beside_detection, two_tracked);
    EXPECT_GT(frame_index, 100);
    // Frames without hands would match trivially, so enough frames must have started with one or
    // two tracked hands.
    EXPECT_GT(beside_detection + two_tracked, 20);
}

INSTANTIATE_TEST_SUITE_P(Clips, HandTrackerLanesOnClips,
                         ::testing::Values("hand_reaching_palm_up_mediapipe.mp4", "two_hands_asl_book_intel.mp4",
                                           "hand_asl_fingerspelling_tfjs.mp4"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may not contain a dot, so the extension is cut:
                             // "two_hands_asl_book_intel.mp4" becomes "two_hands_asl_book_intel".
                             // The remaining names must differ from each other.
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

}  // namespace
}  // namespace corvalo::hand_tracking
