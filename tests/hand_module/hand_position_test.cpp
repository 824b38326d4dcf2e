// HandPosition on synthetic hands. Coordinates are multiples of 1/64 so that equal distances come
// out exactly equal and each rule can be tried right at its boundary.
#include "hand_module/hand_position.hpp"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

using corvalo::testing::TemporaryDataFolder;
using Landmarks = std::map<std::string, Coordinates>;

// The sensitivity 0.25 and the palm scalar 0.5 are both exact in binary, so the limit for pinches
// and scissors falls exactly on a distance of 0.125.
const std::string hand_config = R"({"modules": {"hand": {
    "position_pinch_sensitivity": 0.25, "position_scissor_sensitivity": 0.25,
    "position_threshold_distance": 0.05}}})";

// wrist, index_base and pinky_base form a 5-5-6 triangle of 1/32 units: palm scalar P = 0.5 and
// fold threshold T = 1.1 x 0.1875 = 0.20625. palm_center is (0.5, 0.6875, 0).
Landmarks open_hand() {
    // y grows downwards, so the fingertips, at y 0.25 to 0.375, are above the wrist at 0.75. Each
    // finger keeps one x from base to tip, which makes its distances plain differences in y. The
    // rule cases start from this hand and replace only what they need, so a change here can shift
    // their boundaries.
    return {{"wrist", {0.5, 0.75, 0}},
            {"palm_center", {0.5, 0.6875, 0}},
            {"palm_normal", {0.5, 0.6875, -0.01}},
            {"thumb_base", {0.375, 0.6875, 0}},
            {"thumb_upperj", {0.3125, 0.625, 0}},
            {"thumb_tip", {0.25, 0.5625, 0}},
            {"index_base", {0.40625, 0.625, 0}},
            {"index_upperj", {0.40625, 0.375, 0}},
            {"index_tip", {0.40625, 0.3125, 0}},
            {"middle_base", {0.5, 0.625, 0}},
            {"middle_upperj", {0.5, 0.375, 0}},
            {"middle_tip", {0.5, 0.3125, 0}},
            {"ring_base", {0.546875, 0.625, 0}},
            {"ring_upperj", {0.546875, 0.375, 0}},
            {"ring_tip", {0.546875, 0.25, 0}},
            {"pinky_base", {0.59375, 0.625, 0}},
            {"pinky_upperj", {0.59375, 0.4375, 0}},
            {"pinky_tip", {0.59375, 0.375, 0}}};
}

// Builds a new BodypartData on every call, so positions made from the same landmarks share
// nothing.
std::shared_ptr<const BodypartData> bodypart(const Landmarks& landmarks) {
    auto data = std::make_shared<BodypartData>();
    for (const auto& [name, coordinates] : landmarks) data->set(name, coordinates);
    return data;
}

// A few landmarks plus the two knuckles every position with landmarks measures its fold threshold on.
std::shared_ptr<const BodypartData> with_knuckles(Landmarks landmarks) {
    // emplace leaves an entry that is already there, so a test can bring knuckles of its own. The
    // map is passed by value, and the caller's stays as it was.
    landmarks.emplace("index_base", Coordinates{0.40625, 0.625, 0});
    landmarks.emplace("pinky_base", Coordinates{0.59375, 0.625, 0});
    return bodypart(landmarks);
}

