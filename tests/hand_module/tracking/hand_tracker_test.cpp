// The tracking loop on scripted stages: when palm detection runs, how regions are associated, and
// which hands are kept.
#include "hand_module/tracking/hand_tracker.hpp"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "hand_module/tracking/hand_roi.hpp"

namespace corvalo::hand_tracking {
namespace {

// Shared by the detector and every lane's estimator; the estimators take `mutex`.
struct Script {
    // Indexed by the number of detect calls, not by frame: frames without palm detection do not
    // use up an entry.
    std::vector<std::vector<Detection>> palms_per_call;  // the last entry repeats
    // Taken in the order in which estimates arrive, which is fixed with one lane but not with
    // several; the tests that fill it use one lane.
    std::deque<float> presences;                         // one per estimate; 0.9 when empty
    bool broken_landmarks = false;                       // the model gives NaN for one point
    int detect_calls = 0;
    // One entry per estimate, so its size also tells how often the landmark model was asked.
    std::vector<NormalizedRect> estimated_regions;
    std::mutex mutex;
};

class ScriptedPalmDetector : public PalmDetector {
public:
    explicit ScriptedPalmDetector(Script& script) : script_(script) {}
    std::vector<Detection> detect(const cv::Mat&) override {
        const std::size_t call = static_cast<std::size_t>(script_.detect_calls++);
        if (script_.palms_per_call.empty()) return {};
        // The empty list is handled above, since size() - 1 would wrap around to a huge index.
        return script_.palms_per_call[std::min(call, script_.palms_per_call.size() - 1)];
    }

private:
    // Refers to the test's script, which therefore has to outlive the detector.
    Script& script_;
};

// Gives a hand whose landmarks fill the middle of the region it is asked about.
class ScriptedEstimator : public HandLandmarkEstimator {
public:
    explicit ScriptedEstimator(Script& script) : script_(script) {}
    HandEstimate estimate(const cv::Mat&, const NormalizedRect& region) override {
        std::lock_guard lock(script_.mutex);
        script_.estimated_regions.push_back(region);
        HandEstimate estimate;
        for (std::size_t i = 0; i < estimate.landmarks.size(); ++i) {
            // The points form a grid five wide: i % 5 runs 0..4, so spread runs -0.5..0.5 and,
            // times half the width, reaches a quarter of the region either side of its centre.
            // Point 20 gives spread -0.5 and along 0.5.
            const float spread = static_cast<float>(i % 5) / 4.f - 0.5f;
            const float along = static_cast<float>(i / 5) / 4.f - 0.5f;
            estimate.landmarks[i] = {region.x_center + spread * region.width / 2.f,
                                     region.y_center - along * region.height / 2.f, 0.f};
        }
        // The grid would put point 0 in the lower left corner. The region's rotation is measured
        // from this point, so it is moved to the middle of the lower edge.
        estimate.landmarks[0] = {region.x_center, region.y_center + region.height / 4.f, 0.f};
        // Just the depth of the last point is spoiled; x and y stay finite, so a check of the
        // positions alone would miss it.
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

// An upright palm: a box of side 0.1 around (x, y), with keypoint 0 below the centre and keypoint
// 2 above it, the two points that set the rotation.
Detection palm_at(float x, float y, float score = 0.9f) {
    Detection d{x - 0.05f, y - 0.05f, 0.1f, 0.1f, score, std::vector<Point2>(7, Point2{x, y})};
    d.keypoints[0] = {x, y + 0.04f};
    d.keypoints[2] = {x, y - 0.04f};
    return d;
}

// Each call makes a new estimator, but all of them share the one script, which must outlive the
// factory and what it makes.
HandLandmarkEstimatorFactory scripted_estimators(Script& script) {
    return [&script] { return std::make_unique<ScriptedEstimator>(script); };
}

struct Fixture {
    // Declared before the tracker, whose stages refer to it: members are built in this order and
    // destroyed in reverse.
    Script script;
    HandTracker tracker;
    cv::Mat frame{480, 640, CV_8UC3, cv::Scalar::all(0)};
    explicit Fixture(int max_hands, std::vector<std::vector<Detection>> palms, int lanes = 1)
        : script{std::move(palms), {}, false, 0, {}, {}},
          tracker(std::make_unique<ScriptedPalmDetector>(script), scripted_estimators(script),
                  {max_hands, 0.5f, 0.5f}, lanes) {}
};

TEST(HandTracker, DetectsOnlyWhileFewerHandsAreTrackedThanAllowed) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    // Frame 1 finds the palm; frames 2 and 3 track it; the hand then fades and is searched again.
    f.script.presences = {0.9f, 0.9f, 0.9f, 0.2f, 0.9f};
    std::vector<bool> detected;
    std::vector<std::size_t> hands;
    for (int frame = 0; frame < 5; ++frame) {
        hands.push_back(f.tracker.process(f.frame).size());
        // Read after process, since it tells about the latest frame.
        detected.push_back(f.tracker.detection_ran());
    }
    // The fourth frame starts with a tracked hand, so detection is skipped; presence 0.2 then
    // drops the hand, and the fifth frame searches again.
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
    // The first frame's region came from the palm; the second must be what these returned
    // landmarks give.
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
        // Shows that the palm's region and the tracked one overlap enough to compete; otherwise a
        // single result would prove little.
        ASSERT_GT(axis_aligned_iou(hands[0].region, from_palm), 0.5f);
        // Both regions lie in nearly the same place, so the exact width is what tells them apart.
        EXPECT_NE(hands[0].region.width, from_palm.width);  // the tracked region won
    }
}

TEST(HandTracker, KeepsAtMostMaxNumHandsDetectionsAndAddsNewHandsFirst) {
    // The palms are listed by falling score and their regions are 0.26 wide at centres 0.3 apart,
    // so none overlap; the limit alone removes the third.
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
    // Exactly 0.5 is not enough, while 0.5001 is. The second frame detects the palm anew because
    // the first left no hand to track.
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
    // Detection running again shows that the broken hand was not kept for tracking.
    EXPECT_TRUE(f.tracker.detection_ran());
}

TEST(HandTracker, PalmsWithoutAUsableCropAreSkipped) {
    Detection broken = palm_at(0.5f, 0.5f);
    // Spoils the box position with NaN; the next palm instead has a box without area. Neither can
    // give a region to crop.
    broken.xmin = std::nanf("");
    Detection empty = palm_at(0.7f, 0.5f);
    empty.width = empty.height = 0.f;
    Fixture f(3, {{broken, empty, palm_at(0.2f, 0.5f, 0.5f)}});
    const auto hands = f.tracker.process(f.frame);
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_NEAR(hands[0].region.x_center, 0.2f, 0.01f);
    // One estimate for three palms: the two bad ones are dropped before the landmark model is
    // asked.
    EXPECT_EQ(f.script.estimated_regions.size(), 1u);
}

TEST(HandTracker, ResetForgetsTrackedHands) {
    Fixture f(1, {{palm_at(0.3f, 0.5f)}});
    f.tracker.process(f.frame);
    f.tracker.reset();
    f.tracker.process(f.frame);
    EXPECT_TRUE(f.tracker.detection_ran());
    // Without the reset the second frame would track the hand and the count would stay at 1.
    EXPECT_EQ(f.script.detect_calls, 2);
}

TEST(HandTracker, RefusesNoHandsAllowedNoLaneAndMissingModels) {
    Script script;
    // Makes a new detector for each attempt, because the constructor takes ownership of the one it
    // is given.
    const auto palms = [&script] { return std::make_unique<ScriptedPalmDetector>(script); };
    EXPECT_THROW(HandTracker(palms(), scripted_estimators(script), {0, 0.5f, 0.5f}), ValueError);
    EXPECT_THROW(HandTracker(palms(), scripted_estimators(script), {2, 0.5f, 0.5f}, 0), ValueError);
    EXPECT_THROW(HandTracker(nullptr, scripted_estimators(script), {}), ValueError);
    // A factory that can be called but yields no estimator; it must be refused at construction,
    // not at the first frame.
    const HandLandmarkEstimatorFactory none = [] { return nullptr; };
    EXPECT_THROW(HandTracker(palms(), none, {}, 2), ValueError);
}

// Hands appear, are tracked, overlap and vanish over the frames; the palm detector finds them
// again where they are.
std::vector<std::vector<Detection>> busy_scene() {
    // Each entry answers one detect call, and the empty last one answers all later calls. In the
    // fourth, the palms at 0.3 and 0.32 give regions 0.26 wide that share 0.24 of 0.28, an IoU of
    // about 0.86, so one replaces the other.
    return {{palm_at(0.2f, 0.5f)},
            {palm_at(0.2f, 0.5f), palm_at(0.7f, 0.4f, 0.8f)},
            {palm_at(0.7f, 0.4f)},
            {palm_at(0.3f, 0.5f), palm_at(0.32f, 0.5f, 0.85f), palm_at(0.8f, 0.6f, 0.7f)},
            {}};
}

// Every frame's hands, as the tracker gives them.
std::vector<std::vector<TrackedHand>> run_scene(int max_hands, int lanes, int frames) {
    Fixture f(max_hands, busy_scene(), lanes);
    std::vector<std::vector<TrackedHand>> seen;
    for (int frame = 0; frame < frames; ++frame) {
        seen.push_back(f.tracker.process(f.frame));
        // Resetting after the sixth frame makes the comparison cover a restart in the middle of a
        // run as well.
        if (frame == 5) f.tracker.reset();
    }
    return seen;
}

// Compares for exact equality, as the scripted landmarks depend on the region alone and not on the
// lane that computed them. The size assertion leaves this helper before the loops could read past
// the shorter list.
void expect_same_hands(const std::vector<TrackedHand>& expected, const std::vector<TrackedHand>& actual,
                       const std::string& where) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t h = 0; h < expected.size(); ++h) {
        EXPECT_EQ(actual[h].region.x_center, expected[h].region.x_center) << where << " hand " << h;
        EXPECT_EQ(actual[h].region.width, expected[h].region.width) << where << " hand " << h;
        for (std::size_t i = 0; i < expected[h].landmarks.size(); ++i) {
            EXPECT_EQ(actual[h].landmarks[i].x, expected[h].landmarks[i].x) << where << " hand " << h << " point " << i;
            EXPECT_EQ(actual[h].landmarks[i].y, expected[h].landmarks[i].y) << where << " hand " << h << " point " << i;
        }
    }
}

