// What the body detector stores for a found body: which landmark set, under which names, in
// which units.
#include "body_module/body_landmark_detector.hpp"

#include <gtest/gtest.h>

#include "core/raw_data.hpp"

namespace corvalo {
namespace {

using body_tracking::Detection;
using body_tracking::ModelLandmarks;
using body_tracking::PoseEstimate;

// One type plays both stages of the tracker, but an instance serves as one of them only: `found`
// matters to detect and `landmarks` to estimate.
struct Scripted : body_tracking::PoseDetector, body_tracking::PoseLandmarkEstimator {
    ModelLandmarks landmarks{};
    bool found = true;
    std::vector<Detection> detect(const cv::Mat&) override {
        if (!found) return {};
        return {{0.4f, 0.4f, 0.2f, 0.2f, 0.9f, {{0.5f, 0.6f}, {0.5f, 0.2f}, {}, {}}}};
    }
    // The picture and the region are ignored, so the scripted landmarks come back wherever the
    // tracker looks.
    PoseEstimate estimate(const cv::Mat&, const hand_tracking::NormalizedRect&) override { return {landmarks, 0.9f}; }
};

// Each landmark i at normalised (i / 100, i / 200, -i / 1000); the ankles' visibility as given.
struct Fixture {
    // Not owned: it points at the estimator stage, which the detector owns once the constructor is
    // done.
    Scripted* script = nullptr;
    std::unique_ptr<BodyLandmarkDetector> detector;
    cv::Mat frame{480, 640, CV_8UC3, cv::Scalar::all(0)};

    Fixture(float left_ankle_visibility, float right_ankle_visibility) {
        auto detector_stage = std::make_unique<Scripted>();
        auto estimator_stage = std::make_unique<Scripted>();
        // Taken before the move below, which leaves estimator_stage empty.
        script = estimator_stage.get();
        // A different position for each index lets a test tell which landmark was stored: number
        // 15 lies at (0.15, 0.075), which is pixel (96, 36) in the 640 by 480 frame.
        for (std::size_t i = 0; i < script->landmarks.size(); ++i) {
            const float f = static_cast<float>(i);
            script->landmarks[i] = {f / 100.f, f / 200.f, -f / 1000.f, 0.9f, 0.9f};
        }
        // Must follow the loop, which gives every landmark a visibility of 0.9.
        script->landmarks[27].visibility = left_ankle_visibility;
        script->landmarks[28].visibility = right_ankle_visibility;
        detector = std::make_unique<BodyLandmarkDetector>(std::make_unique<body_tracking::PoseTracker>(
            std::move(detector_stage), std::move(estimator_stage), body_tracking::PoseTrackerOptions{0.6f, 0.6f, false}));
    }
    std::shared_ptr<const BodypartData> body() {
        RawData raw_data;
        detector->get_raw_data(raw_data, frame);
        return raw_data.get_data("body");
    }
};

// Rounds the quotient to float first, as the fixture does, and only then scales by the frame's
// width and height. The depth stays unscaled: index 28 gives (179.2, 67.2, -0.028).
Coordinates pixels_of(int index) {
    const double f = index;
    return {static_cast<float>(f / 100.0) * 640.0, static_cast<float>(f / 200.0) * 480.0,
            static_cast<double>(static_cast<float>(-f / 1000.0))};
}

TEST(BodyLandmarkDetector, AVisibleAnkleStoresAll33LandmarksInPixelsInIndexOrder) {
    // One ankle at 0.6 is enough, whichever side it is on; the other stays at 0.1.
    for (const auto& [left, right] : {std::pair{0.6f, 0.1f}, std::pair{0.1f, 0.6f}}) {
        Fixture f(left, right);
        const auto body = f.body();
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->size(), 33u);
        int index = 0;
        for (const auto& [name, coordinates] : *body) {
            // Walks the stored data in its own order, so a landmark out of place fails here even
            // if its name and position belong together.
            EXPECT_EQ(body_landmark_indices().at(name), index) << name;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(coordinates[axis], pixels_of(index)[axis], 1e-4) << name;
            }
            ++index;
        }
        EXPECT_NEAR((*body->find("left_wrist"))[0], pixels_of(15)[0], 1e-4);
        EXPECT_NEAR((*body->find("right_ankle"))[0], pixels_of(28)[0], 1e-4);
    }
}

TEST(BodyLandmarkDetector, WithoutAnAnkleAboveHalfOnlyTheFiveExtremitiesAreStoredSidesSwapped) {
    // Both ankles at exactly 0.5: the bound itself does not count as visible.
    Fixture f(0.5f, 0.5f);
    const auto body = f.body();
    ASSERT_NE(body, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, coordinates] : *body) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"nose", "left_wrist", "right_wrist", "left_ankle", "right_ankle"}));
    // The swap shows in the numbers: left_wrist holds landmark 16 at x = 102.4, where landmark 15
    // would give 96.
    EXPECT_NEAR((*body->find("left_wrist"))[0], pixels_of(16)[0], 1e-4);
    EXPECT_NEAR((*body->find("right_wrist"))[0], pixels_of(15)[0], 1e-4);
    // The ankles are compared by height: 67.2 for landmark 28 against 64.8 for landmark 27.
    EXPECT_NEAR((*body->find("left_ankle"))[1], pixels_of(28)[1], 1e-4);
    EXPECT_NEAR((*body->find("right_ankle"))[1], pixels_of(27)[1], 1e-4);
    EXPECT_NEAR((*body->find("nose"))[0], 0.0, 1e-9);
}

TEST(BodyLandmarkDetector, NoBodyStoresNothingAndTheFrameIsUnchanged) {
    // Used for its frame only; the detector under test is built below with a first stage that
    // finds nobody.
    Fixture f(0.9f, 0.9f);
    auto detector_stage = std::make_unique<Scripted>();
    detector_stage->found = false;
    BodyLandmarkDetector detector(std::make_unique<body_tracking::PoseTracker>(
        std::move(detector_stage), std::make_unique<Scripted>(), body_tracking::PoseTrackerOptions{}));
    RawData raw_data;
    // A plain cv::Mat copy would share the pixels and hide a change, so the frame is cloned.
    const cv::Mat before = f.frame.clone();
    detector.get_raw_data(raw_data, f.frame);
    EXPECT_TRUE(raw_data.get_bodyparts().empty());
    EXPECT_EQ(cv::norm(before, f.frame, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace corvalo
