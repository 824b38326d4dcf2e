// The face detector on real pictures against dlib's reference, and its model file and settings.
#include "head_module/head_landmark_detector.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "core/errors.hpp"
#include "head_module/head_gesture.hpp"
#include "head_module/head_module.hpp"
#include "head_module/head_position.hpp"
#include "head_module/support/reference_faces.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TemporaryDataFolder;

// Linked into each test's data folder by SetUp, and read directly where a test builds its own
// FaceShapeFinder.
const fs::path installed_models = testing::shipped_data_folder() / "ml_models/head";

// The arguments are pasted in as JSON text, which lets a test pass "null" as the queue length. The
// thresholds and the nose box are there because tests that build a whole HeadModule also evaluate
// positions.
std::string camera_config(const std::string& width, const std::string& height, const std::string& queue = "30") {
    return R"({"general": {"camera": {"camera_w": )" + width + R"(, "camera_h": )" + height +
           R"(}}, "modules": {"head": {"gestures_max_pos_queue": )" + queue + R"(, "smiling": 0.275,
           "open_mouth": 0.5, "fish_face": 0.15, "raise_eyebrow": 0.186, "eyes_close": 0.2, "turn_left": 0.5,
           "turn_right": 2.0}}, "events": {"nose_tracking": {"nose_box_percentage_size": 0.1}}})";
}

class HeadDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_config(camera_config("640", "480"));
        // The parent folder has to exist first, since creating the link doesn't create it. A link
        // spares copying the model for each test.
        fs::create_directories(folder.folder() / "ml_models");
        fs::create_directory_symlink(installed_models, folder.folder() / "ml_models/head");
    }
    void use_config(const std::string& text) {
        folder.write("config.json", text);
        Config::_reset();
    }
    // Replaces the linked models with a private folder; empty contents leave that folder without a
    // model file. Removing the link doesn't touch the installed models behind it. On a later call
    // the path is a real folder, which fs::remove deletes only while it is empty, so a call that
    // writes a file has to be the last one in a test.
    void use_model_file(const std::string& contents) {
        fs::remove(folder.folder() / "ml_models/head");
        fs::create_directories(folder.folder() / "ml_models/head");
        if (!contents.empty()) folder.write("ml_models/head/shape_predictor_68_face_landmarks.dat", contents);
    }
    // Gives an empty picture when the test data is absent or the file can't be read, which callers
    // use to skip.
    static cv::Mat picture(const std::string& relative) {
        const auto testdata = testing::face_testdata_folder();
        return testdata.empty() ? cv::Mat() : cv::imread((testdata / relative).string(), cv::IMREAD_COLOR);
    }

    TemporaryDataFolder folder;
};

