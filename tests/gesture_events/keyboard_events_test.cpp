#include "gesture_events/keyboard_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"
#include "support/manual_clock.hpp"

namespace corvalo {
namespace {

using testing::TriggerCall;
using testing::TriggerCalls;

const BodypartNames both_hands = {{"Right", "dom_hand"}, {"Left", "off_hand"}};

// The keyboard settings the events read; `keyboard` is the body of events/keyboard.
class KeyboardEvents : public testing::EventFrames {
protected:
    // The default initialiser of clock has run before this body, so the options and the fixture
    // hold the same clock, and advancing it in a test sets the held times exactly.
    KeyboardEvents() { module_options.clock = clock; }

    void write_keyboard_config(const std::string& keyboard) {
        // Without the reset, settings read earlier could hide the new file. The prefix below opens
        // two JSON objects and the suffix closes them, so the keyboard text must be one whole JSON
        // value.
        Config::_reset();
        folder.write("config.json", R"({"events": {"keyboard": )" + keyboard + "}}");
    }

    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
};

class KeyboardPointing : public KeyboardEvents {
protected:
    KeyboardPointing() {
        // index_tip is listed twice on purpose of the check: the expected sets hold it once.
        write_keyboard_config(R"({"landmarks": ["index_tip", "thumb_tip", "index_tip"]})");
        add_gestures({"facing_camera"});
    }

    // One frame in which the hands named face the camera; each hand's index tip at (x, x + 0.1) and
    // its thumb tip at (x + 0.2, x + 0.3).
    TriggerCalls facing(const std::map<std::string, double>& hands) {
        testing::HandGestures shows;
        for (const auto& [hand, x] : hands) {
            shows[hand] = {"facing_camera"};
            scene->landmarks[hand]["index_tip"] = {x, x + 0.1, 0.5};
            scene->landmarks[hand]["thumb_tip"] = {x + 0.2, x + 0.3, 0.5};
        }
        return run_frame(shows);
    }