TEST(HandTracker, LanesGiveTheSameHandsInTheSameOrderAsOneLane) {
    struct Case {
        int max_hands;
        int lanes;
    };
    // Covers as many lanes as hands, fewer lanes than hands, and a lane with no hand to work on.
    for (const Case c : {Case{2, 2}, Case{3, 2}, Case{3, 3}, Case{1, 2}}) {
        const auto one_lane = run_scene(c.max_hands, 1, 12);
        const auto lanes = run_scene(c.max_hands, c.lanes, 12);
        for (std::size_t frame = 0; frame < one_lane.size(); ++frame) {
            expect_same_hands(one_lane[frame], lanes[frame],
                              std::to_string(c.max_hands) + " hands, " + std::to_string(c.lanes) + " lanes, frame " +
                                  std::to_string(frame));
        }
    }
}

// A detector and an estimator that each wait, on their own thread, until the other has begun.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable changed;
    bool detecting = false;
    bool estimating = false;
    // Starts true and is cleared by a side that waited in vain, so one timeout is enough to fail
    // the test.
    bool met = true;

    // Sets the caller's own flag, wakes the other side and waits for its flag. Waiting releases
    // the mutex, which lets the other side in. The flags are not cleared, so later arrivals pass
    // at once.
    void arrive(bool& mine, const bool& other) {
        std::unique_lock lock(mutex);
        mine = true;
        changed.notify_all();
        // Far longer than any run; only a tracker that runs the two one after the other waits it out.
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return other; })) met = false;
    }
};

