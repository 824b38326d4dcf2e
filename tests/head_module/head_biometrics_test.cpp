/*
 * Checks the measures HeadBiometrics derives from face landmarks: their values and order, the
 * points each one reads, and when one is absent. Every test starts from drawn_face(), and all but
 * the first then move, place or remove points before face_landmarks makes the constructor's input,
 * so the expected numbers depend on that shared drawing. A ratio with a zero divisor is missing
 * from the result, whereas a missing point makes the constructor throw.
 */
#include "head_module/head_biometrics.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "head_module/support/face_fixture.hpp"

namespace corvalo {
namespace {

using testing::drawn_face;
using testing::face_landmarks;
using testing::FacePoints;

// The order here does not matter, as the list only feeds lookups and sets, but the names must
// match the results exactly or at() throws.
const std::vector<std::string> measure_names = {"jaw_width", "mar", "ear", "mouth_width_ratio",
                                                "distance_bw_eye_and_eyebrows", "head_turn_ratio"};

std::set<std::string> names(const Biometrics& biometrics) {
    std::set<std::string> found;
    for (const auto& entry : biometrics) found.insert(entry.first);
    return found;
}

TEST(HeadBiometrics, TheSixMeasuresOfADrawnFaceInOrder) {
    const HeadBiometrics biometrics(face_landmarks(drawn_face()));
    const Biometrics expected = {{"jaw_width", 160.0},
                                 {"mouth_width_ratio", 0.25},
                                 {"distance_bw_eye_and_eyebrows", 0.125},
                                 {"mar", 0.4},
                                 {"ear", 2.0 / 3.0},
                                 {"head_turn_ratio", 2.0 / 3.0}};
    // The sizes must agree first, since the loop advances an iterator over the results without
    // checking for their end.
    ASSERT_EQ(biometrics.get_biometrics().size(), expected.size());
    auto measured = biometrics.get_biometrics().begin();
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(measured->first, name);
        EXPECT_DOUBLE_EQ(measured->second, value) << name;
        ++measured;
    }
    // No landmarks at all is not an error and gives no measures, unlike a landmark object without
    // points, which throws.
    EXPECT_TRUE(HeadBiometrics(nullptr).get_biometrics().empty());
}

// Moving one point changes exactly the measures that read it.
TEST(HeadBiometrics, EachMeasureReadsItsOwnPoints) {
    struct Case {
        int point;
        Coordinates moved_by;
        std::set<std::string> changed;
    };
    // Neighbours such as 48 and 54 are listed with no change to catch an index off by one. Moving
    // point 15 sideways changes jaw_width, moving it up or down does not, so only the horizontal
    // distance counts. With the jaw widened from 160 to 167, the mouth ratio falls from 40 / 160 =
    // 0.25 to about 0.24.
    const std::vector<Case> cases = {
        {48, {7, 3}, {}},
        {54, {7, 3}, {}},
        {49, {7, 0}, {"mouth_width_ratio"}},
        {55, {7, 0}, {"mouth_width_ratio"}},
        {1, {7, 0}, {}},
        {13, {7, 0}, {"head_turn_ratio"}},
        {3, {7, 0}, {"jaw_width", "mouth_width_ratio", "distance_bw_eye_and_eyebrows", "head_turn_ratio"}},
        {15, {7, 0}, {"jaw_width", "mouth_width_ratio", "distance_bw_eye_and_eyebrows"}},
        {15, {0, 7}, {}},
        {33, {7, 3}, {"head_turn_ratio"}},
        {20, {0, 7}, {"distance_bw_eye_and_eyebrows"}},
        {24, {0, 7}, {"distance_bw_eye_and_eyebrows"}},
        {19, {0, 7}, {}},
        {38, {0, 7}, {"distance_bw_eye_and_eyebrows", "ear"}},
        {40, {0, 7}, {"ear"}},
        {46, {0, 7}, {"ear"}},
        {61, {0, 7}, {"mar"}},
        {64, {7, 0}, {"mar"}},
        {59, {0, 7}, {}},
    };
    const Biometrics original = HeadBiometrics(face_landmarks(drawn_face())).get_biometrics();
    for (const auto& c : cases) {
        SCOPED_TRACE("point " + std::to_string(c.point));
        FacePoints points = drawn_face();
        points[c.point][0] += c.moved_by[0];
        points[c.point][1] += c.moved_by[1];
        const Biometrics moved = HeadBiometrics(face_landmarks(points)).get_biometrics();
        std::set<std::string> changed;
        for (const auto& name : measure_names) {
            // Exact comparison works because a measure that does not read the moved point is
            // computed from the same inputs and gives the same bits.
            if (moved.at(name) != original.at(name)) changed.insert(name);
        }
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(HeadBiometrics, ARatioWhoseDivisorIsZeroIsLeftOut) {
    struct Case {
        std::string name;
        std::map<int, Coordinates> placed;
        std::set<std::string> left_out;
    };
    // Placing point 15 at x = 80 puts it level with point 3. The jaw width is then 0 and is still
    // reported; only the two ratios divided by it disappear.
    const std::vector<Case> cases = {
        {"jaw width 0", {{15, {80, 150}}}, {"mouth_width_ratio", "distance_bw_eye_and_eyebrows"}},
        {"mouth corners together", {{64, {100, 200}}}, {"mar"}},
        {"one eye's corners together", {{45, {130, 100}}}, {"ear"}},
        {"nose on point 13", {{33, {180, 150}}}, {"head_turn_ratio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FacePoints points = drawn_face();
        for (const auto& [index, point] : c.placed) points[index] = point;
        const Biometrics biometrics = HeadBiometrics(face_landmarks(points)).get_biometrics();
        std::set<std::string> expected(measure_names.begin(), measure_names.end());
        for (const auto& name : c.left_out) expected.erase(name);
        EXPECT_EQ(names(biometrics), expected);
        // Catches an infinity or NaN from a division that was carried out after all.
        for (const auto& entry : biometrics) EXPECT_TRUE(std::isfinite(entry.second)) << entry.first;
    }
}

TEST(HeadBiometrics, AMissingPointIsNamed) {
    FacePoints points = drawn_face();
    points.erase(55);
    // Caught by hand because the key has to be read from the error; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        HeadBiometrics biometrics(face_landmarks(points));
        ADD_FAILURE() << "no error";
    } catch (const MissingKeyError& error) {
        EXPECT_EQ(error.key(), "55");
    }
    EXPECT_THROW(HeadBiometrics(std::make_shared<BodypartData>()), MissingKeyError);
}

}  // namespace
}  // namespace corvalo
