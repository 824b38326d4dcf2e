/*
 * Checks two events driven by the nose: one passes the nose point on unchanged while its gesture
 * is live, the other turns live direction gestures into a speed for each axis. nose_at() stores
 * the point in the scene and runs one frame with the gestures given, so point and gestures can be
 * chosen independently. The direction event reads its two settings when built, which is why the
 * fixture writes them before a test adds the event.
 */
#include "gesture_events/nose_tracking_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"

namespace corvalo {
namespace {

using testing::TriggerCalls;

class NoseTracking : public testing::EventFrames {
protected:
    NoseTracking() {
        use_module("head", {"head"});
        use_nose_config(R"({"scaling_factor": 20, "nose_box_percentage_size": 0.1})");
        add_gestures({"nose_position_gesture", "nose_right_gesture", "nose_left_gesture", "nose_up_gesture",
                      "nose_down_gesture"});
    }

    void use_nose_config(const std::string& nose_tracking) const {
        Config::_reset();
        folder.write("config.json", R"({"events": {"nose_tracking": )" + nose_tracking + "}}");
    }

    // One frame of a face with its nose at the point, showing the gestures.
    TriggerCalls nose_at(const Coordinates& nose, const std::set<std::string>& gestures) {
        scene->landmarks["head"]["nose_point"] = nose;
        return run_frame({{"head", gestures}});
    }
};

// The one move call of a frame, its arguments as numbers.
std::vector<double> moved(const TriggerCalls& calls) {
    // Anything but a single move gives an empty list, which the caller's size check then reports.
    // std::get throws if an argument is not a double.
    if (calls.size() != 1 || calls[0].type != "move") return {};
    std::vector<double> numbers;
    for (const auto& arg : calls[0].args) numbers.push_back(std::get<double>(arg));
    return numbers;
}

TEST_F(NoseTracking, PositionMovesWithTheNosePointUnchangedWhileItsGestureIsLive) {
    add_event(std::make_shared<NoseTrackingEvent>(), {"move"}, {{"head", "head"}});
    const std::vector<Coordinates> noses = {{0.5, 0.5}, {0.25, 0.8}, {-0.03125, 1.0625}, {0.7, 0.1}};
    for (const auto& nose : noses) {
        EXPECT_EQ(nose_at(nose, {"nose_position_gesture"}), (TriggerCalls{{"move", {nose[0], nose[1]}}}));
    }
    EXPECT_EQ(nose_at({0.5, 0.5}, {}), TriggerCalls{});
    EXPECT_EQ(run_frame({}), TriggerCalls{});
    EXPECT_EQ(nose_at({0.4, 0.6}, {"nose_position_gesture"}), (TriggerCalls{{"move", {0.4, 0.6}}}));
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

TEST_F(NoseTracking, DirectionSpeedGrowsFromTheBoxEdgeTowardsTheNose) {
    struct Case {
        std::string name;
        Coordinates nose;
        std::set<std::string> live;
        std::vector<double> move;
    };
    // For a nose at x = 0.75 the distance from the middle is 0.25; less the box size 0.1 and times
    // 20 it gives 3.0. At 0.55 it gives (0.05 - 0.1) * 20 = -1, with no cut-off at zero. Outside
    // the box, left and down come out positive, right and up negative.
    const std::vector<Case> cases = {
        {"left of the picture's right", {0.75, 0.5}, {"nose_left_gesture"}, {3.0, 0.0}},
        {"up", {0.5, 0.2}, {"nose_up_gesture"}, {0.0, -4.0}},
        {"right and down together", {0.3, 0.9}, {"nose_right_gesture", "nose_down_gesture"}, {-2.0, 6.0}},
        {"left and up together", {0.75, 0.2}, {"nose_left_gesture", "nose_up_gesture"}, {3.0, -4.0}},
        {"both of one axis cancel", {0.75, 0.5}, {"nose_left_gesture", "nose_right_gesture"}, {0.0, 0.0}},
        {"inside the box the speed is negative", {0.55, 0.5}, {"nose_left_gesture"}, {-1.0, 0.0}},
    };
    add_event(std::make_shared<NoseDirectionTrackingEvent>(), {"move"}, {{"head", "head"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> move = moved(nose_at(c.nose, c.live));
        ASSERT_EQ(move.size(), 2u);
        // 0.1 and 0.2 have no exact binary form, so the results are compared within a small
        // margin.
        EXPECT_NEAR(move[0], c.move[0], 1e-12);
        EXPECT_NEAR(move[1], c.move[1], 1e-12);
    }
    // The position gesture alone means nothing to this event, and removal while the left gesture
    // is live sends no closing call.
    EXPECT_EQ(nose_at({0.5, 0.5}, {"nose_position_gesture"}), TriggerCalls{});
    EXPECT_EQ(nose_at({0.9, 0.5}, {"nose_left_gesture"}).size(), 1u);
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

TEST_F(NoseTracking, DirectionSettingsAreRequired) {
    // Each entry lacks one of the two settings, so neither may fall back to a default.
    for (const std::string settings : {R"({"nose_box_percentage_size": 0.1})", R"({"scaling_factor": 20})"}) {
        use_nose_config(settings);
        EXPECT_THROW(NoseDirectionTrackingEvent(), ConfigPathError) << settings;
    }
    use_nose_config(R"({"scaling_factor": "fast", "nose_box_percentage_size": 0.1})");
    EXPECT_THROW(NoseDirectionTrackingEvent(), TypeError);
}

}  // namespace
}  // namespace corvalo
