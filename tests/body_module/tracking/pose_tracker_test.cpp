// The tracking loop on scripted stages: when pose detection runs, which bodies are kept, and where
// the next crop comes from.
#include "body_module/tracking/pose_tracker.hpp"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "body_module/tracking/pose_roi.hpp"
#include "core/errors.hpp"

namespace corvalo::body_tracking {
namespace {

// A test owns the script and both scripted stages refer to it, so a test can change it after the
// tracker is built and read the call counts and regions back after each frame.
struct Script {
    std::vector<Detection> bodies;  // what every detection finds
    std::deque<float> presences;    // one per estimate; 0.9 when empty
    bool broken_landmarks = false;  // the model gives NaN for one point
    float drift = 0.f;              // the body moves right by this much each estimate
    int detect_calls = 0;
    // Holds one region per estimate in call order. Its length also sets how far the drift has
    // moved the body.
    std::vector<NormalizedRect> estimated_regions;
};

class ScriptedDetector : public PoseDetector {
public:
    // Only the reference is kept, so the script must outlive the detector.
    explicit ScriptedDetector(Script& script) : script_(script) {}
    std::vector<Detection> detect(const cv::Mat&) override {
        ++script_.detect_calls;
        return script_.bodies;
    }

private:
    Script& script_;
};

// A body standing at a fixed place of the frame (moved by the drift), whatever the region.
class ScriptedEstimator : public PoseLandmarkEstimator {
public:
    explicit ScriptedEstimator(Script& script) : script_(script) {}
    // The region is recorded first and the shift is taken from the count less one, so the first
    // estimate is not moved. With a drift of 0.01 the fifth estimate is shifted by 4 * 0.01 =
    // 0.04.
    PoseEstimate estimate(const cv::Mat&, const NormalizedRect& region) override {
        script_.estimated_regions.push_back(region);
        const float shift = script_.drift * static_cast<float>(script_.estimated_regions.size() - 1);
        PoseEstimate estimate;
        // The loop fills every landmark, also 33 and 34, so those two have to be set after it.
        for (std::size_t i = 0; i < estimate.landmarks.size(); ++i) {
            estimate.landmarks[i] = {0.4f + shift + 0.005f * static_cast<float>(i), 0.3f, 0.f, 0.9f, 0.9f};
        }
        estimate.landmarks[33] = {0.5f + shift, 0.6f, 0.f, 0.9f, 0.9f};  // hips' centre
        estimate.landmarks[34] = {0.5f + shift, 0.2f, 0.f, 0.9f, 0.9f};  // size and rotation
        // A single NaN coordinate is enough to test the rejection; the presence stays high, so the
        // pose cannot be dropped for that reason instead.
        if (script_.broken_landmarks) estimate.landmarks[5].y = std::nanf("");
        estimate.presence = 0.9f;
        if (!script_.presences.empty()) {
            estimate.presence = script_.presences.front();
            script_.presences.pop_front();
        }
        return estimate;
    }

private:
    Script& script_;
};

// The first keypoint is the body's centre and the second lies 0.2 of the frame height above it.
// That distance gives the crop its size; with both points in one place no crop can be made.
Detection body_at(float x, float y) { return {x, y, 0.1f, 0.1f, 0.9f, {{x, y}, {x, y - 0.2f}, {}, {}}}; }

// The script must be declared before the tracker: members are built in declaration order, and the
// tracker's stages take a reference to the script while they are constructed.
struct Fixture {
    Script script;
    PoseTracker tracker;
    cv::Mat frame{480, 640, CV_8UC3, cv::Scalar::all(0)};
    explicit Fixture(std::vector<Detection> bodies, bool smooth = true)
        : script{std::move(bodies), {}, false, 0.f, 0, {}},
          tracker(std::make_unique<ScriptedDetector>(script), std::make_unique<ScriptedEstimator>(script),
                  {0.5f, 0.5f, smooth}) {}
};

// The detected bodies stand at x 0.3 and 0.8 while the estimator puts the hips at 0.5, so the
// centre of a crop tells whether it came from a detection or from the landmarks.
TEST(PoseTracker, DetectsOnlyWhenNoBodyIsTrackedAndTracksFromTheAuxiliaryPoints) {
    Fixture f({body_at(0.3f, 0.5f), body_at(0.8f, 0.5f)});
    ASSERT_TRUE(f.tracker.process(f.frame));
    EXPECT_TRUE(f.tracker.detection_ran());
    const FrameSize frame{640, 480};
    const NormalizedRect detected = pose_detection_to_roi(f.script.bodies[0], frame);
    EXPECT_FLOAT_EQ(f.script.estimated_regions[0].x_center, detected.x_center) << "the first detection is used";

    // Each of these frames takes its crop from the pose of the frame before, so the detector stays
    // at one call.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.tracker.process(f.frame));
        EXPECT_FALSE(f.tracker.detection_ran());
    }
    EXPECT_EQ(f.script.detect_calls, 1);
    // These are the places the estimator gives landmarks 33 and 34 without drift: hips at (0.5,
    // 0.6) and the size point at (0.5, 0.2).
    const NormalizedRect tracked = pose_landmarks_to_roi({0.5f, 0.6f}, {0.5f, 0.2f}, frame);
    EXPECT_NEAR(f.script.estimated_regions.back().x_center, tracked.x_center, 1e-6f);
    EXPECT_NEAR(f.script.estimated_regions.back().height, tracked.height, 1e-6f);

