// The shipped squat samples on real footage, taken as the camera gives it (mirrored): standing
// pictures are squat_up, a deep squat squat_down, and on the squat clip the smoothed states change
// once per repetition. The clip's last repetition is not among the samples.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "body_module/body_landmark_detector.hpp"
#include "body_module/body_position.hpp"
#include "core/raw_data.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

// One inference thread: the tests run beside each other.
class ShippedPoseSamples : public ::testing::Test {
protected:
    std::ostringstream diagnostics;
    std::unique_ptr<BodyLandmarkDetector> detector;

    void SetUp() override {
        if (!fs::exists(testdata / "video")) GTEST_SKIP() << "no test footage at " << testdata;
        if (!fs::exists(shipped_data / "ml_models" / "pose")) GTEST_SKIP() << "run ./setup for the pose models";
        use_data_folder(shipped_data);
        Config::_reset();
        BodyPosition::load_class_data(diagnostics);
        detector = std::make_unique<BodyLandmarkDetector>(1);
    }
    void TearDown() override { Config::_reset(); }

    // The state the frame shows: "up", "down", or "" when neither state is true.
    std::string state_of(const cv::Mat& frame) {
        cv::Mat mirrored;
        cv::flip(frame, mirrored, 1);
        RawData raw_data;
        detector->get_raw_data(raw_data, mirrored);
        const BodyPosition position(raw_data.get_data("body"));
        if (position.get_primitive("squat_down") == true) return "down";
        if (position.get_primitive("squat_up") == true) return "up";
        return "";
    }
};

TEST_F(ShippedPoseSamples, BothStatesAreActivatedWithTheirSamples) {
    EXPECT_NE(diagnostics.str().find("'squat_down', 'squat_up'"), std::string::npos) << diagnostics.str();
    EXPECT_EQ(diagnostics.str().find("Number of samples: 0"), std::string::npos) << diagnostics.str();
}

TEST_F(ShippedPoseSamples, StandingPicturesAreUpAndADeepSquatIsDown) {
    const std::pair<const char*, const char*> pictures[] = {
        {"body/body_standing_feet_visible_tfjs_squats_f000.jpg", "up"},
        {"body/body_standing_feet_visible_darknet_person.jpg", "up"},
        {"body/body_squat_deep_tfjs_squats_f010.jpg", "down"},
    };
    for (const auto& [file, expected] : pictures) {
        // A fresh smoothing window and tracker for each picture, so only the picture votes.
        BodyPosition::load_class_data(diagnostics);
        detector = std::make_unique<BodyLandmarkDetector>(1);
        const cv::Mat frame = cv::imread((testdata / file).string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(frame.empty()) << file;
        EXPECT_EQ(state_of(frame), expected) << file;
    }
}

TEST_F(ShippedPoseSamples, OnTheSquatClipTheStatesChangeOncePerRepetition) {
    cv::VideoCapture video((testdata / "video/body_squats_tfjs.mp4").string());
    ASSERT_TRUE(video.isOpened());
    std::vector<std::string> changes;
    std::string frames;
    cv::Mat frame;
    while (video.read(frame)) {
        const std::string state = state_of(frame);
        frames += state.empty() ? '.' : state[0];
        if (!state.empty() && (changes.empty() || changes.back() != state)) changes.push_back(state);
    }
    std::printf("squat clip states by frame (u up, d down, . neither): %s\n", frames.c_str());
    // The woman stands, then squats three times; the clip ends on the way up from the third.
    EXPECT_EQ(changes, (std::vector<std::string>{"up", "down", "up", "down", "up", "down"})) << frames;
}

}  // namespace
}  // namespace corvalo
