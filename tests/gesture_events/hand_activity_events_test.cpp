/*
 * Runs HandActiveEvent and IdleStateChangeEvent frame by frame and compares the trigger calls. For
 * the first, facing() stores each palm centre in the shared scene and then shows the gesture, so
 * the call can be checked against the stored point. For the second, sequences of facing, resting,
 * away and absent frames test the counting towards a switch between idle and active. Its frame
 * count is read from the configuration when the event is built, so write_config comes before
 * construction. The remaining tests check creation from the registry and the errors for bad
 * settings.
 */
#include "gesture_events/hand_activity_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"

namespace corvalo {
namespace {

using testing::Frame;
using testing::Frames;
using testing::TriggerCalls;
using testing::joined;
using testing::repeated;

TriggerCalls move(double x, double y) { return {{"move", {x, y}}}; }

class HandActive : public testing::EventFrames {
protected:
    HandActive() { add_gestures({"facing_camera"}); }

    // One frame in which each named hand faces the camera with its palm centre at the coordinates.
    TriggerCalls facing(const std::map<std::string, Coordinates>& palm_centres) {
        testing::HandGestures shows;
        for (const auto& [hand, palm_centre] : palm_centres) {
            shows[hand] = {"facing_camera"};
            scene->landmarks[hand]["palm_center"] = palm_centre;
        }
        return run_frame(shows);
    }
};

TEST_F(HandActive, MovesInEveryFrameOfTheGestureWithThePalmCentreUnchanged) {
    add_event(std::make_shared<HandActiveEvent>(), {"move"});
    // Points outside 0 to 1, such as -0.015625 and 1.03125, must come through without clamping,
    // and {0.3, 0.3} twice in a row must give two calls. The comparison is exact, so smoothing
    // would fail it.
    const std::vector<Coordinates> palm_centres = {{0.5, 0.5, -0.1}, {0.25, 0.75, 0.0}, {-0.015625, 1.03125, 0.2},
                                                   {1.0000001, -0.0000001, 0.0}, {0.1, 0.9, 0.0}, {0.3, 0.3, 0.0},
                                                   {0.3, 0.3, 0.0}, {0.6, 0.2, 0.0}, {0.7, 0.1, 0.0}, {0.8, 0.0, 0.0}};
    for (std::size_t i = 0; i < palm_centres.size(); ++i) {
        const auto& palm_centre = palm_centres[i];
        EXPECT_EQ(facing({{"Right", palm_centre}}), move(palm_centre[0], palm_centre[1])) << "frame " << i + 1;
    }
    EXPECT_EQ(run_frame({{"Right", {}}}), TriggerCalls{});
    EXPECT_EQ(run_frame({}), TriggerCalls{});
    EXPECT_EQ(facing({{"Right", {0.4, 0.6}}}), move(0.4, 0.6));
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

// Both hands share one role and so one slot. Left starts second and takes it; when Right ends, the
// slot empties although Left still faces the camera, and it stays empty until a gesture starts
// again, here Right's in the last frame.
TEST_F(HandActive, TwoHandsOfOneRoleFollowTheLatestAndStopAtEitherEnd) {
    add_event(std::make_shared<HandActiveEvent>(), {"move"}, {{"Left", "hand"}, {"Right", "hand"}});
    const Coordinates right = {0.7, 0.5};
    const Coordinates left = {0.2, 0.4};
    EXPECT_EQ(facing({{"Right", right}}), move(0.7, 0.5));
    EXPECT_EQ(facing({{"Right", right}, {"Left", left}}), move(0.2, 0.4));
    EXPECT_EQ(facing({{"Left", left}}), TriggerCalls{});  // the right hand's end emptied the slot
    EXPECT_EQ(facing({{"Left", left}}), TriggerCalls{});
    EXPECT_EQ(facing({{"Left", left}, {"Right", right}}), move(0.7, 0.5));
}

TEST_F(HandActive, APositionWithoutPalmCentreIsReported) {
    add_event(std::make_shared<HandActiveEvent>(), {"move"});
    EXPECT_THROW(run_frame({{"Right", {"facing_camera"}}}), RuntimeError);
    scene->landmarks["Right"]["palm_center"] = {0.5};
    EXPECT_THROW(run_frame({{"Right", {"facing_camera"}}}), RuntimeError);
}

TEST_F(HandActive, EachDefinitionFromTheRegistryIsItsOwnEvent) {
    const GestureEvents registry;
    const EventClass& hand_active = registry.get_event("HandActiveEvent");
    EXPECT_EQ(hand_active.trigger_types, NameSet{"move"});
    const auto first =
        std::dynamic_pointer_cast<SimpleGestureEvent>(hand_active.create("HandActiveEvent", Json::object()));
    const auto second = hand_active.create("HandActiveEvent", Json::object());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_all_used_gestures(), NameSet{"facing_camera"});
    // The second event gets the same role but is not added to the model, so its state must stay
    // false while the first one's turns true.
    second->set_bodypart_names({{"Right", "hand"}});
    add_event(first, {"move"});
    EXPECT_EQ(facing({{"Right", {0.5, 0.5}}}), move(0.5, 0.5));
    EXPECT_TRUE(first->get_state());
    EXPECT_FALSE(second->get_state());
    EXPECT_THROW(hand_active.create("HandActiveEvent", Json::parse(R"({"currently_idle": true})")), TypeError);
}

// The hand faces the camera, rests (not facing), or both.
const Frame absent{{}, {}};
const Frame facing{{{"Right", {"facing_camera"}}}, {}};
const Frame resting{{{"Right", {"resting"}}}, {}};
const Frame resting_facing{{{"Right", {"resting", "facing_camera"}}}, {}};
// Here a hand is in view without gestures, while absent has no hand at all. Both count as idle
// once a gesture has ended.
const Frame away{{{"Right", {}}}, {}};

Frame giving(Frame frame, TriggerCalls calls) {
    frame.calls = std::move(calls);
    return frame;
}

const TriggerCalls idle{{"idle", {}}};
const TriggerCalls active{{"active", {}}};

class IdleStateChange : public testing::EventFrames {
protected:
    IdleStateChange() { add_gestures({"facing_camera", "resting"}); }

