// The shipped hand gestures and calibration values on real pictures: each picture holds the gestures
// a person making that hand shape means, and none of the others.

#include <gtest/gtest.h>

#include <filesystem>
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

struct Picture {
    std::string file;
    std::string hand;  // the label the detector gives the hand
    std::set<std::string> held;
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
    ASSERT_EQ(raw_data.get_bodyparts(), std::vector<std::string>{picture.hand});
    const HandPosition position(raw_data.get_data(picture.hand));

    const GestureDefinitions definitions = GestureEditor().get_all_data();
    std::set<std::string> held;
    for (const auto& [name, gesture] : definitions.at("hand")) {
        if (holds(position, gesture)) held.insert(name);
    }
    EXPECT_EQ(held, picture.held);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ShippedHandGestures,
    ::testing::Values(Picture{"hand_palm_open_spread_hagrid.png", "Right", {"facing_camera"}},
                      Picture{"webcam_palm_open_with_face_1.jpg", "Left", {"facing_camera"}},
                      Picture{"hand_pinch_ok_thumb_index_hagrid.png", "Left", {"index_pinch", "resting"}},
                      // Fists made with the palm towards the camera.
                      Picture{"hand_fist_hagrid.png", "Right", {"fist", "facing_camera"}},
                      Picture{"webcam_fist_single.jpg", "Right", {"fist", "facing_camera"}},
                      // The back of the hand with the index and middle fingers up.
                      Picture{"hand_back_fingers_together_hagrid.png", "Left", {"scroll", "resting"}},
                      Picture{"hand_back_v_sign_hagrid.png", "Left", {"scroll", "resting"}}));

}  // namespace
}  // namespace corvalo
