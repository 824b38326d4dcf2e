// The tracking loop on scripted stages: when palm detection runs, how regions are associated, and
// which hands are kept.
#include "hand_module/tracking/hand_tracker.hpp"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "hand_module/tracking/hand_roi.hpp"

namespace corvalo::hand_tracking {
namespace {

struct Script {
    std::vector<std::vector<Detection>> palms_per_call;  // the last entry repeats
    std::deque<float> presences;                         // one per estimate; 0.9 when empty
    bool broken_landmarks = false;                       // the model gives NaN for one point
    int detect_calls = 0;
    std::vector<NormalizedRect> estimated_regions;
};

class ScriptedPalmDetector : public PalmDetector {
public:
    explicit ScriptedPalmDetector(Script& script) : script_(script) {}
    std::vector<Detection> detect(const cv::Mat&) override {
        const std::size_t call = static_cast<std::size_t>(script_.detect_calls++);
        if (script_.palms_per_call.empty()) return {};
        return script_.palms_per_call[std::min(call, script_.palms_per_call.size() - 1)];
    }

private:
    Script& script_;
};

// Gives a hand whose landmarks fill the middle of the region it is asked about.
class ScriptedEstimator : public HandLandmarkEstimator {
public:
    explicit ScriptedEstimator(Script& script) : script_(script) {}
    HandEstimate estimate(const cv::Mat&, const NormalizedRect& region) override {
        script_.estimated_regions.push_back(region);
        HandEstimate estimate;
        for (std::size_t i = 0; i < estimate.landmarks.size(); ++i) {
            const float spread = static_cast<float>(i % 5) / 4.f - 0.5f;
            const float along = static_cast<float>(i / 5) / 4.f - 0.5f;
            estimate.landmarks[i] = {region.x_center + spread * region.width / 2.f,
                                     region.y_center - along * region.height / 2.f, 0.f};
        }
        estimate.landmarks[0] = {region.x_center, region.y_center + region.height / 4.f, 0.f};
        if (script_.broken_landmarks) estimate.landmarks[20].z = std::nanf("");
        estimate.presence = 0.9f;
        if (!script_.presences.empty()) {
            estimate.presence = script_.presences.front();
            script_.presences.pop_front();
        }
        estimate.handedness = "Right";
        estimate.handedness_score = 0.8f;
        return estimate;
    }

private:
    Script& script_;
};

Detection palm_at(float x, float y, float score = 0.9f) {
    Detection d{x - 0.05f, y - 0.05f, 0.1f, 0.1f, score, std::vector<Point2>(7, Point2{x, y})};
    d.keypoints[0] = {x, y + 0.04f};
    d.keypoints[2] = {x, y - 0.04f};
    return d;
}

struct Fixture {
    Script script;
    HandTracker tracker;
    cv::Mat frame{480, 640, CV_8UC3, cv::Scalar::all(0)};
    explicit Fixture(int max_hands, std::vector<std::vector<Detection>> palms)
        : script{std::move(palms), {}, false, 0, {}},
          tracker(std::make_unique<ScriptedPalmDetector>(script), std::make_unique<ScriptedEstimator>(script),
                  {max_hands, 0.5f, 0.5f}) {}
};

TEST(HandTracker, DetectsOnlyWhileFewerHandsAreTrackedThanAllowed) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    // Frame 1 finds the palm; frames 2 and 3 track it; the hand then fades and is searched again.
    f.script.presences = {0.9f, 0.9f, 0.9f, 0.2f, 0.9f};
    std::vector<bool> detected;
    std::vector<std::size_t> hands;
    for (int frame = 0; frame < 5; ++frame) {
        hands.push_back(f.tracker.process(f.frame).size());
        detected.push_back(f.tracker.detection_ran());
    }
    EXPECT_EQ(detected, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(hands, (std::vector<std::size_t>{1, 1, 1, 0, 1}));
    EXPECT_EQ(f.script.detect_calls, 2);
}

TEST(HandTracker, TrackedRegionComesFromTheLandmarksOfThePreviousFrame) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    const auto first = f.tracker.process(f.frame);
    ASSERT_EQ(first.size(), 1u);
    f.tracker.process(f.frame);
    ASSERT_EQ(f.script.estimated_regions.size(), 2u);
    const NormalizedRect expected = hand_landmarks_to_roi(first[0].landmarks, {640, 480});
    EXPECT_FLOAT_EQ(f.script.estimated_regions[1].x_center, expected.x_center);
    EXPECT_FLOAT_EQ(f.script.estimated_regions[1].width, expected.width);
    EXPECT_EQ(first[0].handedness, "Right");
}

TEST(HandTracker, TrackedHandReplacesTheDetectionOfTheSameHand) {
    // Two hands allowed, one in view: detection runs every frame and finds the tracked hand again.
    Fixture f(2, {{palm_at(0.3f, 0.5f)}});
    f.tracker.process(f.frame);
    const NormalizedRect from_palm = palm_detection_to_roi(palm_at(0.3f, 0.5f), {640, 480});
    for (int frame = 0; frame < 3; ++frame) {
        const auto hands = f.tracker.process(f.frame);
        EXPECT_TRUE(f.tracker.detection_ran());
        ASSERT_EQ(hands.size(), 1u);
        ASSERT_GT(axis_aligned_iou(hands[0].region, from_palm), 0.5f);
        EXPECT_NE(hands[0].region.width, from_palm.width);  // the tracked region won
    }
}

TEST(HandTracker, KeepsAtMostMaxNumHandsDetectionsAndAddsNewHandsFirst) {
    Fixture f(2, {{palm_at(0.2f, 0.5f), palm_at(0.5f, 0.5f, 0.8f), palm_at(0.8f, 0.5f, 0.7f)}});
    auto hands = f.tracker.process(f.frame);
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_NEAR(hands[0].region.x_center, 0.2f, 0.01f);
    EXPECT_NEAR(hands[1].region.x_center, 0.5f, 0.01f);
    // Both tracked: no detection; the order stays.
    hands = f.tracker.process(f.frame);
    EXPECT_FALSE(f.tracker.detection_ran());
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_NEAR(hands[0].region.x_center, 0.2f, 0.02f);
}

TEST(HandTracker, PresenceMustExceedTheTrackingConfidence) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    f.script.presences = {0.5f, 0.5001f};
    EXPECT_TRUE(f.tracker.process(f.frame).empty());
    EXPECT_EQ(f.tracker.process(f.frame).size(), 1u);
}

