/*
 * Tests the base class SimpleGestureEvent through a small subclass that exposes its slots and
 * counts its state checks. A notification travels from the gesture's body part over the role map
 * to a slot, and only a gesture that finds a slot leads to _check_state, which sets the state.
 * Roles therefore have to be set before notifications have an effect. Triggers are bound
 * separately and are called from update().
 */
#include "gesture_events/simple_gesture_event.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/error_message.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo {
namespace {

using testing::message_of;

// Watches "pinch" and "fist" for the role "hand" and "smile" for "head"; active while any slot is
// filled; counts _check_state.
class SlotEvent : public SimpleGestureEvent {
public:
    // The slots decide which notifications fit. Each starts as a null pointer, meaning that no
    // such gesture is active for that role.
    SlotEvent() : SimpleGestureEvent({"pinch", "fist", "smile"}, {"click", "scroll"}, {"hand", "head"}) {
        _gestures["hand"] = {{"pinch", nullptr}, {"fist", nullptr}};
        _gestures["head"] = {{"smile", nullptr}};
    }
    void update() override { _call_trigger("click"); }

    int checks = 0;
    using SimpleGestureEvent::_is_bound;
    const GestureSlots& slots() const { return _gestures; }

protected:
    // Works the state out afresh from all slots, so it turns false again once the last slot is
    // emptied.
    void _check_state() override {
        ++checks;
        _state = false;
        for (const auto& [role, gestures] : _gestures) {
            for (const auto& [name, gesture] : gestures) _state = _state || gesture != nullptr;
        }
    }
};

// The tracker carries the body part name, which the event looks up in its role map.
std::shared_ptr<const Gesture> gesture(const std::string& name, const std::string& bodypart) {
    // No update: the notifications must not need a position.
    return std::make_shared<Gesture>(name, [](const Position*) { return true; },
                                     std::make_shared<PositionTracker>(bodypart, position_class<testing::FakePosition>()));
}

TEST(SimpleGestureEvent, StartsInactiveAndUnbound) {
    SlotEvent event;
    EXPECT_FALSE(event.get_state());
    EXPECT_FALSE(event._is_bound("click"));
    EXPECT_NO_THROW(event.update()) << "an unbound trigger calls nothing";
}

TEST(SimpleGestureEvent, BindingTriggers) {
    SlotEvent event;
    int clicks = 0;
    const TriggerFunction click = [&](const TriggerArguments&) { ++clicks; };
    // "click" is valid and "move" is not. The whole map must be checked before anything is bound,
    // otherwise "click" would stay bound after the error.
    EXPECT_EQ(message_of([&] { event.set_trigger_functions({{"click", click}, {"move", click}}); }),
              "Unable to add trigger to event. move not defined in event class.");
    EXPECT_FALSE(event._is_bound("click")) << "a refused map binds nothing";

    // An empty map is accepted, and binding a part of the triggers is enough: "scroll" stays
    // unbound.
    event.set_trigger_functions({});
    event.set_trigger_functions({{"click", click}});
    EXPECT_TRUE(event._is_bound("click"));
    EXPECT_FALSE(event._is_bound("scroll"));
    event.update();
    EXPECT_EQ(clicks, 1);
}

TEST(SimpleGestureEvent, RolesMustCoverTheClassRoles) {
    SlotEvent event;
    EXPECT_EQ(message_of([&] { event.set_bodypart_names({{"Left", "hand"}}); }),
              "Unable to add bodypart names to event. {'hand', 'head'} expected, but {'hand'} given");
    EXPECT_EQ(message_of([&] { event.set_bodypart_names({}); }),
              "Unable to add bodypart names to event. {'hand', 'head'} expected, but {} given");
    // A role the class does not ask for, here off_hand, does no harm; only missing roles are
    // refused.
    event.set_bodypart_names({{"Left", "hand"}, {"head", "head"}, {"Right", "off_hand"}});

    event.notify_gesture_activated(gesture("pinch", "Left"));
    EXPECT_TRUE(event.get_state());
    EXPECT_THROW(event.set_bodypart_names({{"head", "head"}}), RuntimeError);
    // The refused map had no entry for "Left". That this notification still reaches _check_state,
    // as the second check, shows that the old map is in use.
    event.notify_gesture_activated(gesture("fist", "Left"));
    EXPECT_EQ(event.checks, 2) << "the previous map stays after a refusal";
}

TEST(SimpleGestureEvent, NotificationsThatDoNotFitAreIgnored) {
    SlotEvent event;
    event.notify_gesture_activated(gesture("pinch", "Left"));
    EXPECT_EQ(event.checks, 0) << "before set_bodypart_names every notification is ignored";

    event.set_bodypart_names({{"Left", "hand"}, {"head", "head"}, {"Right", "off_hand"}});
    // In turn: a body part without a role, a gesture that belongs to another role, a gesture
    // without a slot, and a body part whose role has no slots.
    for (const auto& g : {gesture("pinch", "body"), gesture("smile", "Left"), gesture("wave", "Left"),
                          gesture("pinch", "Right")}) {
        event.notify_gesture_activated(g);
        event.notify_gesture_deactivated(g);
    }
    EXPECT_EQ(event.checks, 0);
    EXPECT_FALSE(event.get_state());
}

TEST(SimpleGestureEvent, SlotsHoldTheLatestGestureAndEitherEndEmptiesThem) {
    SlotEvent event;
    // Two body parts share the role "hand" and so one slot per gesture.
    event.set_bodypart_names({{"Left", "hand"}, {"Right", "hand"}, {"head", "head"}});
    const auto left = gesture("pinch", "Left");
    const auto right = gesture("pinch", "Right");
    event.notify_gesture_activated(left);
    event.notify_gesture_activated(right);
    EXPECT_EQ(event.slots().at("hand").at("pinch"), right);
    // The slot holds the right hand's pinch by now, yet the end of the left one empties it and the
    // state turns false. The three checks are two activations and one deactivation.
    event.notify_gesture_deactivated(left);
    EXPECT_EQ(event.slots().at("hand").at("pinch"), nullptr);
    EXPECT_FALSE(event.get_state());
    EXPECT_EQ(event.checks, 3);
}

TEST(SimpleGestureEvent, CheckStateAndUpdateAreAbstract) {
    struct Bare : SimpleGestureEvent {
        // The slot is needed: without it the notification would be ignored and _check_state never
        // reached. Both functions fail when called, not when the class is compiled, so Bare can be
        // built.
        Bare() : SimpleGestureEvent({"pinch"}, {}, {"hand"}) { _gestures["hand"]["pinch"] = nullptr; }
    };
    Bare event;
    event.set_bodypart_names({{"Left", "hand"}});
    EXPECT_THROW(event.notify_gesture_activated(gesture("pinch", "Left")), NotImplementedError);
    EXPECT_THROW(event.update(), NotImplementedError);
}

}  // namespace
}  // namespace corvalo
