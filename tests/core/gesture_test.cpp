/*
 * Tests how a gesture comes to life and ends. A GestureFactory checks the current position of a
 * PositionTracker against the required primitives and makes a Gesture on a match; the gesture then
 * repeats that check on each update and records the position it saw. The tests feed trackers with
 * made-up primitive states, and cover the bounded and unbounded history, the time held and the
 * reading of the bound from the configuration.
 */
#include "core/gesture.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/gesture_factory.hpp"
#include "support/fake_recognition.hpp"
#include "support/manual_clock.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::FakePosition;
using testing::ManualClock;

// Each primitive becomes a landmark with one value, 1.0 for true and 0.0 for false. An empty map
// adds no landmark, so the data then holds nothing for the body part.
RawData seen(const std::map<std::string, bool>& primitives, const std::string& bodypart = "Left") {
    RawData data;
    for (const auto& [name, state] : primitives) data.add_landmark(bodypart, name, {state ? 1.0 : 0.0});
    return data;
}

// The name goes to both the tracker and the data, since the data is stored by body part. The
// tracker comes back with one update already made.
std::shared_ptr<PositionTracker> tracker_seeing(const std::map<std::string, bool>& primitives,
                                                const std::string& name = "Left") {
    auto tracker = std::make_shared<PositionTracker>(name, position_class<FakePosition>());
    tracker->update(seen(primitives, name));
    return tracker;
}