TEST(HandTracker, HandWithNonFiniteLandmarksIsDroppedAndSearchedAgain) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    f.script.broken_landmarks = true;
    EXPECT_TRUE(f.tracker.process(f.frame).empty());
    f.script.broken_landmarks = false;
    EXPECT_EQ(f.tracker.process(f.frame).size(), 1u);
    EXPECT_TRUE(f.tracker.detection_ran());
}

TEST(HandTracker, PalmsWithoutAUsableCropAreSkipped) {
    Detection broken = palm_at(0.5f, 0.5f);
    broken.xmin = std::nanf("");
    Detection empty = palm_at(0.7f, 0.5f);
    empty.width = empty.height = 0.f;
    Fixture f(3, {{broken, empty, palm_at(0.2f, 0.5f, 0.5f)}});
    const auto hands = f.tracker.process(f.frame);
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_NEAR(hands[0].region.x_center, 0.2f, 0.01f);
    EXPECT_EQ(f.script.estimated_regions.size(), 1u);
}

TEST(HandTracker, ResetForgetsTrackedHands) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    f.tracker.process(f.frame);
    f.tracker.reset();
    f.tracker.process(f.frame);
    EXPECT_TRUE(f.tracker.detection_ran());
    EXPECT_EQ(f.script.detect_calls, 2);
}

TEST(HandTracker, RefusesNoHandsAllowed) {
    Script script;
    EXPECT_THROW(HandTracker(std::make_unique<ScriptedPalmDetector>(script),
                             std::make_unique<ScriptedEstimator>(script), {0, 0.5f, 0.5f}),
                 ValueError);
}

}  // namespace
}  // namespace corvalo::hand_tracking
