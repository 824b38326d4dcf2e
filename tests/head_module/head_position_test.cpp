/*
 * Checks how HeadPosition turns face landmarks and the thresholds in config.json into states that
 * are true, false or empty. Most tests write a config, build a position from a drawn face with
 * known measures and compare its states with an expected map. The config has to be written before
 * the position is built, and a null landmark pointer stands for a picture without a face. Ratio
 * thresholds hold at equality, while the edges of the nose box do not count as outside.
 */
#include "head_module/head_position.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "head_module/support/face_fixture.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::drawn_face;
using testing::face_landmarks;
using testing::FacePoints;

// The drawn face's measures: mouth width 0.25, eyebrows 0.125, mar 0.4, ear and head turn 2/3.
struct Calibration {
    // The defaults equal the drawn face's measures, so an unchanged Calibration puts each ratio
    // exactly on its threshold. The order of the fields matters, because some cases fill them by
    // position.
    double smiling = 0.25;
    double open_mouth = 0.4;
    double fish_face = 0.25;
    double raise_eyebrow = 0.125;
    double eyes_close = 2.0 / 3.0;
    double turn_left = 2.0 / 3.0;
    double turn_right = 2.0 / 3.0;
    double nose_box = 0.1;
};

// 2/3 has to survive the trip through text for the equality case to work. std::to_string would
// write 0.666667, which is above 2/3, and turn_right would no longer hold.
std::string number(double value) { return Json(value).dump(); }

std::string config_text(const Calibration& c) {
    return R"({"modules": {"head": {"smiling": )" + number(c.smiling) + R"(, "open_mouth": )" + number(c.open_mouth) +
           R"(, "fish_face": )" + number(c.fish_face) + R"(, "raise_eyebrow": )" + number(c.raise_eyebrow) +
           R"(, "eyes_close": )" + number(c.eyes_close) + R"(, "turn_left": )" + number(c.turn_left) +
           R"(, "turn_right": )" + number(c.turn_right) +
           R"(, "gestures_max_pos_queue": 30}}, "events": {"nose_tracking": {"nose_box_percentage_size": )" +
           number(c.nose_box) + "}}}";
}

using States = std::map<std::string, std::optional<bool>>;

class HeadPositionTest : public ::testing::Test {
protected:
    // Nothing reads the config between the reset and the write, so the next position sees the new
    // text.
    void use(const std::string& text) {
        Config::_reset();
        folder.write("config.json", text);
    }
    void use(const Calibration& calibration) { use(config_text(calibration)); }

    // Asks for each known primitive by name, so an empty state stays in the map and compares as
    // different from false.
    static States states(const HeadPosition& position) {
        States found;
        for (const auto& name : HeadPosition::primitive_names()) found[name] = position.get_primitive(name);
        return found;
    }

    testing::TemporaryDataFolder folder;
};

States all(std::optional<bool> state) {
    States s;
    for (const auto& name : HeadPosition::primitive_names()) s[name] = state;
    return s;
}

// Works on its own copy, so the shared expectations stay as they are; a name in both maps takes
// its value from the changes.
States with(States states, const States& changes) {
    for (const auto& [name, state] : changes) states[name] = state;
    return states;
}

// Nose [0.35, 0.55] with a box of 0.1 lies left of the box only.
const States nose_left_of_box = {{"nose_point", true}, {"nose_right", true}, {"nose_left", false},
                                 {"nose_up", false},   {"nose_down", false}};

TEST_F(HeadPositionTest, RatioThresholdsHoldAtEqualityAndSmilingNeedsAClosedMouth) {
    struct Case {
        std::string name;
        Calibration calibration;
        States expected;
    };
    // The member pointer selects which threshold to move, and the caller's calibration is left
    // alone.
    auto nudged = [](Calibration c, double Calibration::*member, double by) {
        c.*member += by;
        return c;
    };
    const Calibration equal;
    const States every_ratio_true = with(all(true), nose_left_of_box);
    const States every_ratio_false = with(all(false), nose_left_of_box);
    // Each threshold sits just on the failing side of its ratio, which shows the direction of the
    // test. Smiling, open mouth, raised eyebrows and turn right need at least the threshold: 0.25
    // misses 0.26. Fish face, closed eyes and turn left need at most the threshold: 0.25 misses
    // 0.24, and 2/3 misses 0.66.
    const Calibration all_missed = {0.26, 0.41, 0.24, 0.126, 0.66, 0.66, 0.67, 0.1};
    // With open_mouth at 0.39 the measured 0.4 still counts as open but is too much for a smile;
    // at exactly 0.4 both hold. In the last case 2/3 is below 0.7 and above 0.6, so both turns are
    // true.
    const std::vector<Case> cases = {
        {"every threshold equal to its ratio", equal, every_ratio_true},
        {"every threshold just missed", all_missed, every_ratio_false},
        {"mouth open beyond the threshold", nudged(equal, &Calibration::open_mouth, -0.01),
         with(every_ratio_true, {{"smiling", false}})},
        {"mouth too narrow to smile", nudged(equal, &Calibration::smiling, 0.01),
         with(every_ratio_true, {{"smiling", false}})},
        {"turns overlap: both hold", {0.25, 0.4, 0.25, 0.125, 2.0 / 3.0, 0.7, 0.6, 0.1}, every_ratio_true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.calibration);
        // Only smiling is passed as a used name, yet the states of the other primitives are
        // expected as well.
        EXPECT_EQ(states(HeadPosition(face_landmarks(drawn_face()), PrimitiveNames{"smiling"})), c.expected);
    }
}

