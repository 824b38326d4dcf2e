// The tracker with MediaPipe's models against MediaPipe's own landmarks on real pictures.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "hand_module/support/reference_hands.hpp"
#include "hand_module/tracking/hand_tracker.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::hand_tracking {
namespace {

using corvalo::testing::ReferencePicture;

// Runs the tracker with the shipped models over a folder of reference pictures and compares each
// hand with the stored landmarks. Every picture is treated as a fresh start: the tracker is reset,
// the found hands are paired with the reference hands by distance, and then position, depth and
// handedness are checked per pair. The test is skipped without the test data, and fails if too few
// hands were compared to mean anything.
constexpr double max_mean_error = 0.015;        // of the picture's larger side, per hand
constexpr double max_mean_depth_error = 0.015;  // in MediaPipe's depth units (about those of x)

// Mean absolute difference of z alone; x and y are judged by mean_landmark_error.
double mean_depth_error(const HandLandmarks& a, const HandLandmarks& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i].z - b[i].z);
    return sum / static_cast<double>(a.size());
}

std::filesystem::path model_folder() { return testing::shipped_data_folder() / "ml_models/hand"; }

// For each reference hand, the index of the closest found hand (each used once), or -1.
std::vector<int> match_hands(const ReferencePicture& reference, const std::vector<TrackedHand>& found, int width,
                             int height) {
    // -1 stays for a reference hand when the found hands have run out.
    std::vector<int> match(reference.hands.size(), -1);
    std::vector<bool> used(found.size(), false);
    for (std::size_t r = 0; r < reference.hands.size(); ++r) {
        double best = 1e9;
        for (std::size_t f = 0; f < found.size(); ++f) {
            const double error =
                corvalo::testing::mean_landmark_error(reference.hands[r].landmarks, found[f].landmarks, width, height);
            // The pairing is greedy in the order of the reference hands: each takes the nearest
            // one still free, so an earlier hand can claim a found hand that lies closer to a
            // later one.
            if (!used[f] && error < best) {
                best = error;
                match[r] = static_cast<int>(f);
            }
        }
        // Marked after the inner loop, once the best is settled; marking inside it would also use
        // up candidates that were later beaten.
        if (match[r] >= 0) used[static_cast<std::size_t>(match[r])] = true;
    }
    return match;
}

TEST(HandTrackerAgreement, LandmarksHandednessAndCountMatchMediaPipeOnEveryPicture) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    auto tracker = make_hand_tracker(model_folder(), {}, 4);
    const auto pictures = corvalo::testing::reference_pictures(testdata);
    ASSERT_FALSE(pictures.empty());
    int hands_compared = 0;
    for (const ReferencePicture& picture : pictures) {
        const cv::Mat frame = cv::imread(picture.image.string(), cv::IMREAD_COLOR);
        // imread returns an empty image on failure instead of throwing, so an unreadable picture
        // has to be caught here.
        ASSERT_FALSE(frame.empty()) << picture.image;
        // Otherwise hands tracked in the previous picture would be carried into this unrelated
        // one.
        tracker->reset();
        const auto found = tracker->process(frame);
        const std::string name = picture.image.filename().string();
        EXPECT_EQ(found.size(), picture.hands.size()) << name;
        const auto match = match_hands(picture, found, frame.cols, frame.rows);
        for (std::size_t r = 0; r < picture.hands.size(); ++r) {
            // A hand without a partner has no landmarks to compare, and -1 must not be used as an
            // index below; the count check above reports the missing hand.
            if (match[r] < 0) continue;
            const TrackedHand& hand = found[static_cast<std::size_t>(match[r])];
            const double error = corvalo::testing::mean_landmark_error(picture.hands[r].landmarks, hand.landmarks,
                                                                       frame.cols, frame.rows);
            const double depth_error = mean_depth_error(picture.hands[r].landmarks, hand.landmarks);
            std::printf("agreement %-55s hand %zu %-5s %.3f mean error %.3f%% of larger side, depth %.5f\n",
                        name.c_str(), r, hand.handedness.c_str(), hand.handedness_score, 100.0 * error, depth_error);
            EXPECT_LT(error, max_mean_error) << name << " hand " << r;
            EXPECT_LT(depth_error, max_mean_depth_error) << name << " hand " << r;
            EXPECT_EQ(hand.handedness, picture.hands[r].handedness) << name << " hand " << r;
            ++hands_compared;
        }
    }
    // Guards against a pass with hardly any data: at least 21 hands must have been paired.
    EXPECT_GT(hands_compared, 20);
}

}  // namespace
}  // namespace corvalo::hand_tracking