TEST(GestureFactory, PositionCheck) {
    struct Case {
        const char* what;
        PrimitiveSet required;
        std::optional<std::map<std::string, bool>> seen;  // none: no position at all
        bool matches;
    };
    // A primitive the position does not know fails the match even when false is required, so
    // unknown is not the same as false. An empty requirement is met by a position without
    // primitives, but not by a missing position.
    const std::vector<Case> cases = {
        {"all states match", {{"a", true}, {"b", false}}, std::map<std::string, bool>{{"a", true}, {"b", false}}, true},
        {"one state differs", {{"a", true}, {"b", false}}, std::map<std::string, bool>{{"a", true}, {"b", true}}, false},
        {"a required primitive without a state", {{"a", true}, {"c", false}}, std::map<std::string, bool>{{"a", true}},
         false},
        {"no primitives, a position", {}, std::map<std::string, bool>{}, true},
        {"no primitives, no position", {}, std::nullopt, false},
        {"primitives, no position", {{"a", true}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        GestureFactory factory("g", gesture_class<Gesture>(), c.required);
        std::optional<FakePosition> position;
        // The position is built inside the optional, which keeps it alive while the factory looks
        // at it through a pointer.
        if (c.seen) position.emplace(seen(*c.seen).get_data("Left"), std::nullopt);
        EXPECT_EQ(factory._check_position(position ? &*position : nullptr), c.matches) << c.what;
    }
}

// The factory does not remember what it made: two updates on the same unchanged position give two
// separate gestures. A caller that wants one gesture at a time has to see to that itself.
TEST(GestureFactory, UpdateMakesANewGestureOnEveryMatch) {
    GestureFactory factory("pinch", gesture_class<Gesture>(), {{"a", true}});
    const auto tracker = tracker_seeing({{"a", true}});
    const auto first = factory.update(tracker);
    const auto second = factory.update(tracker);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->get_name(), "pinch");
    EXPECT_EQ(first->get_bodypart_name(), "Left");
    EXPECT_EQ(factory.update(tracker_seeing({{"a", false}})), nullptr);
    // A tracker that was never updated has no position, which gives no gesture instead of an
    // error.
    EXPECT_EQ(factory.update(std::make_shared<PositionTracker>("Left", position_class<FakePosition>())), nullptr);
}

TEST(GestureFactory, GesturesKeepTheTestAfterTheFactoryIsGone) {
    const auto tracker = tracker_seeing({{"a", true}});
    std::shared_ptr<Gesture> gesture;
    {
        // The factory is destroyed at the end of this block, so the gesture must own its test; a
        // reference into the factory would dangle in the updates below.
        GestureFactory factory("pinch", gesture_class<Gesture>(), {{"a", true}});
        gesture = factory.update(tracker);
    }
    EXPECT_TRUE(gesture->update());
    tracker->update(seen({{"a", false}}));
    EXPECT_FALSE(gesture->update());
}

TEST(Gesture, FirstUpdateRetestsTheCreatingPosition) {
    const auto tracker = tracker_seeing({{"a", true}});
    GestureFactory factory("pinch", gesture_class<Gesture>(), {{"a", true}});
    const auto gesture = factory.update(tracker);
    // Making a gesture records nothing, although a position has already matched. The first update
    // tests that same position again and counts it as frame one, so a newly made gesture reports
    // zero frames.
    EXPECT_EQ(gesture->get_frames_held(), 0u);
    EXPECT_EQ(gesture->get_frames_stored(), 0u);
    EXPECT_EQ(gesture->get_last_position(), nullptr);
    EXPECT_TRUE(gesture->update());
    EXPECT_EQ(gesture->get_frames_held(), 1u);
    EXPECT_EQ(gesture->get_frames_stored(), 1u);
    EXPECT_EQ(gesture->get_last_position(), tracker->get_current_position());
}

TEST(Gesture, BoundedHistoryKeepsTheNewestEntries) {
    const auto tracker = tracker_seeing({{"a", true}});
    // The bound of 3 limits what is stored, not how many frames are counted.
    Gesture gesture("g", [](const Position* p) { return p != nullptr; }, tracker, 3);
    std::vector<std::shared_ptr<const Position>> seen_positions;
    for (int i = 0; i < 5; ++i) {
        tracker->update(seen({{"a", true}}));
        seen_positions.push_back(tracker->get_current_position());
        gesture.update();
    }
    EXPECT_EQ(gesture.get_frames_held(), 5u);
    EXPECT_EQ(gesture.get_frames_stored(), 3u);
    // Of the positions 0 to 4 the bound leaves 2, 3 and 4. Asking for 10 returns those three,
    // oldest first, and asking for 2 returns 3 and 4.
    EXPECT_EQ(gesture.get_last_n_positions(10),
              (std::vector<std::shared_ptr<const Position>>{seen_positions[2], seen_positions[3], seen_positions[4]}));
    EXPECT_EQ(gesture.get_last_n_positions(2),
              (std::vector<std::shared_ptr<const Position>>{seen_positions[3], seen_positions[4]}));
    EXPECT_TRUE(gesture.get_last_n_positions(0).empty());
    EXPECT_EQ(gesture.get_last_position(), seen_positions[4]);
}

TEST(Gesture, UnboundedHistoryStoresEveryFrame) {
    const auto tracker = tracker_seeing({{"a", true}});
    Gesture gesture("g", [](const Position*) { return true; }, tracker);
    // The tracker is not updated in between, so the same position is stored 300 times; repeats are
    // not merged.
    for (int i = 0; i < 300; ++i) gesture.update();
    EXPECT_EQ(gesture.get_frames_held(), 300u);
    EXPECT_EQ(gesture.get_frames_stored(), 300u);
}

// Zero does not mean unlimited; an unbounded history is asked for by giving no bound.
TEST(Gesture, ABoundOfZeroIsRefused) {
    EXPECT_THROW(Gesture("g", [](const Position*) { return true; }, tracker_seeing({}), 0), ValueError);
}

TEST(Gesture, ResetTrackerStoresNoneAndEndsTheGesture) {
    const auto tracker = tracker_seeing({{"a", true}});
    Gesture gesture("g", [](const Position* p) { return p != nullptr; }, tracker);
    EXPECT_TRUE(gesture.update());
    // After the reset there is no current position. The failing update still stores that as a null
    // entry, so two frames are stored and the last position is null.
    tracker->reset();
    EXPECT_FALSE(gesture.update());
    EXPECT_EQ(gesture.get_frames_stored(), 2u);
    EXPECT_EQ(gesture.get_last_position(), nullptr);
}

// Time runs from the creation of the gesture, so the 0.25 before the first update counts: 0.25 +
// 1.0 = 1.25. A further update without a clock step leaves it unchanged.
TEST(Gesture, TimeHeldFollowsTheClockNotTheUpdates) {
    const auto clock = std::make_shared<ManualClock>();
    Gesture gesture("g", [](const Position*) { return true; }, tracker_seeing({}), std::nullopt, clock);
    EXPECT_DOUBLE_EQ(gesture.get_time_held(), 0.0);
    clock->advance(0.25);
    gesture.update();
    clock->advance(1.0);
    EXPECT_DOUBLE_EQ(gesture.get_time_held(), 1.25);
    gesture.update();
    EXPECT_DOUBLE_EQ(gesture.get_time_held(), 1.25);
}

TEST(Gesture, HistoryBoundFromConfig) {
    testing::TemporaryDataFolder folder;
    folder.write("config.json",
                 R"({"modules": {"hand": {"gestures_max_pos_queue": 4}, "head": {"gestures_max_pos_queue": null},
                     "a": {"gestures_max_pos_queue": 0}, "b": {"gestures_max_pos_queue": -2},
                     "c": {"gestures_max_pos_queue": 2.5}, "d": {"gestures_max_pos_queue": true}}})");
    EXPECT_EQ(Gesture::history_bound_from_config("modules/hand/gestures_max_pos_queue"), HistoryBound(4));
    // A null in the configuration means no bound.
    EXPECT_EQ(Gesture::history_bound_from_config("modules/head/gestures_max_pos_queue"), std::nullopt);
    // Zero, a negative number, a fraction and a boolean are each refused, and the message has to
    // contain the path so that the faulty setting can be found.
    for (const std::string module : {"a", "b", "c", "d"}) {
        const std::string path = "modules/" + module + "/gestures_max_pos_queue";
        try {
            Gesture::history_bound_from_config(path);
            ADD_FAILURE() << path << " was accepted";
        } catch (const ValueError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    // A path that does not exist is an error, unlike a null value, so a mistyped path cannot turn
    // into an unbounded history.
    EXPECT_THROW(Gesture::history_bound_from_config("modules/body/gestures_max_pos_queue"), ConfigPathError);
}

TEST(Primitive, ComparesByValue) {
    // The repeated pair is merged, but the same name with the other state is a separate element,
    // which leaves two.
    const PrimitiveSet set = {{"a", true}, {"a", true}, {"a", false}};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace corvalo
