// The corvalo_landmarks tool: one JSON line per picture with the landmarks the hand or head module
// stores, the primitive states and the shipped gestures that hold.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hand_module/support/reference_hands.hpp"
#include "head_module/support/reference_faces.hpp"

namespace corvalo {
namespace {

// The exit status and the printed lines of one run; the status is -1 if the tool could not be
// started or did not exit by itself.
struct ToolRun {
    int status;
    std::vector<std::string> lines;
};

ToolRun run_tool(const std::string& arguments) {
    // The command goes through a shell, which splits the arguments at spaces. Error output is
    // dropped, so only the lines meant for reading arrive.
    const std::string command = std::string(CORVALO_BINARY_DIR) + "/corvalo_landmarks " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (!pipe) return run;
    std::string line;
    // The character is kept in an int so that EOF differs from each possible byte. Reading up to
    // EOF before closing lets the tool finish its output.
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // A line is stored when its newline arrives, so text after the last newline is not counted
        // as a line.
        run.lines.push_back(line);
        line.clear();
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code. The code can be taken from it only after a
    // normal exit; an end by a signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CorvaloLandmarks, PrintsEachPictureWithItsHandsUnderTheirLabels) {
    const auto testdata = corvalo::testing::testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const auto two_hands = testdata / "hands/webcam_palm_and_fist_two_hands.jpg";
    const auto face = testdata / "faces/face_neutral_frontal_grace_hopper.jpg";
    // One run gets both pictures. The second shows a face, so the hand module has nothing to store
    // for it, but it must still have its own line.
    const ToolRun run = run_tool("hand " + two_hands.string() + " " + face.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);

    const auto first = nlohmann::json::parse(run.lines[0]);
    EXPECT_EQ(first.at("image"), two_hands.string());
    EXPECT_EQ(first.at("width"), 800);
    EXPECT_EQ(first.at("height"), 600);
    const auto pictures = corvalo::testing::reference_pictures(testdata);
    // The reference data is found by its picture path. The fatal check after it guards the
    // dereference of the iterator.
    const auto reference =
        std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.image == two_hands; });
    ASSERT_NE(reference, pictures.end());
    ASSERT_EQ(first.at("raw_data").size(), reference->hands.size());
    for (const auto& hand : reference->hands) {
        // Looked up by handedness and not by position, so the order of the hands does not matter;
        // a wrong label makes at() throw and the test fail.
        const auto& stored = first.at("raw_data").at(hand.handedness);
        EXPECT_EQ(stored.size(), 18u);
        // wrist is MediaPipe's point 0 and index_tip its point 8.
        EXPECT_NEAR(stored.at("wrist")[0].get<double>(), hand.landmarks[0].x, 0.015);
        EXPECT_NEAR(stored.at("index_tip")[1].get<double>(), hand.landmarks[8].y, 0.015);
        EXPECT_EQ(stored.at("palm_normal").size(), 3u);
        EXPECT_EQ(first.at("primitives").at(hand.handedness).size(), 22u);
    }
    EXPECT_TRUE(first.at("gestures").is_array());

    const auto second = nlohmann::json::parse(run.lines[1]);
    EXPECT_EQ(second.at("width"), 512);
    EXPECT_TRUE(second.at("raw_data").empty());
}

TEST(CorvaloLandmarks, PrintsTheFacePointsOfDlibAndTheHeldFaceGestures) {
    const auto testdata = corvalo::testing::face_testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const auto faces = corvalo::testing::reference_faces(testdata, 640);
    const auto open_mouth = std::find_if(faces.begin(), faces.end(), [](const auto& face) {
        return face.image.filename() == "face_mouth_open_brows_raised_mediapipe_selfie_f218.png";
    });
    ASSERT_NE(open_mouth, faces.end());
    // A picture of a fist, used here as one without a face.
    const auto no_face = testdata / "hands/hand_fist_hagrid.png";
    const ToolRun run = run_tool("head " + open_mouth->image.string() + " " + no_face.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);

    const auto first = nlohmann::json::parse(run.lines[0]);
    const auto& head = first.at("raw_data").at("head");
    // The 68 points are stored under the keys "0" to "67", which leaves one further entry in the
    // head's data.
    ASSERT_EQ(head.size(), 69u);
    for (int i = 0; i < 68; ++i) {
        // Compared exactly, without the tolerance used for hands: the tool must give the very
        // points of the reference.
        EXPECT_EQ(head.at(std::to_string(i)), nlohmann::json(open_mouth->points[i])) << "point " << i;
    }
    EXPECT_EQ(first.at("primitives").at("head").size(), 12u);
    EXPECT_EQ(first.at("primitives").at("head").at("open_mouth"), true);
    const auto gestures = first.at("gestures").get<std::vector<std::string>>();
    // One gesture must be listed and another must not, so a tool that printed all shipped gestures
    // would fail.
    EXPECT_NE(std::find(gestures.begin(), gestures.end(), "open_mouth_gesture"), gestures.end());
    EXPECT_EQ(std::find(gestures.begin(), gestures.end(), "smiling_gesture"), gestures.end());

    const auto second = nlohmann::json::parse(run.lines[1]);
    // Without a face the line is still printed, with all three parts present and empty.
    EXPECT_TRUE(second.at("raw_data").empty());
    EXPECT_TRUE(second.at("primitives").empty());
    EXPECT_TRUE(second.at("gestures").empty());
}

TEST(CorvaloLandmarks, RefusesAnUnreadablePictureAndAnUnknownKind) {
    // Status 1 means a picture that could not be read; status 2 means a wrong call, either an
    // unknown module kind or no picture at all.
    EXPECT_EQ(run_tool("hand /nonexistent/picture.png").status, 1);
    EXPECT_EQ(run_tool("elbow picture.png").status, 2);
    EXPECT_EQ(run_tool("hand").status, 2);
}

}  // namespace
}  // namespace corvalo