    void add_idle_event(int frames_for_switch, bool currently_idle = false) {
        // The constructor reads frames_for_switch, so a configuration written after it would come
        // too late.
        write_config(frames_for_switch);
        add_event(std::make_shared<IdleStateChangeEvent>(currently_idle), {"idle", "active"});
    }
};

// The runs of 29 idle frames are cut off by facing frames and give nothing; the uncut run reaches
// 30 and fires. The opening 40 frames without a hand give nothing either, as no gesture has
// started or ended yet.
TEST_F(IdleStateChange, FiresIdleOnceInTheThirtiethConsecutiveIdleFrame) {
    add_idle_event(30);
    expect_frames(joined({repeated(absent, 40), repeated(facing, 5),
                          repeated(resting, 29), repeated(facing, 5),
                          repeated(away, 29), repeated(facing, 5),
                          repeated(resting, 29), {giving(resting, idle)}, repeated(resting, 40)}));
    // a later change of observation that stays idle starts a new count
    expect_frames(joined({repeated(away, 29), {giving(away, idle)}}));
}

// Frames showing both gestures count as idle: 10 of them plus 19 resting ones make 29, and the
// next is the thirtieth.
TEST_F(IdleStateChange, AFacingGestureEndingWhileRestingKeepsTheCount) {
    add_idle_event(30);
    expect_frames(joined({repeated(resting_facing, 10), repeated(resting, 19), {giving(resting, idle)}}));
}

// With a count of 1, each change that leaves the hand idle fires at once: facing to resting,
// facing to away, away to resting and resting to absent. Repeated resting frames stay silent.
TEST_F(IdleStateChange, OneFrameFiresInTheFrameOfTheChange) {
    add_idle_event(1);
    expect_frames({facing, giving(resting, idle), resting, resting, facing, facing, giving(away, idle),
                   giving(resting, idle), giving(absent, idle)});
}

TEST_F(IdleStateChange, ZeroOrFewerFramesNeverFire) {
    for (const int frames_for_switch : {0, -1}) {
        SCOPED_TRACE(frames_for_switch);
        add_gestures({"facing_camera", "resting"});
        add_idle_event(frames_for_switch);
        expect_frames(joined({repeated(facing, 3), repeated(resting, 50), repeated(away, 50)}));
        EXPECT_EQ(remove_events(), TriggerCalls{});
    }
}

// The event now waits for the opposite switch, so 30 facing frames in a row are needed. A single
// frame that also shows resting counts as idle, and the 29 before it are lost.
TEST_F(IdleStateChange, BuiltIdleItFiresActive) {
    add_idle_event(30, true);
    expect_frames(joined({repeated(resting, 5), repeated(facing, 29), {resting_facing},
                          repeated(facing, 29), {giving(facing, active)}, repeated(facing, 10)}));
}

TEST_F(IdleStateChange, TheRegistryBuildsItForTheActiveStateUnlessToldOtherwise) {
    write_config(1);
    const GestureEvents registry;
    const EventClass& idle_state_change = registry.get_event("IdleStateChangeEvent");
    EXPECT_EQ(idle_state_change.trigger_types, (NameSet{"active", "idle"}));
    add_event(std::dynamic_pointer_cast<SimpleGestureEvent>(
                  idle_state_change.create("IdleStateChangeEvent", Json::object())),
              {"idle", "active"});
    add_event(std::dynamic_pointer_cast<SimpleGestureEvent>(
                  idle_state_change.create("IdleStateChangeEvent", Json::parse(R"({"currently_idle": true})"))),
              {"idle", "active"});
    // Each frame expects one call, so the two events split the work: the one built idle sends
    // "active" and the default one sends "idle".
    expect_frames({giving(facing, active), giving(resting, idle), giving(facing, active)});
    EXPECT_THROW(idle_state_change.create("IdleStateChangeEvent", Json::parse(R"({"currently_idle": "no"})")),
                 TypeError);
}

TEST(IdleStateChangeEventClass, FramesForSwitchMustBeAWholeNumberAtItsPath) {
    testing::TemporaryDataFolder folder;
    const std::string path = "events/idle_state_change/frames_for_switch";
    folder.write("config.json", R"({"events": {"idle_state_change": {}}})");
    try {
        IdleStateChangeEvent event;
        ADD_FAILURE() << "built without " << path;
    } catch (const ConfigPathError& error) {
        EXPECT_EQ(error.what(), path + " does not exist.");
    }
    // Drops the configuration already read, so that the second file is the one the next
    // constructor sees.
    Config::_reset();
    folder.write("config.json", R"({"events": {"idle_state_change": {"frames_for_switch": 2.5}}})");
    try {
        IdleStateChangeEvent event(true);
        ADD_FAILURE() << "built with 2.5 at " << path;
    } catch (const TypeError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace corvalo
