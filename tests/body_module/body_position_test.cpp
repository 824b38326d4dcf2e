// The body primitives: class-wide data from the configuration, exercise votes, extremity zones and
// the limb an extremity trigger follows.
#include "body_module/body_position.hpp"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "body_module/body_landmark_detector.hpp"
#include "body_module/support/pose_fixtures.hpp"
#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

using testing::knee_moved;
using testing::sample_line;
using testing::sample_lines;
using testing::small_pose;
using ::testing::HasSubstr;

// The arguments are pasted in as JSON text: `triggers` is a whole object, `up` and `down` are the
// words true or false. squat_down stands before squat_up, and the names the tests expect follow
// that order.
std::string config_with(const std::string& triggers, const std::string& up = "true", const std::string& down = "true") {
    return R"({"modules": {"exercise": {"mode": "default", "gestures_max_pos_queue": 5}},
        "body_gestures": {"extremity_triggers": )" +
           triggers + R"(, "exercises": {"equipment": {}, "no_equipment": {"squat": {"states": {
            "squat_down": {"activated": )" +
           down + R"(}, "squat_up": {"activated": )" + up + R"(}}}}}}})";
}

// Only wrist_zone is activated; unused_zone is there to show that a trigger switched off yields no
// primitive.
const std::string wrist_trigger =
    R"({"wrist_zone": {"activated": true, "landmark": "left_wrist", "coordinates": [50, 60]},
        "unused_zone": {"activated": false, "landmark": "nose", "coordinates": [0, 0]}})";

// The 33 whole-body landmarks of the pose, in the detector's order and names.
std::shared_ptr<BodypartData> whole_body(const PoseArray& pose) {
    auto data = std::make_shared<BodypartData>();
    for (const auto& [name, index] : body_landmark_indices()) {
        const auto& row = pose[static_cast<std::size_t>(index)];
        data->set(name, {row[0], row[1], row[2]});
    }
    return data;
}

// Puts the extremities at (500, 500), far outside the wrist zone around (50, 60), and then moves
// the left wrist alone to the given place.
std::shared_ptr<BodypartData> extremities(double wrist_x, double wrist_y) {
    auto data = std::make_shared<BodypartData>();
    for (const auto& [name, index] : extremity_landmark_indices()) data->set(name, {500.0, 500.0, 0.0});
    data->set("left_wrist", {wrist_x, wrist_y, 0.0});
    return data;
}

// Each test starts with ten standing samples for squat_up, ten bent-knee samples for squat_down
// and the wrist trigger. The class data is shared by all BodyPosition objects, so a test that
// changes a file must call load again for it to count.
class BodyPositionTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    std::ostringstream diagnostics;

    void load(const std::string& config) {
        folder.write("config.json", config);
        Config::_reset();
        BodyPosition::load_class_data(diagnostics);
    }
    void SetUp() override {
        folder.write("ml_models/body/default/squat_up.csv", sample_lines(10, "s", small_pose()));
        folder.write("ml_models/body/default/squat_down.csv", sample_lines(10, "s", knee_moved(20.f, 0.f)));
        // Belongs to no configured state, so its ten samples must stay out of the count.
        folder.write("ml_models/body/default/other.csv", sample_lines(10, "s", small_pose()));
        // Comes last because loading reads the sample files written above.
        load(config_with(wrist_trigger));
    }
};

TEST_F(BodyPositionTest, ClassDataLoadsTheActivatedStatesSamples) {
    // The 20 samples are ten from each of the two states' files. The calibrated names are listed
    // too, but no files exist for them and they add nothing.
    EXPECT_EQ(diagnostics.str(),
              "Selected Pose Classes: ['squat_down', 'squat_up', 'squat_down_calibrated', 'squat_up_calibrated']\n"
              "Number of samples: 20\n");
    const BodyPosition position(nullptr);
    EXPECT_EQ(position.get_primitives_names(), (PrimitiveNames{"squat_down", "squat_up", "wrist_zone"}));
}