// One rule tried at one place: the changes are laid over the open hand, then the primitive must
// have the given state.
struct RuleCase {
    // Also becomes the test name, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* label;
    const char* primitive;
    Landmarks changes;  // replace these landmarks of the open hand
    bool state;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failed case
// instead of the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.label; }

class HandPrimitiveRules : public ::testing::TestWithParam<RuleCase> {
protected:
    TemporaryDataFolder folder;
    void SetUp() override { folder.write("config.json", hand_config); }
};

// The cases come in pairs around a limit. With index_tip at x 0.375 the thumb tip is 0.125 away,
// and 0.125 / 0.5 = 0.25 is not below 0.25, so the finger is not pinched. At x 0.3125 the ratio is
// 0.125 and it is. For the fold threshold, an index_tip at y 0.484375 is 0.203125 from the palm
// centre, inside 0.20625, while y 0.4765625 gives 0.2109375 and lies outside.
TEST_P(HandPrimitiveRules, StateAtTheBoundary) {
    const RuleCase& c = GetParam();
    Landmarks landmarks = open_hand();
    // Landmarks that are not named keep their open hand position. That matters where a rule has
    // two ways to hold: ring_base is moved 0.25 away from the palm centre, so a tip at 0.2421875
    // counts as folded through the base comparison although it is beyond the threshold.
    for (const auto& [name, coordinates] : c.changes) landmarks[name] = coordinates;
    // Only the primitive under test is in the used set, so no other rule is computed for the
    // changed hand at construction.
    const HandPosition position(bodypart(landmarks), PrimitiveNames{c.primitive});
    // Compared as an optional, so a missing answer fails the case even where false is expected.
    // The zero palm scalar case relies on this: its tips coincide too, which makes the ratio 0 /
    // 0, and the answer must still be a definite false.
    EXPECT_EQ(position.get_primitive(c.primitive), std::optional<bool>(c.state));
}

// pc = palm_center (0.5, 0.6875, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, HandPrimitiveRules,
    ::testing::Values(
        RuleCase{"open_hand_index_not_folded", "index_folded", {}, false},
        RuleCase{"open_hand_index_stretched", "index_stretched", {}, true},
        RuleCase{"open_hand_thumb_stretched", "thumb_stretched", {}, true},
        RuleCase{"open_hand_not_pinched", "index_pinched", {}, false},
        RuleCase{"open_hand_thumb_not_pinched", "thumb_pinched", {}, false},
        // palm_facing_camera: z of palm_normal - palm_center < 0
        RuleCase{"facing_negative_offset", "palm_facing_camera", {{"palm_normal", {0.5, 0.6875, -0.015625}}}, true},
        RuleCase{"facing_zero_offset", "palm_facing_camera", {{"palm_normal", {0.5, 0.5, 0}}}, false},
        RuleCase{"facing_positive_offset", "palm_facing_camera", {{"palm_normal", {0.5, 0.6875, 0.015625}}}, false},
        // hand_closed: y of index_tip > y of thumb_tip
        RuleCase{"closed_index_lower", "hand_closed", {{"index_tip", {0.40625, 0.578125, 0}}}, true},
        RuleCase{"closed_equal_y", "hand_closed", {{"index_tip", {0.40625, 0.5625, 0}}}, false},
        // pulldown: d(wrist, tip) <= d(wrist, upperj); upperj is 0.375 above the wrist
        RuleCase{"pulldown_tip_as_far_as_upperj", "index_pulldown", {{"index_tip", {0.59375, 0.375, 0}}}, true},
        RuleCase{"pulldown_tip_just_farther", "index_pulldown", {{"index_tip", {0.59375, 0.359375, 0}}}, false},
        RuleCase{"pulldown_depth_makes_it_farther", "middle_pulldown", {{"middle_tip", {0.5, 0.375, 0.015625}}}, false},
        RuleCase{"pulldown_ring_curled", "ring_pulldown", {{"ring_tip", {0.546875, 0.5, 0}}}, true},
        // scissor: d / P < 0.25, i.e. d < 0.125
        RuleCase{"index_scissor_ratio_equal", "index_scissor", {{"index_tip", {0.375, 0.3125, 0}}}, false},
        RuleCase{"index_scissor_ratio_below", "index_scissor", {{"index_tip", {0.4375, 0.3125, 0}}}, true},
        RuleCase{"thumb_scissor_ratio_equal", "thumb_scissor", {{"thumb_tip", {0.53125, 0.625, 0}}}, false},
        RuleCase{"thumb_scissor_ratio_below", "thumb_scissor", {{"thumb_tip", {0.46875, 0.625, 0}}}, true},
        RuleCase{"thumb_scissor_depth_counts", "thumb_scissor", {{"thumb_tip", {0.40625, 0.625, 0.125}}}, false},
        // folded: d(tip, pc) < d(base, pc), or d(pc, tip) < T = 0.20625
        RuleCase{"folded_tip_as_far_as_a_far_base",
                 "ring_folded",
                 {{"ring_base", {0.5, 0.4375, 0}}, {"ring_tip", {0.75, 0.6875, 0}}},
                 false},
        RuleCase{"folded_tip_nearer_than_a_far_base",
                 "ring_folded",
                 {{"ring_base", {0.5, 0.4375, 0}}, {"ring_tip", {0.7421875, 0.6875, 0}}},
                 true},
        RuleCase{"folded_depth_counts",
                 "ring_folded",
                 {{"ring_base", {0.5, 0.4375, 0}}, {"ring_tip", {0.5, 0.6875, -0.25}}},
                 false},
        RuleCase{"folded_within_threshold", "index_folded", {{"index_tip", {0.5, 0.484375, 0}}}, true},
        RuleCase{"folded_just_beyond_threshold", "index_folded", {{"index_tip", {0.5, 0.4765625, 0}}}, false},
        RuleCase{"thumb_folded_into_palm", "thumb_folded", {{"thumb_tip", {0.5, 0.65625, 0}}}, true},
        RuleCase{"pinky_folded_into_palm", "pinky_folded", {{"pinky_tip", {0.5625, 0.6875, 0}}}, true},
        // stretched: thumb against palm_center, fingers against their base; equal is not stretched
        RuleCase{"thumb_stretched_equal", "thumb_stretched", {{"thumb_tip", {0.6875, 0.625, 0}}}, false},
        RuleCase{"index_stretched_equal", "index_stretched", {{"index_tip", {0.40625, 0.875, 0}}}, false},
        RuleCase{"index_stretched_by_depth", "index_stretched", {{"index_tip", {0.40625, 0.375, 0.015625}}}, true},
        RuleCase{"pinky_not_stretched_bent", "pinky_stretched", {{"pinky_tip", {0.59375, 0.5, 0}}}, false},
        // pinched: d(tip, thumb_tip) / P < 0.25, i.e. d < 0.125
        RuleCase{"pinched_ratio_equal", "index_pinched", {{"index_tip", {0.375, 0.5625, 0}}}, false},
        RuleCase{"pinched_ratio_below", "index_pinched", {{"index_tip", {0.3125, 0.5625, 0}}}, true},
        RuleCase{"pinched_depth_counts", "middle_pinched", {{"middle_tip", {0.25, 0.5625, 0.125}}}, false},
        RuleCase{"ring_pinched", "ring_pinched", {{"ring_tip", {0.25, 0.5625, 0.0625}}}, true},
        RuleCase{"pinky_pinched", "pinky_pinched", {{"pinky_tip", {0.28125, 0.5625, 0}}}, true},
        RuleCase{"thumb_pinched_by_any_finger", "thumb_pinched", {{"pinky_tip", {0.28125, 0.5625, 0}}}, true},
        RuleCase{"thumb_pinched_needs_the_same_ratio", "thumb_pinched", {{"ring_tip", {0.375, 0.5625, 0}}}, false},
        RuleCase{"palm_scalar_zero_never_pinched",
                 "index_pinched",
                 {{"index_base", {0.5, 0.75, 0}}, {"pinky_base", {0.5, 0.75, 0}}, {"index_tip", {0.25, 0.5625, 0}}},
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

class HandPositionTest : public ::testing::Test {
protected:
    TemporaryDataFolder folder;
    void SetUp() override { folder.write("config.json", hand_config); }
};

TEST_F(HandPositionTest, WithoutLandmarksAnswersNoneAndKeepsTheUsedSet) {
    // The second name is not a known primitive. Without landmarks nothing is computed, so it is
    // accepted here and answered with none like the known one.
    const HandPosition position(nullptr, PrimitiveNames{"index_folded", "index_pinch"});
    EXPECT_EQ(position.get_primitive("index_folded"), std::nullopt);
    EXPECT_EQ(position.get_primitive("index_pinch"), std::nullopt);
    EXPECT_EQ(position.get_primitives_names(), (PrimitiveNames{"index_folded", "index_pinch"}));
    EXPECT_EQ(position.get_landmark("wrist"), nullptr);
    EXPECT_EQ(position.get_palm_height(), std::nullopt);
    EXPECT_EQ(position.get_finger_tilted_left("index"), std::nullopt);
    EXPECT_EQ(position.get_finger_tilted_right("index"), std::nullopt);
}

TEST_F(HandPositionTest, WithoutAUsedSetComputesAll22) {
    // Leaving the used set out is not the same as passing an empty one: the first computes every
    // primitive, the second computes none at construction.
    const HandPosition position(bodypart(open_hand()));
    EXPECT_EQ(position.get_primitives_names().size(), 22u);
    EXPECT_EQ(HandPosition::primitive_names().front(), "palm_facing_camera");
    EXPECT_EQ(HandPosition::primitive_names().back(), "pinky_pinched");
    for (const std::string& name : HandPosition::primitive_names()) {
        EXPECT_TRUE(position.get_primitive(name).has_value()) << name;
    }
    // The open hand's palm_normal is 0.01 nearer in z than palm_center, and a negative offset
    // counts as facing the camera.
    EXPECT_EQ(position.get_primitive("palm_facing_camera"), true);
    // The tip is 0.3125 from its base and the upper joint only 0.25.
    EXPECT_EQ(position.get_primitive("middle_stretched"), true);
}

TEST_F(HandPositionTest, PrimitivesOutsideTheUsedSetAreComputedOnlyWhenAsked) {
    // The hand lacks index_tip: computing index_folded at construction would fail.
    Landmarks landmarks = open_hand();
    landmarks.erase("index_tip");
    // The empty used set is what lets a hand without index_tip be constructed at all.
    const HandPosition position(bodypart(landmarks), PrimitiveNames{});
    EXPECT_TRUE(position.get_primitives_names().empty());
    // Computed on request from landmarks that are present: the tip is 0.375 from the palm centre,
    // beyond both the base at 0.0625 and the threshold of 0.20625.
    EXPECT_EQ(position.get_primitive("middle_folded"), false);
    try {
        position.get_primitive("index_folded");
        ADD_FAILURE() << "no error for a missing landmark";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "The hand position holds no landmark index_tip");
    }
    // Asking for a primitive does not add it to the used set, whether the request succeeded or
    // threw.
    EXPECT_TRUE(position.get_primitives_names().empty());
}

TEST_F(HandPositionTest, UnknownPrimitiveNameIsRefusedWithLandmarksOnly) {
    // Both checks below compare the whole text, so its exact spelling is part of what is tested.
    const std::string message = "Attempth to calculate an invalid primitive for the Hand mosule: index_pinch";
    try {
        HandPosition position(bodypart(open_hand()), PrimitiveNames{"index_folded", "index_pinch"});
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.what(), message);
    }
    // Names are checked only when there are landmarks to compute from.
    EXPECT_NO_THROW(HandPosition(nullptr, PrimitiveNames{"index_pinch"}));
    // With an empty used set the construction succeeds, and the unknown name is refused later, at
    // the request.
    const HandPosition position(bodypart(open_hand()), PrimitiveNames{});
    try {
        position.get_primitive("index_pinch");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(HandPositionTest, MissingOrWrongConfigurationFailsAlsoWithoutLandmarks) {
    // Leaves out position_threshold_distance. Null landmarks and an empty used set give the
    // constructor nothing to compute, so the error can come only from reading the settings.
    folder.write("config.json", R"({"modules": {"hand": {"position_pinch_sensitivity": 0.25,
                                     "position_scissor_sensitivity": 0.25}}})");
    Config::_reset();
    EXPECT_THROW(HandPosition(nullptr, PrimitiveNames{}), ConfigPathError);
    // A boolean must not pass as the number 1; the error has to name the setting it was found in.
    folder.write("config.json", R"({"modules": {"hand": {"position_pinch_sensitivity": true,
        "position_scissor_sensitivity": 0.25, "position_threshold_distance": 0.05}}})");
    Config::_reset();
    try {
        HandPosition position(nullptr, PrimitiveNames{});
        ADD_FAILURE() << "no error";
    } catch (const TypeError& error) {
        EXPECT_NE(std::string(error.what()).find("modules/hand/position_pinch_sensitivity"), std::string::npos);
    }
}