class WaitingPalmDetector : public PalmDetector {
public:
    WaitingPalmDetector(Script& script, Rendezvous& rendezvous) : scripted_(script), rendezvous_(rendezvous) {}
    std::vector<Detection> detect(const cv::Mat& picture) override {
        // Off during the first frame: with nothing tracked yet, no estimate can begin until
        // detection has returned, and the two would wait for each other until the timeout.
        if (armed) rendezvous_.arrive(rendezvous_.detecting, rendezvous_.estimating);
        return scripted_.detect(picture);
    }
    bool armed = false;

private:
    ScriptedPalmDetector scripted_;
    Rendezvous& rendezvous_;
};

class WaitingEstimator : public HandLandmarkEstimator {
public:
    WaitingEstimator(Script& script, Rendezvous& rendezvous, const bool& armed)
        : scripted_(script), rendezvous_(rendezvous), armed_(armed) {}
    HandEstimate estimate(const cv::Mat& picture, const NormalizedRect& region) override {
        if (armed_) rendezvous_.arrive(rendezvous_.estimating, rendezvous_.detecting);
        return scripted_.estimate(picture, region);
    }

private:
    ScriptedEstimator scripted_;
    Rendezvous& rendezvous_;
    // A reference to the detector's flag and not a copy, so that switching it between frames
    // reaches estimators that already exist.
    const bool& armed_;
};

