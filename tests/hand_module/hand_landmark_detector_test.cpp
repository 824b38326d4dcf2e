// HandLandmarkDetector on scripted tracker stages: what it stores, in which order, under which label.
#include "hand_module/hand_landmark_detector.hpp"

#include <deque>

#include <gtest/gtest.h>

namespace corvalo {
namespace {

using namespace hand_tracking;

// Finds `count` palms side by side.
class PalmsSideBySide : public PalmDetector {
public:
    explicit PalmsSideBySide(int count) : count_(count) {}
    // Ignores the picture, so the number of palms depends on the constructor alone. Two palms get
    // x 0.2 and 0.5 and scores 0.9 and 0.8; the boxes, 0.1 wide, do not overlap.
    std::vector<Detection> detect(const cv::Mat&) override {
        std::vector<Detection> palms;
        for (int i = 0; i < count_; ++i) {
            const float x = 0.2f + 0.3f * static_cast<float>(i);
            Detection palm{x - 0.05f, 0.45f, 0.1f, 0.1f, 0.9f - 0.1f * static_cast<float>(i), std::vector<Point2>(7)};
            // Points 0 and 2 share one x and lie 0.08 apart in y, so the line between them is
            // vertical.
            palm.keypoints[0] = {x, 0.54f};
            palm.keypoints[2] = {x, 0.46f};
            palms.push_back(palm);
        }
        return palms;
    }

private:
    int count_;
};

// Hands out the scripted estimates one per call, in order, whatever picture and region it gets.
// The queue must not be empty on a call, because front() of an empty deque is undefined;
// detector_seeing therefore finds exactly as many palms as there are hands.
class ScriptedHands : public HandLandmarkEstimator {
public:
    explicit ScriptedHands(std::deque<HandEstimate> hands) : hands_(std::move(hands)) {}
    HandEstimate estimate(const cv::Mat&, const NormalizedRect&) override {
        HandEstimate next = hands_.front();
        hands_.pop_front();
        return next;
    }

private:
    std::deque<HandEstimate> hands_;
};

// The worked example's palm: middle knuckle (0.5, 0.5), wrist (0.5, 0.8), index and pinky knuckles
// at x 0.4 and 0.6; every other point i at (i / 100, i / 50, -i / 1000).
HandEstimate hand(const std::string& label, float shift = 0.f) {
    HandEstimate estimate;
    for (std::size_t i = 0; i < estimate.landmarks.size(); ++i) {
        const float f = static_cast<float>(i);
        // The formula fills every point first, and the four palm points are overwritten below.
        // Point 4 keeps (0.04, 0.08, -0.004), for example. The shift moves x alone and by the same
        // amount everywhere, so the shape of the hand stays the same.
        estimate.landmarks[i] = {f / 100.f + shift, f / 50.f, -f / 1000.f};
    }
    estimate.landmarks[9] = {0.5f + shift, 0.5f, 0.f};
    estimate.landmarks[0] = {0.5f + shift, 0.8f, 0.f};
    estimate.landmarks[5] = {0.4f + shift, 0.5f, 0.f};
    estimate.landmarks[17] = {0.6f + shift, 0.5f, 0.f};
    estimate.presence = 0.99f;
    estimate.handedness = label;
    estimate.handedness_score = 0.9f;
    return estimate;
}

HandLandmarkDetector detector_seeing(std::deque<HandEstimate> hands) {
    const int count = static_cast<int>(hands.size());
    // The lambda holds its own copy of the script, so each estimator it makes starts again from
    // the first hand.
    return HandLandmarkDetector(std::make_unique<HandTracker>(
        std::make_unique<PalmsSideBySide>(count), [hands] { return std::make_unique<ScriptedHands>(hands); },
        HandTrackerOptions{}));
}

// Five tips, five bases, the wrist and five upper joints, then the two computed points. Tests
// compare it as a vector, so a change of order fails as well as a missing name.
const std::vector<std::string> stored_order = {
    "thumb_tip",    "index_tip",     "middle_tip",  "ring_tip",     "pinky_tip",   "thumb_base",
    "index_base",   "middle_base",   "ring_base",   "pinky_base",   "wrist",       "thumb_upperj",
    "index_upperj", "middle_upperj", "ring_upperj", "pinky_upperj", "palm_center", "palm_normal"};

std::vector<std::string> names_of(const BodypartData& data) {
    std::vector<std::string> names;
    for (const auto& [name, coordinates] : data) names.push_back(name);
    return names;
}

void expect_near(const Coordinates* actual, const Coordinates& expected) {
    // A failed ASSERT leaves only this helper: the null pointer is not read, but the calling test
    // goes on.
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(actual->size(), expected.size());
    // The tolerance covers landmarks that start as floats, where 0.04f is already not exactly
    // 0.04.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR((*actual)[i], expected[i], 1e-6) << i;
}

const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));