TEST_F(HeadPositionTest, TheNoseBoxIsStrictOnEverySide) {
    struct Case {
        Coordinates nose;
        double box;
        States expected;
    };
    // The box reaches the given distance from 0.5 on each side. With 0.1 its left edge is 0.4, so
    // x 0.35 is nose_right, while y 0.55 stays inside 0.6. With 0.25 a nose at 0.25 and 0.75 lies
    // on the edges and gives no direction, but 0.76 gives nose_left. A nose outside the picture,
    // at y 1.3, still counts as down.
    const std::vector<Case> cases = {
        {{0.35, 0.55}, 0.1, {{"nose_right", true}, {"nose_left", false}, {"nose_up", false}, {"nose_down", false}}},
        {{0.25, 0.75}, 0.25, {{"nose_right", false}, {"nose_left", false}, {"nose_up", false}, {"nose_down", false}}},
        {{0.5, 0.5}, 0.0, {{"nose_right", false}, {"nose_left", false}, {"nose_up", false}, {"nose_down", false}}},
        {{0.76, 0.2}, 0.25, {{"nose_right", false}, {"nose_left", true}, {"nose_up", true}, {"nose_down", false}}},
        {{0.5, 1.3}, 0.25, {{"nose_right", false}, {"nose_left", false}, {"nose_up", false}, {"nose_down", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.nose) + " box " + std::to_string(c.box));
        Calibration calibration;
        calibration.nose_box = c.box;
        use(calibration);
        const HeadPosition position(face_landmarks(drawn_face(), c.nose), PrimitiveNames{});
        States found;
        // Only the four directions are compared, as the drawn face's ratios play no part here.
        for (const auto& [name, state] : c.expected) found[name] = position.get_primitive(name);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(HeadPositionTest, WithoutAFaceThereAreNoStatesAndNoLandmarks) {
    use(Calibration{});
    const PrimitiveNames used = {"smiling", "nose_left"};
    const HeadPosition position(nullptr, used);
    EXPECT_EQ(states(position), all(std::nullopt));
    EXPECT_EQ(position.get_primitives_names(), used);
    EXPECT_EQ(position.get_landmark("nose_point"), nullptr);

    const HeadPosition with_face(face_landmarks(drawn_face()), used);
    EXPECT_EQ(with_face.get_primitives_names(), used);
    // Point 33 is in pixels, while nose_point is a fraction of the picture.
    EXPECT_EQ(*with_face.get_landmark("33"), (Coordinates{120, 150}));
    EXPECT_EQ(*with_face.get_landmark("nose_point"), (Coordinates{0.35, 0.55}));
    // The numbered points end at 67, and an unknown landmark gives null.
    EXPECT_EQ(with_face.get_landmark("68"), nullptr);
    // An unknown primitive gives an empty state, not an error.
    EXPECT_EQ(with_face.get_primitive("frowning"), std::nullopt);
}

TEST_F(HeadPositionTest, ADegenerateRatioGivesNoStateForWhatReadsIt) {
    use(Calibration{});
    FacePoints points = drawn_face();
    points[15] = {80, 150};  // jaw width 0
    // Mouth width and eyebrow height are measured against the jaw width, so their states become
    // empty, not false. Open mouth, eyes and turns don't use it and keep their values.
    const States expected =
        with(with(all(true), nose_left_of_box), {{"smiling", std::nullopt}, {"fish_face", std::nullopt},
                                                 {"raise_eye_brow", std::nullopt}});
    EXPECT_EQ(states(HeadPosition(face_landmarks(points))), expected);
}

TEST_F(HeadPositionTest, CalibrationErrorsComeWithAFaceOnlyAndNameTheMember) {
    // The primitive is called raise_eye_brow but its threshold is read from raise_eyebrow, so this
    // config lacks a key although it seems complete.
    use(R"({"modules": {"head": {"smiling": 0.3, "open_mouth": 0.5, "fish_face": 0.2, "raise_eye_brow": 0.2,
        "eyes_close": 0.2, "turn_left": 0.5, "turn_right": 2.0}},
        "events": {"nose_tracking": {"nose_box_percentage_size": 0.1}}})");
    EXPECT_NO_THROW(HeadPosition(nullptr));
    try {
        HeadPosition position(face_landmarks(drawn_face()));
        ADD_FAILURE() << "no error";
    } catch (const MissingKeyError& error) {
        EXPECT_EQ(error.key(), "raise_eyebrow");
    }
    Calibration calibration;
    std::string text = config_text(calibration);
    // The first "0.25" in the text is the smiling threshold, since config_text writes that one
    // first; it becomes a JSON string.
    text.replace(text.find("0.25"), 4, "\"wide\"");
    use(text);
    EXPECT_THROW(HeadPosition(face_landmarks(drawn_face())), TypeError);
    use(R"({"modules": {}})");
    // A missing head section fails even without a face, unlike a missing threshold inside it.
    EXPECT_THROW(HeadPosition(nullptr), ConfigPathError);
    use(R"({"modules": {"head": {"smiling": 0.3, "open_mouth": 0.5, "fish_face": 0.2, "raise_eyebrow": 0.2,
        "eyes_close": 0.2, "turn_left": 0.5, "turn_right": 2.0}}})");
    // The head section is complete here; what is missing is the nose box under events.
    EXPECT_THROW(HeadPosition(face_landmarks(drawn_face())), ConfigPathError);
}

}  // namespace
}  // namespace corvalo