    // A reset forgets the tracked body, so the next frame has to detect although the body was
    // never lost.
    f.tracker.reset();
    f.tracker.process(f.frame);
    EXPECT_TRUE(f.tracker.detection_ran());
    EXPECT_EQ(f.script.detect_calls, 2);
}

TEST(PoseTracker, ABodyWhosePresenceIsNotAboveTheConfidenceIsDroppedAndSearchedForAgain) {
    Fixture f({body_at(0.5f, 0.5f)});
    // One value is used per frame. The first frame detects and keeps the body, the second tracks
    // it but 0.5 fails the strict comparison with the confidence of 0.5, and the third has to
    // detect again.
    f.script.presences = {0.9f, 0.5f, 0.9f};
    EXPECT_TRUE(f.tracker.process(f.frame));
    EXPECT_FALSE(f.tracker.process(f.frame)) << "0.5 is not above 0.5";
    EXPECT_FALSE(f.tracker.detection_ran()) << "the lost frame was tracked";
    EXPECT_TRUE(f.tracker.process(f.frame));
    EXPECT_TRUE(f.tracker.detection_ran()) << "the next frame searches again";
}

TEST(PoseTracker, NoDetectionNoLandmarksAndBrokenLandmarksGiveNoBody) {
    Fixture nothing({});
    EXPECT_FALSE(nothing.tracker.process(nothing.frame));
    // Without a detection there is no region, so the estimator must not be called.
    EXPECT_TRUE(nothing.script.estimated_regions.empty());
    EXPECT_FALSE(nothing.tracker.process(nothing.frame));
    EXPECT_EQ(nothing.script.detect_calls, 2);

    Fixture broken({body_at(0.5f, 0.5f)});
    // A rejected pose must not supply the next crop, or the NaN could carry over. Two detections
    // in two frames show that nothing was tracked.
    broken.script.broken_landmarks = true;
    EXPECT_FALSE(broken.tracker.process(broken.frame));
    EXPECT_FALSE(broken.tracker.process(broken.frame));
    EXPECT_EQ(broken.script.detect_calls, 2);

    // Both keypoints are at (0.5, 0.5), so their distance, and with it the crop, is zero. The
    // frame ends before the estimator is called.
    Fixture point_crop({Detection{0.5f, 0.5f, 0.1f, 0.1f, 0.9f, {{0.5f, 0.5f}, {0.5f, 0.5f}}}});
    EXPECT_FALSE(point_crop.tracker.process(point_crop.frame)) << "a crop of no size is skipped";
    EXPECT_TRUE(point_crop.script.estimated_regions.empty());
}

TEST(PoseTracker, SmoothingLagsBehindAMovingBodyAndCanBeSwitchedOff) {
    for (const bool smooth : {true, false}) {
        Fixture f({body_at(0.5f, 0.5f)}, smooth);
        f.script.drift = 0.01f;
        std::optional<TrackedPose> pose;
        for (int i = 0; i < 5; ++i) pose = f.tracker.process(f.frame);
        ASSERT_TRUE(pose);
        // Five frames make four steps of drift, so the last unsmoothed x of landmark 0 is 0.4 +
        // 0.04 = 0.44. The smoothed value has to lie strictly between the start and this.
        const float raw_x = 0.4f + 4 * 0.01f;
        if (smooth) {
            EXPECT_LT(pose->landmarks[0].x, raw_x);
            EXPECT_GT(pose->landmarks[0].x, 0.4f);
        } else {
            EXPECT_FLOAT_EQ(pose->landmarks[0].x, raw_x);
        }
    }
}

TEST(PoseTracker, RefusesAFrameThatIsNotEightBitBgrAndMissingStages) {
    Fixture f({body_at(0.5f, 0.5f)});
    // An empty picture and a one-channel picture are both refused with an exception, not reported
    // as a frame without a body. A missing stage is refused when the tracker is constructed.
    EXPECT_THROW(f.tracker.process(cv::Mat()), ValueError);
    EXPECT_THROW(f.tracker.process(cv::Mat(10, 10, CV_8UC1)), ValueError);
    EXPECT_THROW(PoseTracker(nullptr, std::make_unique<ScriptedEstimator>(f.script), {}), ValueError);
}

}  // namespace
}  // namespace corvalo::body_tracking