class ReferenceAgreement : public HeadDetectorTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReferenceAgreement, BoxAndPointsAreDlibsOnEveryFacePicture) {
    const auto testdata = testing::face_testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const int width = GetParam();
    // Keeps the configured size at 4:3: width 640 gives height 480, and 320 gives 240.
    use_config(camera_config(std::to_string(width), std::to_string(width * 3 / 4)));
    HeadLandmarkDetector detector;
    const auto faces = testing::reference_faces(testdata, width);
    // A fixed count keeps a short or empty reference list from passing with few or no comparisons.
    ASSERT_EQ(faces.size(), 14u);
    for (const auto& face : faces) {
        SCOPED_TRACE(face.image.filename().string());
        const cv::Mat frame = cv::imread(face.image.string(), cv::IMREAD_COLOR);
        const cv::Mat grey = detector._process_frame(frame);
        EXPECT_EQ(grey.cols, face.width);
        EXPECT_EQ(grey.rows, face.height);
        EXPECT_EQ(grey.type(), CV_8UC1);
        // The picture is searched twice: directly on the grey frame, which exposes the box, and
        // through get_raw_data on the colour frame, which exposes the stored landmarks. Both have
        // to agree with the reference.
        const auto found = detector.face_shape_finder().find_first(grey);
        RawData raw_data;
        detector.get_raw_data(raw_data, frame);
        const auto head = raw_data.get_data("head");
        if (face.faces == 0) {
            EXPECT_FALSE(found.has_value());
            EXPECT_EQ(head, nullptr);
            continue;
        }
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->box, face.box);
        ASSERT_NE(head, nullptr);
        for (int i = 0; i < 68; ++i) {
            // The stored points are pixels of the scaled grey picture held as doubles. Whole pixel
            // numbers are exact in a double, so plain equality is right.
            const Coordinates expected = {double(face.points[i][0]), double(face.points[i][1])};
            EXPECT_EQ(*head->find(std::to_string(i)), expected) << "point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ReferenceAgreement, ::testing::Values(640, 320));

// Each build of the face search this processor runs, the baseline one included, finds dlib's boxes
// and points; so does the fastest one with its levels and filters spread over a pool.
struct SearchBuild {
    InstructionSet instruction_set;
    std::size_t threads;
};

std::vector<SearchBuild> search_builds() {
    std::vector<SearchBuild> builds;
    for (const InstructionSet instruction_set : supported_instruction_sets()) builds.push_back({instruction_set, 1});
    builds.push_back({fastest_instruction_set(), 3});
    return builds;
}

class InstructionSetAgreement : public HeadDetectorTest, public ::testing::WithParamInterface<SearchBuild> {};

TEST_P(InstructionSetAgreement, BoxAndPointsAreDlibsAtBothWidths) {
    const auto testdata = testing::face_testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    // The finder is built directly because the instruction set and thread count are chosen here;
    // the detector below only prepares the grey frame. One finder serves both widths, so anything
    // it keeps between searches must not disturb a picture of another size.
    const FaceShapeFinder finder(installed_models / "shape_predictor_68_face_landmarks.dat", GetParam().threads,
                                 GetParam().instruction_set);
    for (const int width : {640, 320}) {
        use_config(camera_config(std::to_string(width), std::to_string(width * 3 / 4)));
        const HeadLandmarkDetector detector;
        for (const auto& face : testing::reference_faces(testdata, width)) {
            SCOPED_TRACE(face.image.filename().string() + " at " + std::to_string(width));
            const auto found = finder.find_first(detector._process_frame(cv::imread(face.image.string())));
            // After this the two sides agree on whether there is a face, so an empty result can be
            // passed over without hiding a missed one.
            ASSERT_EQ(found.has_value(), face.faces > 0);
            if (!found) continue;
            EXPECT_EQ(found->box, face.box);
            for (int i = 0; i < 68; ++i) {
                EXPECT_EQ(found->points[i], cv::Point(face.points[i][0], face.points[i][1])) << "point " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, InstructionSetAgreement, ::testing::ValuesIn(search_builds()),
                         [](const auto& info) {
                             // The thread count is part of the name because the fastest set occurs
                             // twice, with 1 and with 3 threads, and test names must be unique.
                             return to_string(info.param.instruction_set) + "_on_" + std::to_string(info.param.threads);
                         });

TEST_F(HeadDetectorTest, StoresThe68PointsInOrderThenTheNosePointOfPoint33) {
    const cv::Mat frame = picture("faces/face_neutral_frontal_london_012.jpg");
    if (frame.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    // Kept to show that detection leaves the caller's frame alone: a largest difference of 0 means
    // that no pixel changed.
    const cv::Mat before = frame.clone();
    use_config(camera_config("320", "480"));  // camera_h divides the row whatever the picture's height
    HeadLandmarkDetector detector;
    RawData raw_data;
    detector.get_raw_data(raw_data, frame);
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(raw_data.get_bodyparts(), std::vector<std::string>{"head"});
    const auto head = raw_data.get_data("head");
    ASSERT_EQ(head->size(), 69u);
    std::vector<std::string> names;
    for (const auto& [name, point] : *head) names.push_back(name);
    // Iteration has to follow the numbers, not the text order, in which "10" would come before
    // "2".
    for (int i = 0; i < 68; ++i) EXPECT_EQ(names[i], std::to_string(i));
    EXPECT_EQ(names[68], "nose_point");
    const Coordinates& nose = *head->find("33");
    // The nose point is point 33 as fractions of the configured size: a pixel at x 160 and y 120
    // would give 0.5 and 0.25.
    EXPECT_EQ(*head->find("nose_point"), (Coordinates{nose[0] / 320, nose[1] / 480}));
}

TEST_F(HeadDetectorTest, PicturesWithoutAFaceAddNothing) {
    const cv::Mat hand = picture("hands/hand_fist_hagrid.png");
    if (hand.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    HeadLandmarkDetector detector;
    for (const cv::Mat& frame : {hand, picture("body/body_lunge_arms_outstretched_warrior_tfjs.jpg"),
                                 cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 120, 200))}) {
        RawData raw_data;
        detector.get_raw_data(raw_data, frame);
        EXPECT_TRUE(raw_data.get_bodyparts().empty());
    }
}

TEST_F(HeadDetectorTest, AMissingOrDamagedModelFileIsNamed) {
    const std::string model = (folder.folder() / "ml_models/head/shape_predictor_68_face_landmarks.dat").string();
    // The missing file comes first and the damaged one second, the order that use_model_file can
    // handle.
    for (const std::string& contents : {std::string(), std::string("not a shape model at all")}) {
        SCOPED_TRACE(contents);
        use_model_file(contents);
        try {
            // Building the whole module shows that the model error reaches its constructor's
            // caller with the full path still in the message.
            HeadModule module;
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_THAT(error.what(), HasSubstr(model));
        }
    }
}

TEST_F(HeadDetectorTest, UnusableCameraSizesAreNamed) {
    // An absent side and a side of 0 are told apart by type: ConfigPathError for the first,
    // ValueError for the second.
    use_config(R"({"general": {"camera": {"camera_w": 640}}})");
    EXPECT_THROW(HeadLandmarkDetector(), ConfigPathError);
    use_config(camera_config("0", "480"));
    try {
        HeadLandmarkDetector detector;
        ADD_FAILURE() << "no error";
    } catch (const ValueError& error) {
        EXPECT_THAT(error.what(), HasSubstr("general/camera/camera_w"));
    }
    use_config(camera_config("640", "0"));
    EXPECT_THROW(HeadLandmarkDetector(), ValueError);
}

TEST_F(HeadDetectorTest, TheModuleRecognisesAFaceGestureInAPicture) {
    const cv::Mat frame = picture("faces/face_eyes_closed_mediapipe_selfie_f028.png");
    if (frame.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    EXPECT_EQ(HeadModule::kind().tracker_names, std::set<std::string>{"head"});
    HeadModule module;
    // Both states must be true in the same position for the gesture to count as active. eyes_close
    // is judged by the 0.2 that SetUp's config gives.
    module.add_gesture("eyes_shut", {{"eyes_close", true}, {"nose_point", true}});
    RawData raw_data;
    // The raw data starts empty, so the module has to detect the face itself before it can judge
    // the gesture.
    const GestureSet gestures = module.update_and_get_activated_gestures(raw_data, frame);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ((*gestures.begin())->get_name(), "eyes_shut");
    EXPECT_EQ((*gestures.begin())->get_bodypart_name(), "head");
}

TEST_F(HeadDetectorTest, GestureHistoryIsBoundedByTheConfiguration) {
    // The tracker is never given a position, yet each update below adds one frame to a gesture's
    // history.
    const auto tracker = std::make_shared<PositionTracker>("head", position_class<HeadPosition>());
    const auto always = [](const Position*) { return true; };
    // The limit is read when the gesture is built. This one keeps 30 although the config changes
    // to null before the first update, so after 40 updates it holds 30 frames and the other holds
    // 40.
    HeadGesture bounded("g", always, tracker);
    use_config(camera_config("640", "480", "null"));
    HeadGesture unbounded("g", always, tracker);
    for (int i = 0; i < 40; ++i) {
        bounded.update();
        unbounded.update();
    }
    EXPECT_EQ(bounded.get_frames_stored(), 30u);
    EXPECT_EQ(unbounded.get_frames_stored(), 40u);
    // Null means no limit, whereas an absent key is an error.
    use_config(R"({"modules": {"head": {}}})");
    EXPECT_THROW(HeadGesture("g", always, tracker), ConfigPathError);
}

}  // namespace
}  // namespace corvalo