    static TriggerCalls move(const ActiveLandmarks& landmarks) { return {{"move", {landmarks}}}; }
    // Uses the same sums as facing(), so the doubles compare equal: x = 0.25 gives 0.25 and 0.25 +
    // 0.1 for the index tip. The third coordinate, 0.5, is not reported.
    static std::set<ActiveLandmark> tips(double x) {
        return {{x, x + 0.1, "index_tip"}, {x + 0.2, x + 0.3, "thumb_tip"}};
    }
};

TEST_F(KeyboardPointing, MovesWithTheFingertipsOfEachHandFacingTheCameraInEveryFrame) {
    add_event(std::make_shared<KeyboardActiveEvent>(), {"move", "clear"}, both_hands);
    EXPECT_EQ(run_frame({}), TriggerCalls{});  // no report yet
    EXPECT_EQ(facing({{"Right", 0.25}}), move({{"dom_hand", tips(0.25)}}));
    EXPECT_EQ(facing({{"Right", 0.5}, {"Left", 0.125}}),
              move({{"dom_hand", tips(0.5)}, {"off_hand", tips(0.125)}}));
    EXPECT_EQ(facing({{"Left", 0.75}}), move({{"off_hand", tips(0.75)}}));  // the right hand's end is seen at once
    // After a report, a frame without hands still sends a move, with an empty map, which tells the
    // receiver that the last hand has gone. The first frame sent nothing because there had been no
    // report.
    EXPECT_EQ(run_frame({}), move({}));
    EXPECT_EQ(remove_events(), (TriggerCalls{{"clear", {}}}));
}

TEST_F(KeyboardPointing, AnEventAddedWhileAHandFacesTheCameraMovesInThatFrame) {
    add_event(std::make_shared<KeyboardActiveEvent>(), {}, both_hands);  // keeps the gesture in the model
    facing({{"Right", 0.25}});
    // The gesture is already live when this event joins, and the event must move without waiting
    // for a new start.
    add_event(std::make_shared<KeyboardActiveEvent>(), {"move", "clear"}, both_hands);
    EXPECT_EQ(facing({{"Right", 0.25}}), move({{"dom_hand", tips(0.25)}}));
}

TEST_F(KeyboardPointing, AnEventRemovedBeforeAnyReportOnlyClears) {
    add_event(std::make_shared<KeyboardActiveEvent>(), {"move", "clear"}, both_hands);
    EXPECT_EQ(remove_events(), (TriggerCalls{{"clear", {}}}));
}

TEST_F(KeyboardPointing, AnEmptyLandmarkListGivesEachHandAnEmptySet) {
    write_keyboard_config(R"({"landmarks": []})");
    add_event(std::make_shared<KeyboardActiveEvent>(), {"move", "clear"}, both_hands);
    // The role is present with an empty set, which differs from a hand that is not facing the
    // camera and has no entry.
    EXPECT_EQ(facing({{"Left", 0.5}}), move({{"off_hand", {}}}));
}

TEST_F(KeyboardPointing, ALandmarkTheHandDoesNotStoreIsRefusedWhenTheEventIsBuilt) {
    write_keyboard_config(R"({"landmarks": ["index_tip", "index_nail"]})");
    try {
        KeyboardActiveEvent event;
        FAIL() << "built";
    } catch (const ValueError& error) {
        EXPECT_NE(std::string(error.what()).find("\"index_nail\""), std::string::npos) << error.what();
        EXPECT_EQ(error.data_file(), "config.json") << "located in the file that lists the landmarks";
    }
    write_keyboard_config(R"({"landmarks": "index_tip"})");
    EXPECT_THROW(KeyboardActiveEvent(), TypeError);
    write_keyboard_config("{}");
    EXPECT_THROW(KeyboardActiveEvent(), ConfigPathError);
}

TEST_F(KeyboardPointing, IsRegisteredWithoutParameters) {
    const GestureEvents registry;
    const EventClass& event_class = registry.get_event("KeyboardActiveEvent");
    EXPECT_EQ(event_class.trigger_types, (NameSet{"move", "clear"}));
    EXPECT_EQ(event_class.create("KeyboardActiveEvent", Json::object())->get_all_used_gestures(),
              NameSet{"facing_camera"});
    EXPECT_THROW(event_class.create("KeyboardActiveEvent", Json{{"landmarks", Json::array()}}), TypeError);
}

class KeyboardClicks : public KeyboardEvents {
protected:
    KeyboardClicks() {
        write_keyboard_config(R"({"gestures": ["index_pinch", "middle_pinch", "index_pinch"]})");
        // The gesture list belongs to the class and outlives a test, so each fixture loads it
        // anew; otherwise a list set by an earlier test, such as ring_pinch, would stay in force.
        KeyboardClickEvent::initialise_class_gestures();
        add_gestures({"index_pinch", "middle_pinch"});
    }

    // Moves the clock by `seconds`, then shows the frame.
    TriggerCalls after(double seconds, const testing::HandGestures& shows) {
        clock->advance(seconds);
        return run_frame(shows);
    }

    static TriggerCall click(const std::string& role, const std::string& gesture, double held) {
        return {"click", {role, gesture, held}};
    }
    static TriggerCall release(const std::string& role, const std::string& gesture) {
        return {"release", {role, gesture}};
    }