TEST(HandLandmarkDetector, FrameWithoutHandsAddsNothingAndStaysUnchanged) {
    auto detector = detector_seeing({});
    RawData raw_data;
    // Has to be a clone: a plain cv::Mat copy shares its pixels and would change along with the
    // frame.
    const cv::Mat before = frame.clone();
    detector.get_raw_data(raw_data, frame);
    EXPECT_TRUE(raw_data.get_bodyparts().empty());
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0);
}

TEST(HandLandmarkDetector, OneRightHandGives18LandmarksInOrderWithTheRightPalmNormal) {
    auto detector = detector_seeing({hand("Right")});
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    EXPECT_EQ(raw_data.get_bodyparts(), std::vector<std::string>{"Right"});
    EXPECT_EQ(names_of(*raw_data.get_data("Right")), stored_order);
    expect_near(raw_data.get_landmark("Right", "thumb_tip"), {0.04, 0.08, -0.004});
    expect_near(raw_data.get_landmark("Right", "pinky_upperj"), {0.19, 0.38, -0.019});
    // Midway between the wrist at y 0.8 and the middle knuckle at y 0.5.
    expect_near(raw_data.get_landmark("Right", "palm_center"), {0.5, 0.65, 0});
    // From the palm centre, the index and pinky knuckles lie at (-0.1, -0.15, 0) and (0.1, -0.15,
    // 0). The cross product of these has z 0.03, which a right hand stores with a minus sign.
    expect_near(raw_data.get_landmark("Right", "palm_normal"), {0.5, 0.65, -0.03});
}

TEST(HandLandmarkDetector, LeftPalmNormalPointsTheOtherWay) {
    auto detector = detector_seeing({hand("Left")});
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    // The points equal those of the right hand, so the label alone turns the sign.
    expect_near(raw_data.get_landmark("Left", "palm_normal"), {0.5, 0.65, 0.03});
}

TEST(HandLandmarkDetector, SecondHandOfTheSameLabelReplacesTheFirst) {
    auto detector = detector_seeing({hand("Left"), hand("Left", 0.25f)});
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    EXPECT_EQ(raw_data.get_bodyparts(), std::vector<std::string>{"Left"});
    EXPECT_EQ(names_of(*raw_data.get_data("Left")), stored_order);
    // The shift of 0.25 tells the hands apart: the first one's wrist would be at x 0.5.
    expect_near(raw_data.get_landmark("Left", "wrist"), {0.75, 0.8, 0});
    expect_near(raw_data.get_landmark("Left", "palm_center"), {0.75, 0.65, 0});
    expect_near(raw_data.get_landmark("Left", "palm_normal"), {0.75, 0.65, 0.03});
}

TEST(HandLandmarkDetector, PalmNormalOfADegeneratePalmIsThePalmCentre) {
    HandEstimate flat = hand("Right");
    flat.landmarks[5] = flat.landmarks[17];  // index and pinky knuckles in one point
    auto detector = detector_seeing({flat});
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    // Two equal knuckle vectors have a zero cross product, so the normal has no direction. Exact
    // equality also rules out NaN, which never equals itself.
    EXPECT_EQ(*raw_data.get_landmark("Right", "palm_normal"), *raw_data.get_landmark("Right", "palm_center"));
}

}  // namespace
}  // namespace corvalo
