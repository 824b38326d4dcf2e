// The shipped hand gestures and calibration values on real pictures: each picture holds the gestures
// a person making that hand shape means, and none of the others.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include <opencv2/imgcodecs.hpp>

#include "core/raw_data.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_position.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/gesture_editor.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path testdata = CORVALO_TESTDATA_DIR;
const fs::path shipped_data = testing::shipped_data_folder();

// Each hand the detector finds, by the label it gives, with the gestures a person sees it make.
using HeldByHand = std::map<std::string, std::set<std::string>>;

struct Picture {
    std::string file;
    HeldByHand held;
};

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.file; }

bool holds(const HandPosition& position, const PrimitiveSet& gesture) {
    for (const auto& primitive : gesture) {
        if (position.get_primitive(primitive.name) != primitive.state) return false;
    }
    return true;
}

class ShippedHandGestures : public ::testing::TestWithParam<Picture> {
protected:
    void SetUp() override {
        if (!fs::exists(testdata / "hands")) GTEST_SKIP() << "no test pictures at " << testdata;
        if (!fs::exists(shipped_data / "ml_models" / "hand")) GTEST_SKIP() << "run ./setup for the hand models";
        use_data_folder(shipped_data);
        Config::_reset();
    }
    void TearDown() override { Config::_reset(); }
};

TEST_P(ShippedHandGestures, PictureHoldsExactlyItsGestures) {
    const Picture& picture = GetParam();
    const cv::Mat frame = cv::imread((testdata / "hands" / picture.file).string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(frame.empty());
    HandLandmarkDetector detector;
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);

    const GestureDefinitions definitions = GestureEditor().get_all_data();
    HeldByHand held;
    for (const auto& hand : raw_data.get_bodyparts()) {
        const HandPosition position(raw_data.get_data(hand));
        auto& gestures = held[hand];
        for (const auto& [name, gesture] : definitions.at("hand")) {
            if (holds(position, gesture)) gestures.insert(name);
        }
    }
    EXPECT_EQ(held, picture.held);
}

const std::set<std::string> palm{"facing_camera"};
// The back of the hand with the index and middle fingers up; it scrolls only while their tips are
// together.
const std::set<std::string> back_scroll{"scroll", "resting"};
const std::set<std::string> palm_fist{"fist", "facing_camera"};

// Pointing, open palms, backs of hands and fists hold no click gesture (index_pinch, middle_pinch);
// thumbs up is no fist.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ShippedHandGestures,
    ::testing::Values(Picture{"hand_back_fingers_together_hagrid.png", {{"Left", back_scroll}}},
                      // The thumb on the ring finger, seen from the back: no ring pinch.
                      Picture{"hand_back_v_sign_hagrid.png", {{"Left", back_scroll}}},
                      Picture{"hand_fist_hagrid.png", {{"Right", palm_fist}}},
                      Picture{"hand_palm_open_spread_hagrid.png", {{"Right", palm}}},
                      // The other fingers curl near the thumb: still the index pinch alone.
                      Picture{"hand_pinch_grip_thumb_index_hagrid.png", {{"Left", {"index_pinch", "resting"}}}},
                      Picture{"hand_pinch_ok_thumb_index_hagrid.png", {{"Left", {"index_pinch", "resting"}}}},
                      // The folded middle fingertip rests near the thumb: no middle pinch.
                      Picture{"hand_point_index_up_hagrid.png", {{"Right", palm}}},
                      Picture{"hand_thumb_up_mediapipe.jpg", {{"Right", palm}}},
                      Picture{"hands_two_L_shapes_hagrid.png", {{"Right", palm}, {"Left", palm}}},
                      Picture{"hands_two_backs_spread_tfjs.jpg", {{"Right", back_scroll}}},
                      Picture{"webcam_fist_close.jpg", {{"Right", palm_fist}}},
                      Picture{"webcam_fist_single.jpg", {{"Right", palm_fist}}},
                      Picture{"webcam_palm_and_fist_two_hands.jpg", {{"Left", palm}, {"Right", palm_fist}}},
                      Picture{"webcam_palm_open_with_face_1.jpg", {{"Left", palm}}},
                      Picture{"webcam_point_index_up.jpg", {{"Right", palm}}},
                      Picture{"webcam_two_open_palms_large.jpg", {{"Left", palm}, {"Right", palm}}}),
    [](const auto& info) {
        std::string name = info.param.file.substr(0, info.param.file.find('.'));
        for (auto& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace corvalo