TEST_F(BodyPositionTest, NoActivatedStateReadsNoSamplesButTheModeMustBeThere) {
    // This line would end the loading if the file were read, so a load without an error shows that
    // it was not.
    folder.write("ml_models/body/default/squat_up.csv", "not a sample\n");
    diagnostics.str("");
    load(config_with(wrist_trigger, "false", "false"));
    EXPECT_EQ(diagnostics.str(), "");
    const BodyPosition position(whole_body(small_pose()));
    EXPECT_EQ(position.get_primitive("squat_up"), std::nullopt);

    folder.write("config.json", R"({"modules": {"exercise": {}}, "body_gestures": {}})");
    Config::_reset();
    EXPECT_THROW(BodyPosition::load_class_data(diagnostics), ConfigPathError);
}

TEST_F(BodyPositionTest, AMalformedSampleFileEndsTheLoadingNamingFileAndLine) {
    folder.write("ml_models/body/default/squat_down.csv", sample_line("ok", small_pose()) + "1,2,3\n");
    try {
        load(config_with(wrist_trigger));
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_THAT(error.what(), HasSubstr("squat_down.csv:2"));
    }
}

TEST_F(BodyPositionTest, ExerciseStatesAreTrueAboveFiveSmoothedVotesAndUnsetWhenNeverVoted) {
    // Constructing a position from a whole body adds its votes to a smoothing window shared by the
    // class. The newest entry weighs 1 and the one before it 0.7, so the order in which these
    // positions are made decides the results.
    const BodyPosition standing(whole_body(small_pose()));
    EXPECT_EQ(standing.get_primitive("squat_up"), true);
    EXPECT_EQ(standing.get_primitive("squat_down"), std::nullopt) << "not in the smoother's window";
    const BodyPosition squatting(whole_body(knee_moved(20.f, 0.f)));
    // up: (0 + 10 x 0.7) / 1.7 = 4.1; down 10 / 1.7 = 5.9.
    EXPECT_EQ(squatting.get_primitive("squat_up"), false);
    EXPECT_EQ(squatting.get_primitive("squat_down"), true);

    // Half the votes each: a smoothed vote of exactly 5 is not above 5.
    folder.write("ml_models/body/default/squat_down.csv", sample_lines(5, "s", small_pose()));
    folder.write("ml_models/body/default/squat_up.csv", sample_lines(5, "s", small_pose()));
    // Loading also starts the smoothing afresh. With the two earlier entries still in the window,
    // squat_down would get (5 + 10 x 0.7) / 2.19 = 5.5 and be true.
    load(config_with(wrist_trigger));
    const BodyPosition split(whole_body(small_pose()));
    EXPECT_EQ(split.get_primitive("squat_up"), false);
    EXPECT_EQ(split.get_primitive("squat_down"), false);
}

TEST_F(BodyPositionTest, FramesWithoutTheWholeBodyLeaveTheSmoothingAlone) {
    const BodyPosition first(whole_body(small_pose()));
    // This position and the next are made for their effect on the shared window, which must be
    // none.
    const BodyPosition gap(nullptr);
    const BodyPosition only_extremities(extremities(0, 0));
    // The five extremities are too few to classify a pose, so the state is unset, not false.
    EXPECT_EQ(only_extremities.get_primitive("squat_up"), std::nullopt);
    const BodyPosition second(whole_body(knee_moved(20.f, 0.f)));
    // With a third entry the down votes would weigh 10 / 2.19 = 4.6.
    EXPECT_EQ(second.get_primitive("squat_down"), true) << "two entries in the window: 10 / 1.7";
}

struct ZoneCase {
    double x, y;
    bool inside;
};

