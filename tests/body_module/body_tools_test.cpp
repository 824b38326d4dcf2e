// The body's command-line tools: corvalo_landmarks body and corvalo_pose_samples.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "body_module/classification/pose_sample_file.hpp"
#include "body_module/support/reference_poses.hpp"
#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

// The lines of the output that start as the given text does.
std::vector<std::string> lines_starting(const std::string& output, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // getline has already taken the newline off, and text that does not match is dropped, so
        // the callers' counts cover only the lines they are after.
        if (line.starts_with(start)) lines.push_back(line);
    }
    return lines;
}

// One run gets three pictures, a whole body, a head with shoulders and a lone fist, and has to
// print one JSON object a line in the order of the arguments. The lines are therefore matched to
// the pictures by position.
TEST(CorvaloLandmarksBody, PrintsTheStoredSetItsPrimitivesAndGesturesPerPicture) {
    const auto testdata = testing::testdata_folder();
    // An empty path means there is no test data here, which skips the test instead of failing it.
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const auto standing = testdata / "body/body_standing_feet_visible_tfjs_squats_f000.jpg";
    const auto portrait = testdata / "faces/face_neutral_frontal_grace_hopper.jpg";
    const auto fist = testdata / "hands/hand_fist_hagrid.png";
    const auto run = testing::run_program("corvalo_landmarks", {"body", standing.string(), portrait.string(), fist.string()});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const auto lines = lines_starting(run.output, "{");
    // Asserted rather than expected, because the code below indexes lines[0] to lines[2].
    ASSERT_EQ(lines.size(), 3u) << run.output;

    const auto whole = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(whole.at("width"), 720);
    const auto& body = whole.at("raw_data").at("body");
    EXPECT_EQ(body.size(), 33u);
    const auto poses = testing::reference_poses(testdata);
    // Both paths are built as the test data folder joined with a relative path, so they compare
    // equal only when the reference file spells the picture's path as `standing` does.
    const auto reference = std::find_if(poses.begin(), poses.end(), [&](const auto& p) { return p.image == standing; });
    ASSERT_NE(reference, poses.end());
    ASSERT_TRUE(reference->body);
    const auto& ankle = (*reference->body)[27];  // the solution's left ankle, in pixels here
    // The reference is normalised to 0..1, so it is multiplied by the picture's 720 x 1280 pixels.
    // The tolerance of 13 px is about 1% of the longer side.
    EXPECT_NEAR(body.at("left_ankle")[0].get<double>(), ankle.x * 720, 13.0);
    EXPECT_NEAR(body.at("left_ankle")[1].get<double>(), ankle.y * 1280, 13.0);
    const auto& states = whole.at("primitives").at("body");
    EXPECT_EQ(states.at("squat_up"), true);
    EXPECT_TRUE(states.at("left_hand_raised").is_boolean());
    EXPECT_TRUE(whole.at("gestures").is_array());

    const auto head_and_shoulders = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(head_and_shoulders.at("raw_data").at("body").size(), 5u);
    // at() throws on an absent key, so squat_up must be present and null: unknown is told apart
    // from false.
    EXPECT_TRUE(head_and_shoulders.at("primitives").at("body").at("squat_up").is_null());

    const auto nobody = nlohmann::json::parse(lines[2]);
    EXPECT_TRUE(nobody.at("raw_data").empty());
    EXPECT_TRUE(nobody.at("primitives").empty());
}

// The standing person yields a line and the portrait none, so two pictures give one sample.
TEST(CorvaloPoseSamples, WritesOneReadableSampleLinePerFrameWithTheWholeBody) {
    const auto testdata = testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const auto standing = testdata / "body/body_standing_feet_visible_darknet_person.jpg";
    const auto portrait = testdata / "faces/face_neutral_frontal_grace_hopper.jpg";
    const auto run = testing::run_program("corvalo_pose_samples", {"stand", standing.string(), portrait.string()});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const auto lines = lines_starting(run.output, "stand_");
    ASSERT_EQ(lines.size(), 1u) << "the portrait has no visible ankle: " << run.output;
    EXPECT_TRUE(lines[0].starts_with("stand_body_standing_feet_visible_darknet_person_f0,"));
    const testing::TemporaryDataFolder folder;
    // The newline that getline removed is put back, then the line goes through the reader of
    // sample files, so the writer and the reader are held to the same format.
    folder.write("stand.csv", lines[0] + "\n");
    EXPECT_EQ(read_pose_sample_file(folder.folder() / "stand.csv").size(), 1u);

    // The exit status tells the failures apart: 1 for an input that cannot be opened, 2 for a
    // command line without any input.
    EXPECT_EQ(testing::run_program("corvalo_pose_samples", {"stand", "/nonexistent.mp4"}).exit_status, 1);
    EXPECT_EQ(testing::run_program("corvalo_pose_samples", {"stand"}).exit_status, 2);
}

}  // namespace
}  // namespace corvalo