    // Calls of one frame in a fixed order, since the pairs are visited in no defined order.
    static TriggerCalls sorted(TriggerCalls calls) {
        // The time held is left out of the key, as role and gesture already tell the clicks apart.
        // Both kinds of call start with two strings, which std::get needs here, and "click" sorts
        // before "release".
        std::ranges::sort(calls, [](const TriggerCall& a, const TriggerCall& b) {
            return std::tie(a.type, std::get<std::string>(a.args[0]), std::get<std::string>(a.args[1])) <
                   std::tie(b.type, std::get<std::string>(b.args[0]), std::get<std::string>(b.args[1]));
        });
        return calls;
    }
};

TEST_F(KeyboardClicks, ClicksWithTheTimeHeldInEveryFrameOfTheGestureAndReleasesOnceInTheFrameOfItsEnd) {
    add_event(std::make_shared<KeyboardClickEvent>(), {"click", "release"}, both_hands);
    // The clock moves before each frame, yet the first click shows 0.0 because the hold starts in
    // that frame; then come 0.25 and 0.25 + 0.5 = 0.75. These values are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(after(0.25, {{"Right", {"index_pinch"}}}), (TriggerCalls{click("dom_hand", "index_pinch", 0.0)}));
    EXPECT_EQ(after(0.25, {{"Right", {"index_pinch"}}}), (TriggerCalls{click("dom_hand", "index_pinch", 0.25)}));
    EXPECT_EQ(after(0.5, {{"Right", {"index_pinch"}}}), (TriggerCalls{click("dom_hand", "index_pinch", 0.75)}));
    EXPECT_EQ(after(0.25, {{"Right", {}}}), (TriggerCalls{release("dom_hand", "index_pinch")}));
    EXPECT_EQ(after(0.25, {{"Right", {}}}), TriggerCalls{});
}

TEST_F(KeyboardClicks, EachRoleAndGestureHasItsOwnClickAndRelease) {
    add_event(std::make_shared<KeyboardClickEvent>(), {"click", "release"}, both_hands);
    EXPECT_EQ(sorted(after(0, {{"Right", {"index_pinch", "middle_pinch"}}, {"Left", {"index_pinch"}}})),
              (TriggerCalls{click("dom_hand", "index_pinch", 0), click("dom_hand", "middle_pinch", 0),
                            click("off_hand", "index_pinch", 0)}));
    // One gesture ends as another starts: the frame releases the one and clicks the other.
    EXPECT_EQ(sorted(after(0.5, {{"Right", {"middle_pinch"}}, {"Left", {"middle_pinch"}}})),
              (TriggerCalls{click("dom_hand", "middle_pinch", 0.5), click("off_hand", "middle_pinch", 0),
                            release("dom_hand", "index_pinch"), release("off_hand", "index_pinch")}));
    EXPECT_EQ(sorted(after(0.5, {})),
              (TriggerCalls{release("dom_hand", "middle_pinch"), release("off_hand", "middle_pinch")}));
}

TEST_F(KeyboardClicks, RemovalReleasesEveryClickStillHeld) {
    add_event(std::make_shared<KeyboardClickEvent>(), {"click", "release"}, both_hands);
    after(0, {{"Right", {"index_pinch"}}, {"Left", {"middle_pinch"}}});
    EXPECT_EQ(sorted(remove_events()),
              (TriggerCalls{release("dom_hand", "index_pinch"), release("off_hand", "middle_pinch")}));
}

TEST_F(KeyboardClicks, RemovalAfterTheReleaseSendsNothingMore) {
    add_event(std::make_shared<KeyboardClickEvent>(), {"click", "release"}, both_hands);
    after(0, {{"Right", {"index_pinch"}}});
    after(0, {});
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

TEST_F(KeyboardClicks, ReadsItsGesturesOnceAtStartUpAndRefusesParameters) {
    EXPECT_EQ(KeyboardClickEvent().get_all_used_gestures(), (NameSet{"index_pinch", "middle_pinch"}));
    // The new list is in the file but the class keeps the old one, so an event built now still
    // uses the two pinches until the class call is repeated.
    write_keyboard_config(R"({"gestures": ["ring_pinch"]})");
    EXPECT_EQ(KeyboardClickEvent().get_all_used_gestures(), (NameSet{"index_pinch", "middle_pinch"}));
    KeyboardClickEvent::initialise_class_gestures();
    EXPECT_EQ(KeyboardClickEvent().get_all_used_gestures(), NameSet{"ring_pinch"});

    const GestureEvents registry;
    const auto& event_class = registry.get_event("KeyboardClickEvent");
    EXPECT_EQ(event_class.trigger_types, (NameSet{"click", "release"}));
    EXPECT_THROW(event_class.create("KeyboardClickEvent", Json{{"gesture_type", "x"}}), TypeError);

    // A missing list and one with a number in it both fail in the class call, before an event is
    // built.
    write_keyboard_config("{}");
    EXPECT_THROW(KeyboardClickEvent::initialise_class_gestures(), ConfigPathError);
    write_keyboard_config(R"({"gestures": [1]})");
    EXPECT_THROW(KeyboardClickEvent::initialise_class_gestures(), TypeError);
}

TEST_F(KeyboardClicks, AnEmptyGestureListNeverCalls) {
    write_keyboard_config(R"({"gestures": []})");
    KeyboardClickEvent::initialise_class_gestures();
    add_event(std::make_shared<KeyboardClickEvent>(), {"click", "release"}, both_hands);
    // index_pinch is registered and shown, but the event watches no gesture, so neither the frame
    // nor the removal gives a call.
    EXPECT_EQ(after(0, {{"Right", {"index_pinch"}}}), TriggerCalls{});
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

}  // namespace
}  // namespace corvalo