TEST_F(HandPositionTest, MeasuresCountDepthAndFollowTheWorkedExample) {
    const HandPosition position(bodypart({{"wrist", {0.5, 0.8, 0}},
                                          {"index_base", {0.4, 0.5, 0}},
                                          {"pinky_base", {0.6, 0.5, 0}},
                                          {"middle_base", {0.5, 0.5, 0}},
                                          {"a", {0, 0, 0}},
                                          {"b", {0, 0.3, 0.4}}}),
                                PrimitiveNames{});
    // The scalar is the perimeter of the triangle of wrist, index and pinky knuckles: two sides of
    // sqrt(0.1² + 0.3²) and one of 0.2, about 0.832.
    EXPECT_NEAR(position.get_palm_scalar(), 2 * std::sqrt(0.1) + 0.2, 1e-12);
    EXPECT_NEAR(*position.get_palm_height(), 0.3, 1e-12);
    // The points differ by 0.3 in y and 0.4 in z, which makes 0.5; without depth it would be 0.3.
    // Any stored name can be measured, not just those of a hand.
    EXPECT_NEAR(position.get_landmarks_distance("a", "b"), 0.5, 1e-12);
}

TEST_F(HandPositionTest, PalmHeightNeedsBothLandmarks) {
    // The wrist is missing. The height then answers none instead of throwing, unlike a primitive
    // whose landmark is missing.
    const HandPosition position(with_knuckles({{"middle_base", {0.5, 0.5, 0}}}), PrimitiveNames{});
    EXPECT_EQ(position.get_palm_height(), std::nullopt);
}

