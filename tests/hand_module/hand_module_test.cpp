// The hand module made from the data folder: settings, model files, gestures on a real picture.
#include "hand_module/hand_module.hpp"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "core/errors.hpp"
#include "hand_module/hand_gesture.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_position.hpp"
#include "hand_module/support/reference_hands.hpp"
#include "head_module/head_module.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using corvalo::testing::TemporaryDataFolder;

// Inside this namespace a bare testing means corvalo::testing, which is why GoogleTest's own names
// are written ::testing here.
const fs::path installed_models = testing::shipped_data_folder() / "ml_models/hand";

// The arguments are pasted in as raw JSON, not as strings, so a test can pass "1.5" or "null" as
// well as an integer.
std::string hand_config(const std::string& max_num_hands = "2", const std::string& queue = "30") {
    return R"({"modules": {"hand": {"min_detection_confidence": 0.5, "min_tracking_confidence": 0.5,
        "max_num_hands": )" +
           max_num_hands + R"(, "gestures_max_pos_queue": )" + queue + R"(,
        "position_pinch_sensitivity": 0.25, "position_scissor_sensitivity": 0.25,
        "position_threshold_distance": 0.05}}})";
}

class HandModuleTest : public ::testing::Test {
protected:
    TemporaryDataFolder folder;
    void SetUp() override {
        folder.write("config.json", hand_config());
        // The parent folder has to exist before the link can be made. Linking gives each test the
        // installed models without copying them.
        fs::create_directories(folder.folder() / "ml_models");
        fs::create_directory_symlink(installed_models, folder.folder() / "ml_models/hand");
    }
    void use_config(const std::string& text) {
        folder.write("config.json", text);
        // The reset follows the write so that objects made afterwards take their settings from the
        // new text.
        Config::_reset();
    }
    static cv::Mat picture(const std::string& name) {
        const auto testdata = corvalo::testing::testdata_folder();
        // The result is empty both without test data and when imread cannot read the file; callers
        // must check for it and skip.
        return testdata.empty() ? cv::Mat() : cv::imread((testdata / "hands" / name).string(), cv::IMREAD_COLOR);
    }
};

TEST_F(HandModuleTest, KindNamesTheHandClassesAndBothHands) {
    EXPECT_EQ(HandModule::kind().tracker_names, (std::set<std::string>{"Left", "Right"}));
}

TEST_F(HandModuleTest, TheFirstModuleSetsUpTheHandClassAlone) {
    HandModule::_pre_initialized = false;
    HeadModule::_pre_initialized = false;
    HandModule module;
    EXPECT_TRUE(HandModule::_pre_initialized);
    EXPECT_FALSE(HeadModule::_pre_initialized);
    HeadModule::pre_initialize();
    EXPECT_TRUE(HeadModule::_pre_initialized) << "before any head module exists";
}

TEST_F(HandModuleTest, MissingModelFileStopsTheModuleNamingTheFile) {
    // Removes the link only; the installed models stay. The real folder made next keeps the copy
    // below from going through the link.
    fs::remove(folder.folder() / "ml_models/hand");
    fs::create_directories(folder.folder() / "ml_models/hand");
    // With the landmark model in place, the palm model is the only one of the two that can be
    // reported as missing.
    fs::copy_file(installed_models / "hand_landmark_full.tflite",
                  folder.folder() / "ml_models/hand/hand_landmark_full.tflite");
    try {
        HandModule module;
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("ml_models/hand/palm_detection_full.tflite"));
    }
}

TEST_F(HandModuleTest, UnusableSettingsAreNamed) {
    // Zero is a proper integer but no usable count, while 1.5 below is not an integer; both have
    // to end in a ValueError.
    use_config(hand_config("0"));
    EXPECT_THROW(HandLandmarkDetector(), ValueError);
    use_config(hand_config("1.5"));
    try {
        HandLandmarkDetector detector;
        ADD_FAILURE() << "no error";
    } catch (const ValueError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("modules/hand/max_num_hands"));
    }
    // An absent key is a different error from a bad value: ConfigPathError, with the full path of
    // the key in its message.
    use_config(R"({"modules": {"hand": {"min_detection_confidence": 0.5, "max_num_hands": 2}}})");
    try {
        HandLandmarkDetector detector;
        ADD_FAILURE() << "no error";
    } catch (const ConfigPathError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("modules/hand/min_tracking_confidence"));
    }
}

TEST_F(HandModuleTest, RecognisesAGestureOfTheHandInAPicture) {
    const cv::Mat frame = picture("webcam_point_index_up.jpg");
    if (frame.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    HandModule module;
    module.add_gesture("point", {{"index_stretched", true}, {"middle_folded", true}});
    RawData raw_data;
    const GestureSet gestures = module.update_and_get_activated_gestures(raw_data, frame);
    // Has to stop the test on failure, since begin() of an empty set must not be dereferenced.
    ASSERT_EQ(gestures.size(), 1u);
    const auto& gesture = *gestures.begin();
    EXPECT_EQ(gesture->get_name(), "point");
    EXPECT_EQ(gesture->get_bodypart_name(), "Right");
    EXPECT_EQ(raw_data.get_data("Right")->size(), 18u);
    // A hand that was not seen has no entry at all, so the lookup gives null and not an empty set
    // of landmarks.
    EXPECT_EQ(raw_data.get_data("Left"), nullptr);
}

TEST_F(HandModuleTest, OneHandAllowedStoresOneOfTwoHands) {
    const cv::Mat frame = picture("webcam_two_open_palms_large.jpg");
    if (frame.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    HandLandmarkDetector both;
    RawData two;
    // Shows that both hands can be found in this picture. Otherwise a single hand in the second
    // run would prove nothing about the limit.
    both.get_raw_data(two, frame);
    EXPECT_EQ(two.get_bodyparts().size(), 2u);
    use_config(hand_config("1"));
    HandLandmarkDetector one;
    RawData raw_data;
    one.get_raw_data(raw_data, frame);
    EXPECT_EQ(raw_data.get_bodyparts().size(), 1u);
}

TEST_F(HandModuleTest, GestureHistoryIsBoundedByTheConfiguration) {
    const auto tracker = std::make_shared<PositionTracker>("Right", position_class<HandPosition>());
    const auto always = [](const Position*) { return true; };
    HandGesture bounded("g", always, tracker);
    // Changed between the two constructions on purpose: the first gesture still stops at 30
    // afterwards, so each one keeps the limit it was made with.
    use_config(hand_config("2", "null"));
    HandGesture unbounded("g", always, tracker);
    // 40 updates go past the limit of 30, so the two histories must end with different lengths.
    for (int i = 0; i < 40; ++i) {
        bounded.update();
        unbounded.update();
    }
    EXPECT_EQ(bounded.get_frames_stored(), 30u);
    EXPECT_EQ(unbounded.get_frames_stored(), 40u);
    // A null queue length means no limit, but leaving the key out is an error.
    use_config(R"({"modules": {"hand": {}}})");
    EXPECT_THROW(HandGesture("g", always, tracker), ConfigPathError);
}

}  // namespace
}  // namespace corvalo