TEST(HandTracker, TrackedHandsLandmarksRunBesidePalmDetection) {
    // Two hands allowed, one tracked: the second frame runs palm detection, and the tracked hand's
    // landmarks at the same time on the other lane.
    Script script{{{palm_at(0.3f, 0.5f)}}, {}, false, 0, {}, {}};
    Rendezvous rendezvous;
    auto detector = std::make_unique<WaitingPalmDetector>(script, rendezvous);
    // Taken before the detector is moved into the tracker; the move passes on ownership but leaves
    // the object at the same address, so the reference stays good.
    WaitingPalmDetector& waiting = *detector;
    const HandLandmarkEstimatorFactory estimators = [&] {
        return std::make_unique<WaitingEstimator>(script, rendezvous, waiting.armed);
    };
    HandTracker tracker(std::move(detector), estimators, {2, 0.5f, 0.5f}, 2);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(tracker.process(frame).size(), 1u);
    // Switched between two process calls, when neither stage is at work.
    waiting.armed = true;
    EXPECT_EQ(tracker.process(frame).size(), 1u);
    EXPECT_TRUE(tracker.detection_ran());
    // The hand count would be right even if the stages ran one after the other; this is the check
    // that they overlapped in time.
    EXPECT_TRUE(rendezvous.met);
}

// Fails for every region right of the middle of the frame.
class FailingRightOfMiddle : public ScriptedEstimator {
public:
    using ScriptedEstimator::ScriptedEstimator;
    HandEstimate estimate(const cv::Mat& picture, const NormalizedRect& region) override {
        // Throws before the script is touched, so a failed region leaves no entry in
        // estimated_regions and uses up no presence.
        if (region.x_center > 0.5f) throw RuntimeError("the model failed");
        return ScriptedEstimator::estimate(picture, region);
    }
};

TEST(HandTracker, FailureOnAnotherLaneReachesTheCallerAndTheTrackerGoesOn) {
    Script script{{{palm_at(0.2f, 0.5f), palm_at(0.8f, 0.5f, 0.8f)}, {palm_at(0.2f, 0.5f)}}, {}, false, 0, {}, {}};
    HandTracker tracker(std::make_unique<ScriptedPalmDetector>(script),
                        [&script] { return std::make_unique<FailingRightOfMiddle>(script); }, {2, 0.5f, 0.5f}, 2);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
    // The left hand alone would have succeeded, yet the failure of the other one makes the whole
    // call throw.
    EXPECT_THROW(tracker.process(frame), RuntimeError);
    // The second detect call gives just the left palm; a hand coming back shows that the lanes
    // still take work after the exception.
    EXPECT_EQ(tracker.process(frame).size(), 1u);
}

TEST(HandTracker, FailureToMakeAWorkerLanesModelReachesTheCaller) {
    Script script;
    int made = 0;
    const HandLandmarkEstimatorFactory second_fails = [&]() -> std::unique_ptr<HandLandmarkEstimator> {
        // The first estimator is made normally and the second call throws, so the constructor
        // fails with part of its work already done.
        if (++made == 2) throw RuntimeError("Model file hand_landmark_full.tflite is damaged");
        return std::make_unique<ScriptedEstimator>(script);
    };
    EXPECT_THROW(HandTracker(std::make_unique<ScriptedPalmDetector>(script), second_fails, {2, 0.5f, 0.5f}, 2),
                 RuntimeError);
    // Two lanes ask for two estimators; the count confirms that the failure came from the second
    // and that no further one was tried.
    EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace corvalo::hand_tracking
