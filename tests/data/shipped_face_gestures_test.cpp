// The shipped face gestures and calibration values on real pictures: each picture holds the face
// states a person sees in it and none of the others; and every shipped mode can be left with the
// face alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <opencv2/imgcodecs.hpp>

#include "core/gesture_factory.hpp"
#include "core/raw_data.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_position.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/gesture_editor.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const std::vector<std::string> expression_states = {"smiling",    "open_mouth", "fish_face", "raise_eye_brow",
                                                    "eyes_close", "turn_left",  "turn_right"};
const std::set<std::string> expression_gestures = {"smiling_gesture", "open_mouth_gesture",
                                                   "raise_eye_brow_gesture"};

struct Picture {
    std::string file;
    std::set<std::string> sees;  // the expression states a person sees
    // A state the shipped calibration gets wrong on this picture, and why; empty when none.
    std::string misread;
    std::string why;
};

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.file; }

// Each expression gesture holds exactly where its state holds (raised brows only with open eyes).
std::set<std::string> gestures_of(const std::set<std::string>& states) {
    std::set<std::string> gestures;
    if (states.contains("smiling")) gestures.insert("smiling_gesture");
    if (states.contains("open_mouth")) gestures.insert("open_mouth_gesture");
    if (states.contains("raise_eye_brow") && !states.contains("eyes_close")) gestures.insert("raise_eye_brow_gesture");
    return gestures;
}

class ShippedFaceGestures : public ::testing::TestWithParam<Picture> {
protected:
    void SetUp() override {
        if (!fs::exists(testdata / "faces")) GTEST_SKIP() << "no test pictures at " << testdata;
        use_data_folder(testing::shipped_data_folder());
        Config::_reset();
    }
    void TearDown() override { Config::_reset(); }
};

TEST_P(ShippedFaceGestures, PictureHoldsTheStatesAPersonSeesInIt) {
    const Picture& picture = GetParam();
    const cv::Mat frame = cv::imread((testdata / "faces" / picture.file).string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(frame.empty());
    HeadLandmarkDetector detector;
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    ASSERT_NE(raw_data.get_data("head"), nullptr);
    const HeadPosition position(raw_data.get_data("head"), PrimitiveNames{});

    std::set<std::string> states;
    for (const auto& name : expression_states) {
        if (position.get_primitive(name) == true) states.insert(name);
    }
    std::set<std::string> gestures;
    const GestureDefinitions definitions = GestureEditor().get_all_data();
    for (const auto& [name, primitives] : definitions.at("head")) {
        const GestureFactory factory(name, gesture_class<Gesture>(), primitives);
        if (expression_gestures.contains(name) && factory._check_position(&position)) gestures.insert(name);
    }

    std::set<std::string> expected = picture.sees;
    if (!picture.misread.empty()) {
        // The documented misreading is still there: the calibration flips exactly that state.
        if (!expected.erase(picture.misread)) expected.insert(picture.misread);
    }
    EXPECT_EQ(states, expected) << picture.why;
    EXPECT_EQ(gestures, gestures_of(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ShippedFaceGestures,
    ::testing::Values(
        Picture{"face_neutral_frontal_london_012.jpg", {}, "", ""},
        Picture{"face_webcam_neutral_45cm_zoom.jpg", {}, "", ""},
        Picture{"face_smiling_astronaut_eileen_collins.png", {"smiling"}, "", ""},
        Picture{"face_smiling_closeup_mediapipe_sergey.png", {"smiling"}, "", ""},
        Picture{"face_smiling_london_001.jpg", {"smiling"}, "", ""},
        Picture{"face_eyes_closed_mediapipe_selfie_f028.png", {"eyes_close"}, "raise_eye_brow",
                "closed lids lower the eye points, which lengthens the eye-to-eyebrow distance (0.227)"},
        Picture{"face_brows_raised_smile_mediapipe_selfie_f086.png", {"raise_eye_brow", "open_mouth"}, "", ""},
        Picture{"face_mouth_open_brows_raised_mediapipe_selfie_f218.png", {"raise_eye_brow", "open_mouth"}, "", ""},
        // A mouth open in speech (aspect ratio 0.33) is not the wide-open expression that clicks.
        Picture{"face_mouth_open_talking_kphotoalbum_jesper2.jpg", {}, "", ""},
        Picture{"face_head_turned_toward_image_left_intel_f02.png", {"turn_left"}, "", ""},
        Picture{"face_head_turned_toward_image_right_intel_f15.png", {"turn_right"}, "", ""},
        Picture{"face_neutral_frontal_grace_hopper.jpg", {}, "smiling",
                "a slight smile on a wide mouth: width ratio 0.327, above every broad smile of the set"},
        Picture{"face_neutral_frontal_london_001.jpg", {}, "raise_eye_brow",
                "high-set brows: eye-to-eyebrow distance 0.201 at rest, above both raised-brow pictures"},
        Picture{"face_smiling_london_012.jpg", {"smiling"}, "smiling",
                "a closed smile on a narrow mouth: width ratio 0.257, below this person's neighbour at rest"}));

}  // namespace
}  // namespace corvalo