TEST_F(BodyPositionTest, AnExtremityIsInItsZoneUpToThirtyPixelsOnEachAxisInclusive) {
    // The zone is a square around (50, 60), not a circle: (80, 30) is 30 away on both axes and
    // counts as inside, though its straight distance is about 42. Half a pixel more in x, or 31 in
    // y, is outside.
    const ZoneCase cases[] = {{80, 30, true}, {80.5, 30, false}, {50, 91, false}, {20, 90, true}, {50, 60, true}};
    for (const ZoneCase& c : cases) {
        const BodyPosition position(extremities(c.x, c.y));
        // The result is an optional, so an unset primitive would fail here even where false is
        // expected.
        EXPECT_EQ(position.get_primitive("wrist_zone"), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(position.get_primitive("unused_zone"), std::nullopt);
    }
}

TEST_F(BodyPositionTest, AnExtremityTriggerFollowsTheSameLimbWithEitherLandmarkSet) {
    // The whole-body set names the sides the other way round: its right_wrist is the extremity
    // set's left_wrist.
    auto body = whole_body(small_pose());
    // (80, 30) is the zone's inclusive corner, and (400, 400) is far outside it.
    body->set("right_wrist", {80.0, 30.0, 0.0});
    body->set("left_wrist", {400.0, 400.0, 0.0});
    EXPECT_EQ(BodyPosition(body).get_primitive("wrist_zone"), true);
    body->set("right_wrist", {400.0, 400.0, 0.0});
    body->set("left_wrist", {80.0, 30.0, 0.0});
    // False and not unset: the watched limb is in the frame, but outside the zone.
    EXPECT_EQ(BodyPosition(body).get_primitive("wrist_zone"), false);
    EXPECT_EQ(BodyPosition(extremities(80, 30)).get_primitive("wrist_zone"), true);
}

TEST_F(BodyPositionTest, ATriggerOnALandmarkTheFrameLacksIsUnset) {
    // The extremity set has no elbow. A missing landmark must give unset, because false would
    // claim that the elbow was seen outside its zone.
    load(config_with(R"({"elbow_zone": {"activated": true, "landmark": "left_elbow", "coordinates": [100, 200]}})"));
    EXPECT_EQ(BodyPosition(extremities(0, 0)).get_primitive("elbow_zone"), std::nullopt);
}

struct LimbCase {
    const char* trigger_landmark;
    const char* whole_body_landmark;  // the whole-body landmark that the trigger must watch
};

// The two landmark sets disagree about sides only for wrists and ankles. Elbows, knees, hips and
// shoulders are looked up under the trigger's own name, so swapping every left and right would
// break those rows.
TEST_F(BodyPositionTest, OnAWholeBodyOnlyTheWristsAndAnklesAreLookedUpOnTheOtherSide) {
    const LimbCase cases[] = {{"left_elbow", "left_elbow"},   {"right_elbow", "right_elbow"},
                              {"left_knee", "left_knee"},     {"right_hip", "right_hip"},
                              {"left_shoulder", "left_shoulder"}, {"nose", "nose"},
                              {"left_wrist", "right_wrist"},  {"right_wrist", "left_wrist"},
                              {"left_ankle", "right_ankle"},  {"right_ankle", "left_ankle"}};
    for (const LimbCase& c : cases) {
        load(config_with(std::string(R"({"zone": {"activated": true, "landmark": ")") + c.trigger_landmark +
                         R"(", "coordinates": [300, 300]}})"));
        // Every landmark far from the zone but the watched one.
        PoseArray pose = small_pose();
        // `pose` is a fresh copy for each case, so a landmark moved for one row is back in place
        // for the next.
        pose[static_cast<std::size_t>(body_landmark_indices().at(c.whole_body_landmark))] = {300.f, 300.f, 0.f};
        EXPECT_EQ(BodyPosition(whole_body(pose)).get_primitive("zone"), true) << c.trigger_landmark;
    }
}

TEST_F(BodyPositionTest, WithoutABodyNothingIsSetButTheTriggersAreStillRead) {
    // Names passed to the constructor replace those from the configuration: only wrist_zone is
    // reported, without the squat states.
    const BodyPosition nobody(nullptr, PrimitiveNames{"wrist_zone"});
    EXPECT_EQ(nobody.get_primitive("wrist_zone"), std::nullopt);
    EXPECT_EQ(nobody.get_primitives_names(), (PrimitiveNames{"wrist_zone"}));
    EXPECT_THROW(nobody.get_landmark("nose"), NotImplementedError);

    // Loading accepts these broken triggers; the error comes when a position is constructed, even
    // without a body. Missing coordinates, three numbers instead of two, and text in place of a
    // number each give a different kind of error.
    load(config_with(R"({"z": {"activated": true, "landmark": "nose"}})"));
    EXPECT_THROW(BodyPosition(nullptr), ConfigPathError);
    load(config_with(R"({"z": {"activated": true, "landmark": "nose", "coordinates": [1, 2, 3]}})"));
    EXPECT_THROW(BodyPosition(nullptr), ValueError);
    load(config_with(R"({"z": {"activated": true, "landmark": "nose", "coordinates": [1, "2"]}})"));
    EXPECT_THROW(BodyPosition(nullptr), TypeError);
}

}  // namespace
}  // namespace corvalo
