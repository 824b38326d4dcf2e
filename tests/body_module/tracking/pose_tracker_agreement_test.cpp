// The pose tracker with MediaPipe's models against MediaPipe's own poses on real pictures.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "body_module/support/reference_poses.hpp"
#include "body_module/tracking/pose_tracker.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::body_tracking {
namespace {

// Of the picture's larger side, per pose: over every landmark of a body wholly in the picture. In a
// head and shoulders picture the crop is several pictures tall and the points guessed outside it
// (legs pictures below) swing with sub-pixel differences of the crop; there only the landmarks in
// the picture are held, to a wider bound, and the whole figure is printed.
constexpr double max_mean_error = 0.01;
constexpr double max_mean_error_in_picture = 0.015;
constexpr int left_ankle = 27, right_ankle = 28;

bool visible(const PoseLandmark& l) { return l.visibility > 0.5f; }

TEST(PoseTrackerAgreement, BodiesLandmarksAndAnkleVisibilityMatchMediaPipeOnEveryPicture) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    // The reference was made with both confidences at 0.5 and without smoothing.
    auto tracker = make_pose_tracker(testing::shipped_data_folder() / "ml_models/pose", {0.5f, 0.5f, false}, 1);
    const auto poses = corvalo::testing::reference_poses(testdata);
    ASSERT_GT(poses.size(), 30u);
    int compared = 0;
    double worst = 0.0;
    for (const auto& reference : poses) {
        const cv::Mat frame = cv::imread(reference.image.string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(frame.empty()) << reference.image;
        tracker->reset();
        const auto found = tracker->process(frame);
        const std::string name = reference.image.filename().string();
        ASSERT_EQ(found.has_value(), reference.body.has_value()) << name;
        if (!found) continue;
        const double error = corvalo::testing::mean_pose_error(*reference.body, found->landmarks, frame.cols, frame.rows);
        const double inside_error =
            corvalo::testing::mean_pose_error(*reference.body, found->landmarks, frame.cols, frame.rows, true);
        const bool whole_body = std::all_of(reference.body->begin(), reference.body->end(), testing::inside_picture);
        worst = std::max(worst, whole_body ? error : inside_error);
        std::printf("agreement %-55s mean error %.3f%% (in the picture %.3f%%) of larger side, ankles %.2f %.2f "
                    "(reference %.2f %.2f)\n",
                    name.c_str(), 100.0 * error, 100.0 * inside_error, found->landmarks[left_ankle].visibility,
                    found->landmarks[right_ankle].visibility, (*reference.body)[left_ankle].visibility,
                    (*reference.body)[right_ankle].visibility);
        if (whole_body) {
            EXPECT_LT(error, max_mean_error) << name;
        } else {
            EXPECT_LT(inside_error, max_mean_error_in_picture) << name;
        }
        const bool ankle_seen = visible(found->landmarks[left_ankle]) || visible(found->landmarks[right_ankle]);
        const bool reference_ankle_seen =
            visible((*reference.body)[left_ankle]) || visible((*reference.body)[right_ankle]);
        EXPECT_EQ(ankle_seen, reference_ankle_seen) << name;
        EXPECT_EQ(visible(found->landmarks[left_ankle]), visible((*reference.body)[left_ankle])) << name;
        EXPECT_EQ(visible(found->landmarks[right_ankle]), visible((*reference.body)[right_ankle])) << name;
        ++compared;
    }
    std::printf("agreement worst pose %.3f%% of larger side over %d poses\n", 100.0 * worst, compared);
    EXPECT_GE(compared, 20);
}

}  // namespace
}  // namespace corvalo::body_tracking