// The angle is the one at b, between the directions to a and to c.
struct AngleCase {
    const char* label;
    Coordinates a, b, c;
    double degrees;
};

TEST_F(HandPositionTest, AngleInThePicturePlane) {
    const AngleCase cases[] = {
        {"straight_line", {0, 0, 0}, {1, 0, 0}, {2, 0, 5}, 180.0},
        {"right_angle_above", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 90.0},
        {"right_angle_below", {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, 90.0},
        {"raw_270_degrees", {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, 90.0},
        {"raw_minus_270_degrees", {-1, 0, 0}, {0, 0, 0}, {0, -1, 0}, 90.0},
        {"depth_ignored", {1, 0, -3}, {0, 0, 0}, {0, 1, 7}, 90.0},
    };
    for (const AngleCase& c : cases) {
        const HandPosition position(with_knuckles({{"a", c.a}, {"b", c.b}, {"c", c.c}}), PrimitiveNames{});
        // The result stays within 0 to 180 degrees. In the raw 270 case the direction to c is 180
        // degrees and that to a is -90, a difference of 270, which has to come out as 360 - 270 =
        // 90. Swapping a and c gives -270 and the same 90.
        EXPECT_NEAR(position.calculate_angle("a", "b", "c"), c.degrees, 1e-9) << c.label;
    }
}

TEST_F(HandPositionTest, FingerTilt) {
    const HandPosition left(with_knuckles({{"wrist", {0.5, 0.8, 0}}, {"index_tip", {0.4, 0.3, 0}}}), PrimitiveNames{});
    EXPECT_EQ(left.get_finger_tilted_left("index"), true);
    EXPECT_EQ(left.get_finger_tilted_right("index"), false);
    // Tip and wrist are both at x 0.5. A finger exactly upright still gets one of the two answers,
    // and it is right.
    const HandPosition upright(with_knuckles({{"wrist", {0.5, 0.8, 0}}, {"index_tip", {0.5, 0.3, 0}}}),
                               PrimitiveNames{});
    EXPECT_EQ(upright.get_finger_tilted_left("index"), false);
    EXPECT_EQ(upright.get_finger_tilted_right("index"), true);
    // No middle_tip was given, so the tilt is unknown, which is kept apart from false.
    EXPECT_EQ(upright.get_finger_tilted_left("middle"), std::nullopt);
}

}  // namespace
}  // namespace corvalo
