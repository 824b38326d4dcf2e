// The body module made from the data folder: its classes, model files, the gesture's diagnostic
// line and history bound, and a body gesture on a real picture.
#include "body_module/body_module.hpp"

#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "body_module/body_gesture.hpp"
#include "body_module/body_position.hpp"
#include "core/errors.hpp"
#include "gesture_loader/gesture_loader.hpp"
#include "hand_module/support/reference_hands.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
const fs::path installed_models = testing::shipped_data_folder() / "ml_models/pose";

// `queue` is pasted in as JSON text, so "5" becomes a number and "null" a JSON null.
std::string body_config(const std::string& queue) {
    return R"({"modules": {"exercise": {"mode": "default", "gestures_max_pos_queue": )" + queue + R"(}},
        "body_gestures": {"extremity_triggers": {"left_hand_up": {"activated": true, "landmark": "left_wrist",
            "coordinates": [0, 0]}}, "exercises": {"equipment": {}, "no_equipment": {}}}})";
}

// Gives each test its own data folder with a link to the installed pose models, and collects the
// gestures' lines in `diagnostics`.
class BodyModuleTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    std::ostringstream diagnostics;
    void SetUp() override {
        use_config(body_config("5"));
        fs::create_directories(folder.folder() / "ml_models");
        fs::create_directory_symlink(installed_models, folder.folder() / "ml_models/pose");
        BodyGesture::use_diagnostics(diagnostics);
    }
    // The stream set in SetUp is a member of the fixture and is destroyed with it, so the
    // class-wide setting must go back to std::cout first.
    void TearDown() override { BodyGesture::use_diagnostics(std::cout); }
    // The order matters: the file is written, Config drops what it held, and only then does
    // BodyPosition read its class-wide data anew.
    void use_config(const std::string& text) {
        folder.write("config.json", text);
        Config::_reset();
        BodyPosition::load_class_data(diagnostics);
    }
};

TEST_F(BodyModuleTest, AMissingOrDamagedModelFileStopsTheModuleNamingTheFile) {
    // Removes the link, not the installed models behind it. A real folder takes its place, so the
    // damaged file written below cannot land among the installed ones.
    fs::remove(folder.folder() / "ml_models/pose");
    fs::create_directories(folder.folder() / "ml_models/pose");
    fs::copy_file(installed_models / "pose_detection.tflite", folder.folder() / "ml_models/pose/pose_detection.tflite");
    // The first pass has no landmark model at all, the second has one with unusable contents; both
    // errors must name the same file.
    for (const bool damaged : {false, true}) {
        if (damaged) folder.write("ml_models/pose/pose_landmark_full.tflite", "not a model");
        try {
            BodyModule module;
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("ml_models/pose/pose_landmark_full.tflite"));
        }
    }
}

TEST_F(BodyModuleTest, TheGestureAnnouncesItselfAndBoundsItsHistoryFromTheConfiguration) {
    const auto tracker = std::make_shared<PositionTracker>("body", position_class<BodyPosition>());
    const auto always = [](const Position*) { return true; };
    BodyGesture bounded("squat_down_gesture", always, tracker);
    BodyGesture second("left_hand_up_gesture", always, tracker);
    EXPECT_EQ(diagnostics.str(), "gesture type:  squat_down_gesture\ngesture type:  left_hand_up_gesture\n");
    // `bounded` was made while the configuration said 5 and `unbounded` is made under null. After
    // eight updates they hold 5 and 8 entries, so a gesture keeps the bound it read when it was
    // constructed.
    use_config(body_config("null"));
    BodyGesture unbounded("g", always, tracker);
    for (int i = 0; i < 8; ++i) {
        bounded.update();
        unbounded.update();
    }
    EXPECT_EQ(bounded.get_frames_stored(), 5u);
    EXPECT_EQ(unbounded.get_frames_stored(), 8u);
    // The queue key is now absent, which is an error, unlike the null above that means no bound.
    folder.write("config.json", R"({"modules": {"exercise": {}}})");
    Config::_reset();
    // Empties the stream so that the comparison below sees only the line of the gesture that
    // fails.
    diagnostics.str("");
    EXPECT_THROW(BodyGesture("late", always, tracker), ConfigPathError);
    EXPECT_EQ(diagnostics.str(), "gesture type:  late\n") << "the line comes before the read";
}

TEST_F(BodyModuleTest, TheLoaderKnowsTheBodyAndItsGestureHoldsOnAPicture) {
    const auto testdata = testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    // imread reports an unreadable picture by returning an empty matrix, not by throwing, hence
    // the check that follows.
    const cv::Mat frame = cv::imread((testdata / "body/body_standing_feet_visible_tfjs_squats_f000.jpg").string());
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(BodyModule::kind().tracker_names, (std::set<std::string>{"body"}));
    const auto module = GestureLoader::standard_modules().at("body")();
    // The gesture asks for left_hand_up to be false, so it holds while the wrist is seen outside
    // the zone around the picture's corner (0, 0).
    module->add_gesture("hand_low", {{"left_hand_up", false}});
    RawData raw_data;
    const GestureSet gestures = module->update_and_get_activated_gestures(raw_data, frame);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ((*gestures.begin())->get_bodypart_name(), "body");
    EXPECT_EQ(raw_data.get_data("body")->size(), 33u) << "the feet are in the picture";
}

}  // namespace
}  // namespace corvalo
